#pragma once
// Whether a file changed while it was read: its length and its modification and change
// times, taken when it is opened and compared once it has been read.

#include <cstdint>
#include <ctime>

// What a file looked like when it was opened.
struct File_Stamp {
    uint64_t length = 0;  // its length in bytes
    timespec mtime{};     // its last modification
    timespec ctime{};     // its last change of contents or attributes
};

// Takes the stamp of the file open as fd; gives 0 or an errno value.
int stamp_file(int fd, File_Stamp& stamp);

// Gives 0 when the file open as fd still has the stamp, IO_CHANGED when it does not, or an
// errno value.
int check_stamp(int fd, const File_Stamp& stamp);
