// Who may replace an existing file: its writer, and in a sticky folder its owner or the
// folder's; checked as another user (nobody) in folders that root prepares.

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fileio/replace_rights.h"
#include "support/scratch.h"
#include "support/text_files.h"

using namespace fixture;

namespace {

// The user the checks run as.
constexpr uid_t NOBODY = 65534;

// may_replace for name as nobody, in a child process; gives its result, or -1000 when the
// child could not become nobody or resolve the name.
int may_replace_as_nobody(const std::string& name)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setegid(NOBODY) != 0 || seteuid(NOBODY) != 0)
            _exit(255);
        Output_Name out;
        std::string reason;
        if (resolve_output(name.c_str(), out, &reason) != 0)
            _exit(254);
        const int rc = may_replace(out, &reason);
        // The reason is one line, and there when refused.
        _exit(rc == 0 ? 0 : (reason.empty() || reason.find('\n') != std::string::npos) ? 253 : rc);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) >= 253)
        return -1000;
    return WEXITSTATUS(status);
}

}  // namespace

TEST(ReplaceRights, ANobodyReplacesOnlyWhatItCouldWriteAndInAStickyFolderOnlyItsOwn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make files of several users and act as another";
    Scratch s;
    ASSERT_EQ(mkdir((s / "open").c_str(), 0777), 0);
    ASSERT_EQ(chmod((s / "open").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((s / "shared").c_str(), 0777), 0);
    ASSERT_EQ(chmod((s / "shared").c_str(), 01777), 0);
    ASSERT_EQ(chmod(s.dir.c_str(), 0755), 0);
    const struct {
        std::string name;
        mode_t mode;
        uid_t owner;
        int expected;
    } cases[] = {
        {s / "open/root 0644.iso", 0644, 0, EACCES},       // the folder would let it; the file does not
        {s / "open/root 0666.iso", 0666, 0, 0},
        {s / "shared/root 0666.iso", 0666, 0, EPERM},      // writable, yet not its to replace
        {s / "shared/own 0644.iso", 0644, NOBODY, 0},
        {s / "shared/absent.iso", 0, 0, 0},                // nothing there: a new file
    };
    for (const auto& c : cases) {
        if (c.mode != 0) {
            write_text(c.name, "old", c.mode);
            ASSERT_EQ(chown(c.name.c_str(), c.owner, c.owner), 0);
            ASSERT_EQ(chmod(c.name.c_str(), c.mode), 0);
        }
        EXPECT_EQ(may_replace_as_nobody(c.name), c.expected) << c.name;
    }
    // Root may replace anything that it can write.
    Output_Name out;
    ASSERT_EQ(resolve_output((s / "shared/own 0644.iso").c_str(), out, nullptr), 0);
    EXPECT_EQ(may_replace(out, nullptr), 0);
}
