#include "fileio/replace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ctime>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio/io.h"
#include "fileio/output_name.h"
#include "fileio/paths.h"

namespace {

// Tries a few names before giving up on a unique one.
constexpr int NAME_TRIES = 100;

// The name inside its folder.
std::string last_component(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Characters of the random tail of a hidden name.
constexpr size_t RANDOM_TAIL = 16;

// The start of every hidden temporary name for target. A target too long to take the prefix,
// infix and tail within NAME_MAX lends only its beginning (cut before a UTF-8 character).
std::string hidden_stem(const std::string& target)
{
    const size_t room = NAME_MAX - std::strlen(PENDING_PREFIX) - std::strlen(PENDING_INFIX) - RANDOM_TAIL;
    size_t keep = std::min(target.size(), room);
    while (keep > 0 && keep < target.size() && (static_cast<unsigned char>(target[keep]) & 0xC0) == 0x80)
        --keep;
    std::string stem = PENDING_PREFIX;
    stem.append(target, 0, keep);
    stem.append(PENDING_INFIX);
    return stem;
}

// A hidden name for target that nobody can foresee: 64 random bits.
std::string hidden_name(const std::string& target)
{
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
        // Without the kernel's random source, the clock's nanoseconds and the process.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        bits = (static_cast<uint64_t>(now.tv_nsec) << 20) ^ static_cast<uint64_t>(now.tv_sec) ^
               (static_cast<uint64_t>(getpid()) << 44);
    }
    char tail[RANDOM_TAIL + 1];
    snprintf(tail, sizeof tail, "%016llx", static_cast<unsigned long long>(bits));
    return hidden_stem(target) + tail;
}

// Whether st is a regular file of this process's user.
bool own_regular(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

// Removes the hidden temporary files of target that no run holds any more: a run holds its
// file locked for as long as it lives. Only regular files of this process's user are opened,
// without following links and without waiting, so nothing planted under a hidden name (a
// pipe, a device, a link) can stop the run or be opened.
void remove_stale(int folder_fd, const std::string& target)
{
    const int scan_fd = dup(folder_fd);
    DIR* dir = scan_fd < 0 ? nullptr : fdopendir(scan_fd);
    if (dir == nullptr) {
        if (scan_fd >= 0)
            close(scan_fd);
        return;
    }
    const std::string stem = hidden_stem(target);
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        struct stat named, opened;
        if (name.compare(0, stem.size(), stem) != 0 ||
            fstatat(folder_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !own_regular(named))
            continue;
        const int fd = openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (fstat(fd, &opened) == 0 && own_regular(opened) && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(folder_fd, name.c_str(), 0);
        close(fd);
    }
    closedir(dir);
}

// Creates a hidden, locked temporary file in the folder; gives 0 or an errno value.
int create_hidden(Pending_File& p)
{
    for (int attempt = 0; attempt < NAME_TRIES; ++attempt) {
        const std::string name = hidden_name(p.target);
        const int fd = openat(p.folder_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return last_error();
        // Another process that opened the name in the moment since it was made could hold a
        // lock on it; such a file is given up rather than waited for.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            unlinkat(p.folder_fd, name.c_str(), 0);
            close(fd);
            continue;
        }
        p.fd = fd;
        p.hidden = name;
        return 0;
    }
    return EEXIST;
}

// Gives the temporary file the mode of the regular file it is to replace, and its owner when
// run as root, as an overwritten file keeps both. A file system that keeps no modes (FAT)
// refuses; the file then has the mode that it has.
void carry_mode(const Pending_File& p)
{
    struct stat old;
    if (fstatat(p.folder_fd, p.target.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode))
        return;
    // Changing the owner clears the set-user-ID and set-group-ID bits; the mode comes after.
    if (geteuid() == 0 && fchown(p.fd, old.st_uid, old.st_gid) != 0)
        return;
    int rc = fchmod(p.fd, old.st_mode & 07777);
    (void)rc;
}

// Gives the unnamed temporary file a hidden name; gives 0 or an errno value.
int name_unnamed(Pending_File& p)
{
    char proc[64];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", p.fd);
    for (int attempt = 0; attempt < NAME_TRIES; ++attempt) {
        const std::string name = hidden_name(p.target);
        // Through /proc any user can link the file; without /proc only a privileged one.
        if (linkat(AT_FDCWD, proc, p.folder_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT && linkat(p.fd, "", p.folder_fd, name.c_str(), AT_EMPTY_PATH) == 0)) {
            p.hidden = name;
            return 0;
        }
        if (errno != EEXIST)
            return last_error();
    }
    return EEXIST;
}

}  // namespace

void pending_remove_stale(const std::string& path)
{
    Output_Name name;
    if (resolve_output(path.c_str(), name, nullptr) != 0)
        return;
    const int folder_fd = open(folder_of(name.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0)
        return;
    remove_stale(folder_fd, last_component(name.path));
    close(folder_fd);
}

int pending_create(const std::string& path, Pending_File& p, Output_Name* resolved)
{
    pending_discard(p);
    Output_Name name;
    int rc = resolve_output(path.c_str(), name, nullptr);
    if (rc != 0)
        return rc;
    if (resolved != nullptr)
        *resolved = name;
    const std::string folder = folder_of(name.path);
    p.target = last_component(name.path);
    p.folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (p.folder_fd < 0)
        return last_error();
    remove_stale(p.folder_fd, p.target);
    const bool unnamed = vintrel_tmpfile_off == nullptr || !vintrel_tmpfile_off();
    const int fd = unnamed ? openat(p.folder_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666) : -1;
    if (fd >= 0) {
        // Nobody else can open a file that has no name; the lock is for when it gets one.
        flock(fd, LOCK_EX | LOCK_NB);
        p.fd = fd;
        return 0;
    }
    rc = create_hidden(p);
    if (rc != 0) {
        close(p.folder_fd);
        p.folder_fd = -1;
    }
    return rc;
}

int pending_commit(Pending_File& p)
{
    carry_mode(p);
    if (fsync(p.fd) != 0)
        return last_error();
    if (p.hidden.empty()) {
        const int rc = name_unnamed(p);
        if (rc != 0)
            return rc;
    }
    // The hidden name is the file's own: the rename below is the one step at which the
    // target changes, from what it was to the whole new file.
    if (renameat(p.folder_fd, p.hidden.c_str(), p.folder_fd, p.target.c_str()) != 0)
        return last_error();
    p.hidden.clear();
    if (fsync(p.folder_fd) != 0)
        return last_error();
    close(p.fd);
    close(p.folder_fd);
    p.fd = p.folder_fd = -1;
    return 0;
}

int pending_commit_new(Pending_File& p)
{
    int rc = 0;
    if (p.hidden.empty()) {
        char proc[64];
        snprintf(proc, sizeof proc, "/proc/self/fd/%d", p.fd);
        rc = linkat(AT_FDCWD, proc, p.folder_fd, p.target.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : last_error();
    } else {
        rc = renameat2(p.folder_fd, p.hidden.c_str(), p.folder_fd, p.target.c_str(), RENAME_NOREPLACE) == 0
                 ? 0 : last_error();
        if (rc == 0)
            p.hidden.clear();
    }
    if (rc == 0)
        pending_discard(p);
    return rc;
}

void pending_discard(Pending_File& p)
{
    if (!p.hidden.empty() && p.folder_fd >= 0)
        unlinkat(p.folder_fd, p.hidden.c_str(), 0);
    p.hidden.clear();
    if (p.fd >= 0)
        close(p.fd);
    if (p.folder_fd >= 0)
        close(p.folder_fd);
    p.fd = p.folder_fd = -1;
}
