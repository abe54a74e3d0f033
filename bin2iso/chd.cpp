#include "chd.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fileio/io.h"

extern char** environ;

namespace {

// The tag a CHD file opens with.
constexpr char CHD_TAG[8] = {'M', 'C', 'o', 'm', 'p', 'r', 'H', 'D'};
// Bytes of chdman's output kept for an error line.
constexpr size_t KEPT_OUTPUT = 4096;
// Names of the extracted files in the folder.
constexpr const char* CUE_NAME = "image.cue";
constexpr const char* BIN_NAME = "image.bin";

// The folder being filled, for the signal handler (plain bytes: a handler may not allocate).
char pending_folder[4096];
// chdman while it runs, for the signal handler; -1 when none.
volatile pid_t running_chdman = -1;

// Removes the extracted files and folder whose name is in pending_folder; safe in a signal
// handler.
void remove_pending()
{
    if (pending_folder[0] == '\0')
        return;
    const int dir = open(pending_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        unlinkat(dir, CUE_NAME, 0);
        unlinkat(dir, BIN_NAME, 0);
        close(dir);
    }
    rmdir(pending_folder);
}

// On an interruption chdman is stopped and the extracted files go, then the signal takes its
// course.
void on_signal(int sig)
{
    const pid_t chdman = running_chdman;
    if (chdman > 0) {
        kill(chdman, SIGKILL);
        waitpid(chdman, nullptr, 0);
    }
    remove_pending();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Installs the handler that cleans up on an interruption, or the default again.
void guard(bool on)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        signal(sig, on ? on_signal : SIG_DFL);
}

// The last non-empty line of chdman's output (its progress lines end in carriage returns).
std::string last_line(const std::string& out)
{
    size_t end = out.find_last_not_of("\r\n \t");
    if (end == std::string::npos)
        return "";
    const size_t begin = out.find_last_of("\r\n", end);
    return out.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1) + 1);
}

// Runs chdman extractcd; gives its exit status (-1 when it did not exit) and its output, or
// false with errno_out set when it could not be started.
bool run_chdman(const std::string& input, const std::string& folder, int& status, std::string& output, int& errno_out)
{
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        errno_out = last_error();
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    const std::string cue = folder + "/" + CUE_NAME, bin = folder + "/" + BIN_NAME;
    const char* argv[] = {"chdman", "extractcd", "-i", input.c_str(), "-o", cue.c_str(), "-ob", bin.c_str(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "chdman", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (rc != 0) {
        close(pipe_fds[0]);
        errno_out = rc;
        return false;
    }
    running_chdman = pid;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(buffer, static_cast<size_t>(got));
        if (output.size() > KEPT_OUTPUT)
            output.erase(0, output.size() - KEPT_OUTPUT);
    }
    close(pipe_fds[0]);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    running_chdman = -1;
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return true;
}

}  // namespace

bool is_chd(const uint8_t* head, uint64_t head_size)
{
    return head_size >= sizeof CHD_TAG && std::memcmp(head, CHD_TAG, sizeof CHD_TAG) == 0;
}

bool extract_chd(const std::string& path, Chd_Extract& extract, std::string* err)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/bin2iso-XXXXXX";
    if (pattern.size() >= sizeof pending_folder || mkdtemp(pattern.data()) == nullptr) {
        *err = "could not create a temporary folder for " + path + ": " + io_reason(last_error());
        return false;
    }
    std::memcpy(pending_folder, pattern.c_str(), pattern.size() + 1);
    guard(true);
    int status = -1, spawn_errno = 0;
    std::string output;
    const bool started = run_chdman(path, pattern, status, output, spawn_errno);
    if (!started || status != 0) {
        remove_pending();
        pending_folder[0] = '\0';
        guard(false);
        if (!started && spawn_errno == ENOENT)
            *err = path + " is a CHD image; reading it needs chdman, which is not installed (install the package "
                          "mame-tools)";
        else if (!started)
            *err = "could not start chdman for " + path + ": " + io_reason(spawn_errno);
        else
            *err = "chdman could not extract " + path + ": " + (last_line(output).empty() ? "it failed" : last_line(output));
        return false;
    }
    extract.folder = pattern;
    extract.cue = pattern + "/" + CUE_NAME;
    return true;
}

void remove_extract(Chd_Extract& extract)
{
    if (extract.folder.empty())
        return;
    remove_pending();
    pending_folder[0] = '\0';
    guard(false);
    extract.folder.clear();
}
