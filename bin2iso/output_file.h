#pragma once
// The file a conversion writes: a temporary file beside the output's name that becomes it
// only once it is whole (fileio's temporary-file commit, as vintrel writes), or a device or
// other file that is not a regular one, written directly.

#include <string>
#include <vector>

#include "fileio/output_name.h"
#include "fileio/replace.h"

// The output being written.
struct Output {
    Pending_File pending;
    int fd = -1;
    bool direct = false;  // written directly: not a regular file
    bool unsynced = false;  // committed without a sync, under a name that must be new
};

// Follows the output's name as cp follows it (into out) and refuses it when it is the input,
// one of the files the input names (files), or the input track's file open as in, by any
// name (a link, a loop device over it); gives false with err.
bool output_is_free(const std::string& input, const std::vector<std::string>& files, int in, const char* output,
                    Output_Name* out, std::string* err);

// Opens the output resolved by output_is_free, refusing it again should its name lead to the
// input track's file (in) by then; gives false with err (a folder is refused).
bool open_output(const char* output, Output_Name& out, int in, Output& o, std::string* err);

// Makes the output what it names: the temporary file synced and renamed into place (unsynced:
// given the name without a sync, and only where nothing has it yet), a device closed; gives
// false with err.
bool commit_output(const char* output, Output& o, std::string* err);

// Gives up the output: the temporary file goes, a device is closed.
void drop_output(Output& o);
