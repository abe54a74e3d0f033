#pragma once
// The signals that ask a desktop program to end (SIGTERM, SIGHUP, SIGINT), taken in the
// event loop instead of ending the process at once.

#include <functional>

// Calls quit from the event loop whenever one of the signals arrives.
void watch_quit_signals(std::function<void()> quit);
