#pragma once
// What the program says on standard output: the narration of a run's steps, warnings and
// error lines, kept apart from a progress line and from a narration line left open.

#include <string>
#include <vector>

// Prints text of the narration (a line or the start of one), after erasing a progress line.
void say(const char* text);

// Prints one error or warning line (given without its line end), on a line of its own.
void say_line(const std::string& line);

// Prints each line of the list (the warnings a command gathered) on a line of its own, in order.
void say_lines(const std::vector<std::string>& lines);

// Prints one error line (given without its line end), on a line of its own, without taking
// any memory: for a run that has run out of it.
void say_fixed_line(const char* line);
