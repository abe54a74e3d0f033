#pragma once
// The name a command writes: followed through symbolic links the way cp follows them, told
// apart from the source by the files themselves rather than by their names, and emptied by
// putting a new empty file under it, so that no other name of the file that was there (a
// hard link) loses its data.

#include <string>
#include <sys/stat.h>

// What lies at an output name once its symbolic links are followed.
enum class Output_Kind {
    absent,   // nothing: a new file is created
    regular,  // a regular file: replaced by a new one
    other,    // a device, a pipe, a folder...: opened as it is
};

// An output name, resolved.
struct Output_Name {
    std::string given;                      // the name as the user gave it
    std::string path;                       // the name written: given, or where its links lead
    Output_Kind kind = Output_Kind::absent;  // what lies at path
    struct stat st {};                      // what lies at path, unless absent
};

// Follows name through the symbolic links at its last component (at most 40) to the name
// that is written, as cp does. Refused (nothing is touched): a link that leads nowhere
// (ENOENT), a link left in a sticky, world-writable folder by a user who owns neither the
// folder nor this process (EACCES; the kernel's link protection may be off), more than 40
// links (ELOOP), and a link whose target has no name to replace (ELOOP: a /proc link to a
// deleted file). Gives 0, or an errno value with the one-line reason in *err.
int resolve_output(const char* name, Output_Name& out, std::string* err);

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
