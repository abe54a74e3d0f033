#include "chd.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "fileio/io.h"
#include "fileio/paths.h"
#include "disc/byte_order.h"
#include "fileio/interrupt.h"

extern char** environ;

namespace {

// The tag a CHD file opens with.
constexpr char CHD_TAG[8] = {'M', 'C', 'o', 'm', 'p', 'r', 'H', 'D'};
// Header fields: the version, and the logical bytes (a 64-bit number, most significant byte
// first) of versions 3 and 4, and of version 5.
constexpr uint32_t CHD_VERSION = 12;
constexpr uint32_t CHD_LOGICAL_V3 = 28;
constexpr uint32_t CHD_LOGICAL_V5 = 32;
// The bytes of a unit (a CD frame, a DVD sector, a disk sector) in a version-5 header.
constexpr uint32_t CHD_UNIT_V5 = 60;
// Units of a DVD or other image of 2048-byte sectors.
constexpr uint32_t DVD_UNIT = 2048;
// A CD frame in a CHD: the raw sector and its 96 bytes of subcode; chdman writes at most the
// raw sector of each.
constexpr uint64_t CHD_FRAME = 2352 + 96;
constexpr uint64_t RAW_FRAME = 2352;
// Room kept for the cue sheet.
constexpr uint64_t CUE_ROOM = 64 * 1024;
// Bytes of chdman's output kept for an error line.
constexpr size_t KEPT_OUTPUT = 4096;
// How often the wait for chdman looks for an interruption, in milliseconds.
constexpr int POLL_MS = 100;
// Names of the extracted files in the folder.
constexpr const char* CUE_NAME = "image.cue";
constexpr const char* BIN_NAME = "image.bin";
constexpr const char* ISO_NAME = "image.iso";

// A count of bytes as a user reads it: "45.4 MB", "4.3 GB" (powers of 1000).
std::string size_text(uint64_t bytes)
{
    char text[32];
    if (bytes < 1000ull * 1000 * 1000)
        snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    else
        snprintf(text, sizeof text, "%.1f GB", double(bytes) / 1e9);
    return text;
}

// The logical bytes of a CHD of version 3 to 5 from its header; 0 when not known.
uint64_t logical_bytes(const uint8_t* head, uint64_t head_size)
{
    if (head_size < CHD_LOGICAL_V5 + 8)
        return 0;
    const uint32_t version = read_be32(head + CHD_VERSION);
    if (version < 3 || version > 5)
        return 0;
    const uint8_t* p = head + (version == 5 ? CHD_LOGICAL_V5 : CHD_LOGICAL_V3);
    return uint64_t(read_be32(p)) << 32 | read_be32(p + 4);
}

// The unit bytes of a CHD of version 5; 0 for older versions, which do not say.
uint32_t unit_bytes(const uint8_t* head, uint64_t head_size)
{
    if (head_size < CHD_UNIT_V5 + 4 || read_be32(head + CHD_VERSION) != 5)
        return 0;
    return read_be32(head + CHD_UNIT_V5);
}

// The executable called name in a folder of $PATH; empty when there is none.
std::string find_on_path(const char* name)
{
    const char* path = getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t begin = 0; begin <= folders.size();) {
        size_t end = folders.find(':', begin);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > begin ? folders.substr(begin, end - begin) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return "";
}

// Sets bytes to what is free to this user in folder; false with why (the system's reason),
// bytes then 0.
bool free_bytes(const std::string& folder, uint64_t* bytes, std::string* why)
{
    *bytes = 0;
    struct statvfs fs;
    if (statvfs(folder.c_str(), &fs) != 0) {
        *why = io_reason(last_error());
        return false;
    }
    *bytes = uint64_t(fs.f_bavail) * fs.f_frsize;
    return true;
}

// Makes a private folder from the mkdtemp pattern; gives false with err.
bool make_folder(std::string pattern, const std::string& path, Chd_Extract& extract, std::string* err)
{
    if (mkdtemp(pattern.data()) == nullptr) {
        *err = "could not create a temporary folder in " + folder_of(pattern) + " for " + path + ": " +
               io_reason(last_error());
        return false;
    }
    extract.folder = pattern;
    extract.cue = pattern + "/" + CUE_NAME;
    extract.image = pattern + "/" + ISO_NAME;
    return true;
}

// The line of chdman's output that tells best why it failed: the last one that says
// "error" other than its closing "Fatal error occurred", else the last one that is neither
// its banner, its file names nor its progress; its progress lines end in carriage returns.
std::string telling_line(const std::string& out)
{
    std::vector<std::string> lines;
    for (size_t begin = 0; begin < out.size();) {
        size_t end = out.find_first_of("\r\n", begin);
        if (end == std::string::npos)
            end = out.size();
        std::string line = out.substr(begin, end - begin);
        const size_t a = line.find_first_not_of(" \t"), b = line.find_last_not_of(" \t");
        if (a != std::string::npos)
            lines.push_back(line.substr(a, b - a + 1));
        begin = end + 1;
    }
    const char* routine[] = {"chdman - ", "Input ", "Output ", "Extracting,", "Verifying,", "Fatal error occurred"};
    std::string last_other;
    for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
        bool plain = false;
        for (const char* r : routine)
            plain = plain || l->rfind(r, 0) == 0;
        if (plain)
            continue;
        if (strcasestr(l->c_str(), "error") != nullptr)
            return *l;
        if (last_other.empty())
            last_other = *l;
    }
    return !last_other.empty() || lines.empty() ? last_other : lines.back();
}

