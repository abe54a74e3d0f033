#include "ops/output_file.h"

#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include "fileio/io.h"
#include "fileio/output.h"

namespace {

// File systems that cannot hold a file of 4 GiB or more (FAT12/16/32).
constexpr long MSDOS_MAGIC = 0x4d44;
constexpr uint64_t FAT_LARGEST_FILE = 4294967295ull;
// File systems where copies share the source's blocks instead of taking new ones.
constexpr long BTRFS_MAGIC = 0x9123683E;
constexpr long XFS_MAGIC = 0x58465342;

// A size for messages: "N bytes", and from a megabyte on "X.Y MB (N bytes)" or "X.Y GB (N bytes)".
std::string bytes_text(uint64_t n)
{
    const std::string exact = std::to_string(n) + " bytes";
    if (n < 1000000)
        return exact;
    const bool gb = n >= 1000000000;
    char rounded[32];
    snprintf(rounded, sizeof rounded, "%.1f %s", double(n) / (gb ? 1e9 : 1e6), gb ? "GB" : "MB");
    return std::string(rounded) + " (" + exact + ")";
}

// Whether the file is a block device, whose writes a sync must reach (a character device or a
// pipe has nothing to sync).
bool block_device(const Image_File& image)
{
    struct stat st;
    return fstat(image.fd, &st) == 0 && S_ISBLK(st.st_mode);
}

}  // namespace

bool check_room(const Job_Settings& job, uint64_t bytes, uint64_t data_bytes, std::string* err)
{
    const std::string head = std::string("Error: ") + job.outname + " would be " + bytes_text(bytes);
    // A device holds what fits in it and is never extended.
    const int64_t device_bytes = block_device(job.outfile) ? file_size(job.outfile.fd) : -1;
    if (device_bytes >= 0 && uint64_t(device_bytes) < bytes) {
        *err = head + ", more than the device holds, " + bytes_text(uint64_t(device_bytes));
        return false;
    }
    if (!is_regular_file(job.outfile))
        return true;
    const int fd = job.outfile.fd;
    rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && bytes > limit.rlim_cur) {
        *err = head + ", more than the file size limit of this process, " + bytes_text(limit.rlim_cur);
        return false;
    }
    // What killed runs left behind is free space to this one.
    pending_remove_stale(job.outname);
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return true;
    if (fs.f_type == MSDOS_MAGIC && bytes > FAT_LARGEST_FILE) {
        *err = head + ", more than its FAT file system can hold in one file, " + bytes_text(FAT_LARGEST_FILE);
        return false;
    }
    struct stat in, out;
    const bool shared = fstat(job.infile.fd, &in) == 0 && fstat(fd, &out) == 0 && in.st_dev == out.st_dev &&
                        (fs.f_type == BTRFS_MAGIC || fs.f_type == XFS_MAGIC);
    struct statvfs vfs;
    if (!shared && fstatvfs(fd, &vfs) == 0) {
        const uint64_t free_bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
        if (data_bytes > free_bytes) {
            *err = std::string("Error: ") + job.outname + " needs " + bytes_text(data_bytes) +
                   " of disk space, but its file system has " + bytes_text(free_bytes) + " free";
            return false;
        }
    }
    return true;
}

bool begin_new_image(const Job_Settings& job, New_Image* image, std::string* err)
{
    image->file = job.outfile;
    if (!is_regular_file(job.outfile))
        return true;
    Output_Name now;
    const int rc = pending_create(job.outname, image->pending, &now);
    if (rc != 0) {
        *err = std::string("Error: could not create a temporary file beside ") + job.outname + ": " + io_reason(rc);
        pending_discard(image->pending);
        return false;
    }
    // The name is followed again here, and the commit replaces what it leads to now: that
    // must not be the source, whatever became of the name's links since it was checked.
    if (output_is_source(now, job.infile.fd, job.inname)) {
        *err = std::string("Error: ") + job.outname + " is the source image " + job.inname +
               " itself; name another file for the new image";
        pending_discard(image->pending);
        return false;
    }
    // The name stays as the command left it, empty, until the image is done.
    image->file = Image_File{job.outname, image->pending.fd, 0};
    return true;
}

bool commit_new_image(Job_Settings& job, New_Image* image, std::string* err)
{
    std::string why;
    close_image(&job.infile, &why);
    bool ok = image->pending.fd >= 0 || !block_device(job.outfile) || sync_image(job.outfile, false, &why);
    ok = close_image(&job.outfile, &why) && ok;
    if (ok && image->pending.fd >= 0) {
        const int rc = pending_commit(image->pending);
        if (rc != 0)
            why = write_failure(image->file, rc);
        ok = rc == 0;
    }
    if (!ok) {
        *err = "Error: " + why;
        pending_discard(image->pending);
    }
    return ok;
}

void discard_new_image(New_Image* image)
{
    pending_discard(image->pending);
}
