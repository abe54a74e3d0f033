#include "fileio/stamp.h"

#include <sys/stat.h>

#include "fileio/io.h"

namespace {

// Whether two times are the same to the nanosecond.
bool same_time(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

int stamp_file(int fd, File_Stamp& stamp)
{
    struct stat st;
    // The length of a device is not in its inode; file_size asks the device.
    const int64_t length = file_size(fd);
    if (length < 0 || fstat(fd, &st) != 0)
        return last_error();
    stamp.length = static_cast<uint64_t>(length);
    stamp.mtime = st.st_mtim;
    stamp.ctime = st.st_ctim;
    return 0;
}

int check_stamp(int fd, const File_Stamp& stamp)
{
    File_Stamp now;
    const int rc = stamp_file(fd, now);
    if (rc != 0)
        return rc;
    const bool same = now.length == stamp.length && same_time(now.mtime, stamp.mtime) &&
                      same_time(now.ctime, stamp.ctime);
    return same ? 0 : IO_CHANGED;
}
