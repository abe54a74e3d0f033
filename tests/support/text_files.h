#pragma once
// Small files of text for tests of what happens to the files around an output: written with
// a mode and an owner, read back, and the kind of thing a name holds.

#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fixture {

// Writes text to path (replacing what is there) with mode; gives path.
inline std::string write_text(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        fchmod(fd, mode) != 0 || close(fd) != 0)
        throw std::runtime_error("cannot write " + path);
    return path;
}

// The whole of a file as text; empty when it cannot be read.
inline std::string read_text(const std::string& path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    char buffer[4096];
    for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    if (fd >= 0)
        close(fd);
    return text;
}

// What the name itself is, its links not followed: 'f' a regular file, 'l' a link, 'p' a
// pipe, 'd' a folder, 'c' a character device, '-' nothing, '?' anything else.
inline char kind_of(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return '-';
    return S_ISREG(st.st_mode) ? 'f' : S_ISLNK(st.st_mode) ? 'l' : S_ISFIFO(st.st_mode) ? 'p'
         : S_ISDIR(st.st_mode) ? 'd' : S_ISCHR(st.st_mode) ? 'c' : '?';
}

// The mode bits and owner of the file at path (links followed).
struct Mode_Owner {
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    bool operator==(const Mode_Owner&) const = default;
};

// The mode bits and owner of path, or all zero.
inline Mode_Owner mode_owner(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return {};
    return {static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

}  // namespace fixture
