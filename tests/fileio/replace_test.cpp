// Temporary files beside a target: nothing planted under a hidden name is opened, waited for
// or taken, with and without O_TMPFILE, and the file that replaces the target keeps its mode
// and owner.

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fileio/replace.h"
#include "support/scratch.h"
#include "support/text_files.h"

using namespace fixture;

namespace {

// Whether temporary files are made as where the file system has no O_TMPFILE.
bool no_tmpfile = false;

// Writes path whole through a pending file; gives 0 or the errno.
int write_whole(const std::string& path, const std::string& text)
{
    Pending_File pending;
    int rc = pending_create(path, pending);
    if (rc == 0 && write(pending.fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        rc = EIO;
    if (rc == 0)
        rc = pending_commit(pending);
    pending_discard(pending);
    return rc;
}

// Runs write_whole in a child process, so that a run that blocks ends (by SIGALRM after a
// minute) instead of holding up the suite; gives the child's exit status, or 128 + signal.
int write_whole_in_child(const std::string& path, const std::string& text)
{
    const pid_t child = fork();
    if (child == 0) {
        alarm(60);
        _exit(write_whole(path, text) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// The test switch of the temporary files (see replace.h).
extern "C" bool vintrel_tmpfile_off()
{
    return no_tmpfile;
}

TEST(Pending, NothingPlantedUnderAHiddenNameIsOpenedWaitedForOrTaken)
{
    for (const bool off : {true, false}) {
        no_tmpfile = off;
        const std::string mode = off ? "without O_TMPFILE" : "with O_TMPFILE";
        Scratch s;
        const std::string hidden = s / ".new.iso.partial-";
        write_text(s / "victim", "victim");
        ASSERT_EQ(mkfifo((hidden + "fifo").c_str(), 0600), 0);
        ASSERT_EQ(symlink((s / "victim").c_str(), (hidden + "link").c_str()), 0);
        std::filesystem::create_directory(hidden + "dir");
        write_text(hidden + "stale", "a killed run's");
        write_text(hidden + "theirs", "another user's");
        if (geteuid() == 0) {
            ASSERT_EQ(chown((hidden + "theirs").c_str(), 4321, 4321), 0);
        }
        EXPECT_EQ(write_whole_in_child(s / "new.iso", "image"), 0) << mode << ": 128 + 14 is a run that blocked";
        EXPECT_EQ(read_text(s / "new.iso"), "image") << mode;
        EXPECT_EQ(kind_of(hidden + "fifo"), 'p') << mode;
        EXPECT_EQ(kind_of(hidden + "link"), 'l') << mode;
        EXPECT_EQ(kind_of(hidden + "dir"), 'd') << mode;
        EXPECT_EQ(read_text(s / "victim"), "victim") << mode;
        EXPECT_EQ(kind_of(hidden + "stale"), '-') << mode << ": a stale file of this user is removed";
        EXPECT_EQ(read_text(hidden + "theirs"), geteuid() == 0 ? "another user's" : "") << mode;
        size_t left = 0;
        for (const auto& e : std::filesystem::directory_iterator(s.dir))
            left += e.path().filename().string().rfind(".new.iso.partial-", 0) == 0;
        EXPECT_EQ(left, geteuid() == 0 ? 4u : 3u) << mode << ": only what was planted is left";
    }
    no_tmpfile = false;
}

TEST(Pending, HiddenNamesCannotBeForeseen)
{
    // Names made of the process number and a count could all be planted beforehand.
    no_tmpfile = true;
    Scratch s;
    const std::string stem = ".new.iso.partial-";
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        Pending_File pending;
        ASSERT_EQ(pending_create(s / "new.iso", pending), 0);
        const std::string tail = pending.hidden.substr(stem.size());
        EXPECT_EQ(pending.hidden.substr(0, stem.size()), stem);
        EXPECT_EQ(tail.size(), 16u) << "64 random bits";
        EXPECT_EQ(tail.find_first_not_of("0123456789abcdef"), std::string::npos) << tail;
        EXPECT_EQ(tail.find(std::to_string(getpid())), std::string::npos) << tail;
        names.insert(pending.hidden);
        pending_discard(pending);
    }
    EXPECT_EQ(names.size(), 50u);
    no_tmpfile = false;
}

TEST(Pending, TheFileThatReplacesATargetKeepsItsModeAndOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the target another owner";
    for (const bool off : {true, false}) {
        no_tmpfile = off;
        const std::string mode = off ? "without O_TMPFILE" : "with O_TMPFILE";
        Scratch s;
        write_text(s / "0600.iso", "old", 0600);
        write_text(s / "2750.iso", "old", 0750);
        ASSERT_EQ(chown((s / "0600.iso").c_str(), 4321, 4322), 0);
        ASSERT_EQ(chown((s / "2750.iso").c_str(), 0, 4322), 0);
        // A changed owner clears the set-group-ID bit; it is set after.
        ASSERT_EQ(chmod((s / "2750.iso").c_str(), 02750), 0);
        ASSERT_EQ(write_whole(s / "0600.iso", "new"), 0) << mode;
        ASSERT_EQ(write_whole(s / "2750.iso", "new"), 0) << mode;
        EXPECT_EQ(mode_owner(s / "0600.iso"), (Mode_Owner{0600, 4321, 4322})) << mode;
        EXPECT_EQ(mode_owner(s / "2750.iso"), (Mode_Owner{02750, 0, 4322})) << mode;
        EXPECT_EQ(read_text(s / "0600.iso"), "new") << mode;
    }
    no_tmpfile = false;
}