// Starts chdman with the arguments args (after its name) for input, its output and errors
// into the pipe whose reading side it gives in out; false with err when it could not be started.
bool start_chdman(const Chd_Extract& e, const std::string& input, const std::vector<std::string>& args, pid_t* pid,
                  int* out, std::string* err)
{
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        *err = "could not start chdman for " + input + ": " + io_reason(last_error());
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    std::vector<const char*> argv = {"chdman"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const int rc = posix_spawn(pid, e.chdman.c_str(), &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (rc != 0) {
        close(pipe_fds[0]);
        *err = "could not start chdman for " + input + ": " + io_reason(rc);
        return false;
    }
    *out = pipe_fds[0];
    return true;
}

// What chdman writes into fd until it ends or an interruption comes, its last KEPT_OUTPUT
// bytes; closes fd.
std::string collect_output(int fd)
{
    std::string output;
    char buffer[4096];
    // Bounded by chdman's end (its output closes) or an interruption.
    while (!interrupted()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, POLL_MS) <= 0)
            continue;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(buffer, static_cast<size_t>(got));
        if (output.size() > KEPT_OUTPUT)
            output.erase(0, output.size() - KEPT_OUTPUT);
    }
    close(fd);
    return output;
}

// Waits for chdman to end, ending it at once after an interruption; gives its exit status, -1
// when it did not exit.
int wait_for_chdman(pid_t pid)
{
    if (interrupted())
        kill(pid, SIGKILL);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// Runs chdman with args for path until it ends; gives false with err (what, path and chdman's
// reason; nothing more when interrupted).
bool run_chdman(const Chd_Extract& e, const std::string& path, const std::vector<std::string>& args, const char* what,
                std::string* err)
{
    pid_t pid = -1;
    int out = -1;
    if (!start_chdman(e, path, args, &pid, &out, err))
        return false;
    const std::string output = collect_output(out);
    const int status = wait_for_chdman(pid);
    if (status == 0 && !interrupted())
        return true;
    const std::string why = telling_line(output);
    *err = what + path + ": " + (why.empty() ? "it failed" : why);
    return false;
}

}  // namespace

bool is_chd(const uint8_t* head, uint64_t head_size)
{
    return head_size >= sizeof CHD_TAG && std::memcmp(head, CHD_TAG, sizeof CHD_TAG) == 0;
}

