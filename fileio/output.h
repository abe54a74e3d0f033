#pragma once
// The name a command writes: followed through symbolic links the way cp follows them, told
// apart from the source by the files themselves rather than by their names, and emptied by
// putting a new empty file under it, so that no other name of the file that was there (a
// hard link) loses its data.

#include <string>
#include <sys/stat.h>

#include "fileio/output_name.h"

// True when the output is the file open as source_fd (or, when source_fd is -1, the file
// called source_name): the same device and inode, the same block or character device, or
// a file of an overlay and the file of a layer beneath it that the overlay shows.
bool output_is_source(const Output_Name& out, int source_fd, const char* source_name);

// Opens the resolved output for writing (flags: O_WRONLY or O_RDWR) without truncating
// any file: a new empty file is created, or put under the name of a regular file in its
// place with that file's mode (and owner, when run as root), which needs write permission
// on the old file as truncating it would; anything else is opened as it is. Gives 0 and
// the descriptor in fd, or an errno value.
int open_output(Output_Name& out, int flags, int& fd);

// Removes the output's name when it still names the regular file written (as fstat gave
// it for the descriptor that open_output opened): a dummy file left short. Anything else
// under the name is left alone.
void remove_output(const Output_Name& out, const struct stat& written);
