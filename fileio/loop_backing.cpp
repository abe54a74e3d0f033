#include "fileio/loop_backing.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/loop.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The sysfs folder of the whole disk that the block device dev is (or is a partition of).
std::string whole_disk_folder(dev_t dev)
{
    const std::string link = "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    char real[PATH_MAX];
    if (realpath(link.c_str(), real) == nullptr)
        return std::string();
    std::string folder = real;
    // A partition's folder lies inside its disk's.
    if (access((folder + "/partition").c_str(), F_OK) == 0)
        folder = folder.substr(0, folder.rfind('/'));
    return folder;
}

// Asks the loop device node itself for its backing file's device and inode.
bool ask_loop_device(const std::string& disk, struct stat* backing)
{
    const int fd = open(("/dev/" + disk).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    loop_info64 info{};
    const bool ok = ioctl(fd, LOOP_GET_STATUS64, &info) == 0;
    close(fd);
    if (!ok)
        return false;
    *backing = {};
    backing->st_dev = static_cast<dev_t>(info.lo_device);
    backing->st_ino = static_cast<ino_t>(info.lo_inode);
    backing->st_mode = S_IFREG;
    return true;
}

}  // namespace

bool loop_backing_file(const struct stat& st, struct stat* backing)
{
    if (!S_ISBLK(st.st_mode))
        return false;
    const std::string folder = whole_disk_folder(st.st_rdev);
    if (folder.empty())
        return false;
    FILE* f = fopen((folder + "/loop/backing_file").c_str(), "re");
    if (f == nullptr)
        return false;
    char path[PATH_MAX + 16] = {};
    const bool named = fgets(path, sizeof path, f) != nullptr;
    fclose(f);
    if (!named)
        return false;
    if (ask_loop_device(folder.substr(folder.rfind('/') + 1), backing))
        return true;
    // The node is not there to ask (another /dev): the name sysfs gives.
    std::string name = path;
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return stat(name.c_str(), backing) == 0;
}
