#include "fileio/output.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

#include "fileio/io.h"
#include "fileio/loop_backing.h"
#include "fileio/replace.h"

namespace {

// Times the name is looked at again when it changes between looking and opening.
constexpr int OPEN_TRIES = 4;

// Whether a and b are the same file, not counting loop devices.
bool same_node(const struct stat& a, const struct stat& b)
{
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return true;
    // Two nodes of one device.
    return ((S_ISBLK(a.st_mode) && S_ISBLK(b.st_mode)) || (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode))) &&
           a.st_rdev == b.st_rdev;
}

// Whether a and b are the same file: also a loop device and the file behind it, or two loop
// devices over one file.
bool same_object(const struct stat& a, const struct stat& b)
{
    if (same_node(a, b))
        return true;
    struct stat behind_a, behind_b;
    const bool loop_a = loop_backing_file(a, &behind_a);
    const bool loop_b = loop_backing_file(b, &behind_b);
    return (loop_a && same_node(behind_a, b)) || (loop_b && same_node(a, behind_b)) ||
           (loop_a && loop_b && same_node(behind_a, behind_b));
}

// Whether a and b, one of them on an overlay and each on its own device, are one regular
// file: an overlay gives its files its own device number but the inode number, length and
// times of the file of the layer beneath that it shows.
bool shown_by_overlay(const struct stat& a, const struct stat& b)
{
    return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_dev != b.st_dev && a.st_ino == b.st_ino &&
           a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether a file system's statfs answer is an overlay's.
bool overlay(int statfs_result, const struct statfs& fs)
{
    return statfs_result == 0 && fs.f_type == OVERLAYFS_SUPER_MAGIC;
}

// Looks at what lies at out.path again (it changed after it was resolved); false when it is
// now a symbolic link, which is not followed a second time.
bool look_again(Output_Name& out)
{
    if (lstat(out.path.c_str(), &out.st) != 0) {
        out.kind = Output_Kind::absent;
        return true;
    }
    if (S_ISLNK(out.st.st_mode))
        return false;
    out.kind = S_ISREG(out.st.st_mode) ? Output_Kind::regular : Output_Kind::other;
    return true;
}

// Puts a new empty file under the name of the regular file out.path, with that file's mode
// and owner; gives 0 with the new file open read-write in fd, ESTALE when the name no longer
// holds the file that was resolved, or an errno value.
int replace_with_empty(const Output_Name& out, int& fd)
{
    // Truncating would need write permission on the old file; so does replacing it. The
    // open changes nothing and cannot block.
    const int old = open(out.path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (old < 0)
        return errno == ELOOP || errno == ENOENT || errno == ENXIO ? ESTALE : last_error();
    struct stat st;
    const bool same = fstat(old, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == out.st.st_dev &&
                      st.st_ino == out.st.st_ino;
    close(old);
    if (!same)
        return ESTALE;
    Pending_File pending;
    int rc = pending_create(out.path, pending);
    if (rc != 0)
        return rc;
    fd = dup(pending.fd);
    rc = fd < 0 ? last_error() : pending_commit(pending);
    if (rc != 0) {
        if (fd >= 0)
            close(fd);
        fd = -1;
        pending_discard(pending);
    }
    return rc;
}

}  // namespace

bool output_is_source(const Output_Name& out, int source_fd, const char* source_name)
{
    struct stat src;
    struct statfs fs;
    bool src_overlay = false;
    if (source_fd >= 0) {
        if (fstat(source_fd, &src) != 0)
            return false;
        src_overlay = overlay(fstatfs(source_fd, &fs), fs);
    } else {
        if (source_name == nullptr || stat(source_name, &src) != 0)
            return false;
        src_overlay = overlay(statfs(source_name, &fs), fs);
    }
    for (const std::string& name : {out.given, out.path}) {
        struct stat st;
        if (stat(name.c_str(), &st) != 0)
            continue;
        if (same_object(src, st))
            return true;
        if ((src_overlay || overlay(statfs(name.c_str(), &fs), fs)) && shown_by_overlay(src, st))
            return true;
    }
    return false;
}

int open_output(Output_Name& out, int flags, int& fd)
{
    fd = -1;
    for (int attempt = 0; attempt < OPEN_TRIES; ++attempt) {
        if (out.kind == Output_Kind::other) {
            fd = open(out.path.c_str(), flags | O_NOCTTY | O_CLOEXEC);
            return fd >= 0 ? 0 : last_error();
        }
        if (out.kind == Output_Kind::absent) {
            fd = open(out.path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
            if (fd >= 0)
                return 0;
            if (errno != EEXIST)
                return last_error();
        } else {
            const int rc = replace_with_empty(out, fd);
            if (rc != ESTALE)
                return rc;
        }
        // Something else came under the name meanwhile.
        if (!look_again(out))
            return ELOOP;
    }
    return EAGAIN;
}

void remove_output(const Output_Name& out, const struct stat& written)
{
    struct stat named;
    if (S_ISREG(written.st_mode) && lstat(out.path.c_str(), &named) == 0 && named.st_dev == written.st_dev &&
        named.st_ino == written.st_ino)
        unlink(out.path.c_str());
}
