#include "fileio/output_name.h"

#include <cerrno>
#include <climits>
#include <unistd.h>
#include <vector>

#include "fileio/io.h"
#include "fileio/paths.h"

namespace {

// Links followed before giving up, as the kernel's own limit.
constexpr int MAX_LINKS = 40;
// Times the name is looked at again when it changes while it is looked at.
constexpr int LOOK_TRIES = 4;

// The target of the symbolic link at path, or false with errno set.
bool read_link(const std::string& path, std::string& target)
{
    std::vector<char> buffer(256);
    while (buffer.size() <= PATH_MAX) {
        const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
    errno = ENAMETOOLONG;
    return false;
}

// Whether the link at path, owned by link_owner, is one that the kernel's protection of
// shared folders would not follow: it lies in a sticky, world-writable folder, and neither
// this process's user nor the folder's owner owns it.
bool planted_link(const std::string& folder, uid_t link_owner)
{
    struct stat f;
    if (stat(folder.c_str(), &f) != 0)
        return false;
    const bool shared = (f.st_mode & S_ISVTX) != 0 && (f.st_mode & S_IWOTH) != 0;
    return shared && link_owner != geteuid() && link_owner != f.st_uid;
}

// Sets the reason, when asked for, and gives code.
int refuse(std::string* err, int code, const std::string& reason)
{
    if (err != nullptr)
        *err = reason;
    return code;
}

// Whether the name still reaches the file that was reached before (another run may rename a
// new file over it at any moment).
bool still_reaches(const char* name, const struct stat& reached)
{
    struct stat again;
    return stat(name, &again) == 0 && again.st_dev == reached.st_dev && again.st_ino == reached.st_ino;
}

// Where following the symbolic links at a name's last component ends.
struct Link_Walk {
    std::string path;  // the name reached
    struct stat st {};  // what lies there, unless missing
    int links = 0;      // links followed
    int missing = 0;    // the errno of a name reached that does not exist, or 0
};

// Follows the links at name, as resolve_output describes; gives 0, or an errno value with the
// reason in *err for a link that must not be followed.
int follow_links(const std::string& name, Link_Walk& w, std::string* err)
{
    w.path = name;
    for (;;) {
        if (lstat(w.path.c_str(), &w.st) != 0) {
            w.missing = last_error();
            return 0;
        }
        if (!S_ISLNK(w.st.st_mode))
            return 0;
        if (++w.links > MAX_LINKS)
            return refuse(err, ELOOP, "leads through more than " + std::to_string(MAX_LINKS) + " symbolic links");
        const std::string folder = folder_of(w.path);
        // Following the link here rather than in the kernel bypasses its protection of
        // shared folders, so the same rule is kept here, whatever the kernel's setting.
        if (planted_link(folder, w.st.st_uid))
            return refuse(err, EACCES,
                          (w.path == name ? std::string("is a symbolic link that")
                                          : "leads through the symbolic link " + w.path + ", which") +
                              " another user left in the shared folder " + folder + "; it is not followed");
        std::string target;
        if (!read_link(w.path, target)) {
            const int code = last_error();
            return refuse(err, code, "cannot be followed: " + std::string(io_reason(code)));
        }
        w.path = (!target.empty() && target[0] == '/') || folder == "." ? target : folder + "/" + target;
    }
}

// One look at the name for resolve_output; sets *changed (and gives EAGAIN) when the name
// came to lead elsewhere while it was looked at, so that the look is made again.
int resolve_once(const char* name, Output_Name& out, std::string* err, bool* changed)
{
    out = Output_Name{};
    out.given = name;
    // What the kernel reaches through the name, /proc's links to open files included.
    struct stat reached;
    const bool reachable = stat(name, &reached) == 0;
    Link_Walk w;
    const int rc = follow_links(out.given, w, err);
    if (rc != 0)
        return rc;
    const std::string& path = w.path;
    const struct stat& st = w.st;
    const int links = w.links, missing = w.missing;
    // A name that is no link is what it names, whatever it reached a moment before.
    if (missing == 0 && (!reachable || links == 0 || (reached.st_dev == st.st_dev && reached.st_ino == st.st_ino))) {
        out.path = path;
        out.st = st;
        out.kind = S_ISREG(st.st_mode) ? Output_Kind::regular : Output_Kind::other;
        return 0;
    }
    if (reachable && !still_reaches(name, reached)) {
        *changed = true;
        return EAGAIN;
    }
    if (reachable) {
        // The kernel reaches a file that the link's text does not name (a /proc link to a
        // pipe, a device or a deleted file): what is not a regular file is opened as the
        // kernel reaches it; a regular file has no name to put a new file under.
        if (S_ISREG(reached.st_mode))
            return refuse(err, ELOOP, "leads to a file that has no name of its own to replace (" + path + ")");
        out.path = out.given;
        out.st = reached;
        out.kind = Output_Kind::other;
        return 0;
    }
    // As cp, a link that leads nowhere is not written through.
    if (links > 0 && missing == ENOENT)
        return refuse(err, ENOENT, "is a symbolic link to " + path + ", which does not exist");
    out.path = path;
    out.kind = Output_Kind::absent;
    return 0;
}

}  // namespace

int resolve_output(const char* name, Output_Name& out, std::string* err)
{
    for (int attempt = 0; attempt < LOOK_TRIES; ++attempt) {
        bool changed = false;
        const int rc = resolve_once(name, out, err, &changed);
        if (!changed)
            return rc;
    }
    return refuse(err, EAGAIN, "kept changing while it was looked at");
}

