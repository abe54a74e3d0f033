#pragma once
// An output name followed through its symbolic links the way cp follows them, to the name
// that is written.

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