bool prepare_chd(const std::string& path, const uint8_t* head, uint64_t head_size, const char* output,
                 Chd_Extract& extract, std::string* err)
{
    extract.chdman = find_on_path("chdman");
    if (extract.chdman.empty()) {
        *err = path + " is a CHD image; reading it needs chdman, which is not installed (install the package "
                      "mame-tools)";
        return false;
    }
    const char* tmp = getenv("TMPDIR");
    extract.tmp = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    const uint32_t unit = unit_bytes(head, head_size);
    if (unit != 0 && unit != CHD_FRAME && unit != DVD_UNIT) {
        *err = path + " is a CHD image of " + std::to_string(unit) + "-byte units (a hard disk or other image), "
                      "not a CD or DVD image";
        return false;
    }
    extract.dvd = unit == DVD_UNIT;
    // A DVD's frames are its 2048-byte sectors, extracted as they are.
    const uint64_t frame = extract.dvd ? DVD_UNIT : CHD_FRAME;
    const uint64_t frames = (logical_bytes(head, head_size) + frame - 1) / frame;
    extract.needed = frames == 0 ? 0 : frames * (extract.dvd ? DVD_UNIT : RAW_FRAME) + CUE_ROOM;
    std::string tmp_why, beside_why;
    const bool tmp_known = free_bytes(extract.tmp, &extract.tmp_free, &tmp_why);
    if (extract.needed == 0 || (tmp_known && extract.tmp_free >= extract.needed))
        return make_folder(extract.tmp + "/bin2iso-XXXXXX", path, extract, err);
    // Beside the output the folder shares the disk with the new image, at most 2048 bytes a
    // frame.
    const std::string beside = folder_of(output);
    const uint64_t with_image = extract.needed + frames * 2048;
    uint64_t beside_free = 0;
    const bool beside_known = free_bytes(beside, &beside_free, &beside_why);
    if (beside_known && beside_free >= with_image) {
        extract.beside_output = true;
        const std::string name = std::string(output).substr(std::string(output).rfind('/') + 1);
        return make_folder(beside + "/." + name + ".bin2iso-XXXXXX", path, extract, err);
    }
    *err = "no room to extract " + path + " with chdman: its files take up to " + size_text(extract.needed) +
           ", and " + extract.tmp +
           (!tmp_known ? " cannot be used (" + tmp_why + ")" : " has " + size_text(extract.tmp_free) + " free") +
           "; beside the output, " + beside +
           (!beside_known ? " cannot be used (" + beside_why + ")"
                          : " has " + size_text(beside_free) + " free of the " + size_text(with_image) +
                                " needed with the new image");
    return false;
}

bool extract_chd(const std::string& path, Chd_Extract& extract, std::string* err)
{
    // chdman extractcd writes zeros for a hunk it cannot decompress and still succeeds, so the
    // CHD is verified first: a damaged file is not a scratched disc.
    if (!run_chdman(extract, path, {"verify", "-i", path}, "chdman could not verify ", err))
        return false;
    const std::string bin = extract.folder + "/" + BIN_NAME;
    const std::vector<std::string> args =
        extract.dvd ? std::vector<std::string>{"extractraw", "-i", path, "-o", extract.image}
                    : std::vector<std::string>{"extractcd", "-i", path, "-o", extract.cue, "-ob", bin};
    return run_chdman(extract, path, args, "chdman could not extract ", err);
}

std::string extraction_line(const std::string& path, const char* output, const Chd_Extract& extract)
{
    if (extract.beside_output)
        return "Extracting " + path + " with chdman into a hidden folder beside " + output + ", as " + extract.tmp +
               " has " + size_text(extract.tmp_free) + " free of the " + size_text(extract.needed) + " needed";
    return "Extracting " + path + " with chdman";
}

void remove_extract(Chd_Extract& extract)
{
    if (extract.folder.empty())
        return;
    // The folder is private (mode 0700, made here): whatever is in it is chdman's.
    if (DIR* dir = opendir(extract.folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlinkat(dirfd(dir), entry->d_name, 0);
        closedir(dir);
    }
    rmdir(extract.folder.c_str());
    extract.folder.clear();
}
