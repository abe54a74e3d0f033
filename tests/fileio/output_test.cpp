// The output name: links followed as cp follows them and refused where they must not be,
// the old file replaced rather than truncated, and the source found behind any name of it.

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <atomic>
#include <thread>
#include <unistd.h>

#include "fileio/output.h"
#include "support/scratch.h"
#include "support/text_files.h"

using namespace fixture;

namespace {

// An owner that is neither root nor this process, for files and links of "another user".
constexpr uid_t OTHER_UID = 4321;
constexpr gid_t OTHER_GID = 4322;

// Resolves and opens name as a command would, writes text into it; gives 0 or the errno.
int write_output(const std::string& name, const std::string& text)
{
    Output_Name out;
    std::string reason;
    int rc = resolve_output(name.c_str(), out, &reason);
    int fd = -1;
    if (rc == 0)
        rc = open_output(out, O_WRONLY, fd);
    if (rc != 0)
        return rc;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && written ? 0 : EIO;
}

// Makes path belong to the other user where that can be done (as root).
void give_away(const std::string& path)
{
    if (geteuid() == 0) {
        EXPECT_EQ(lchown(path.c_str(), OTHER_UID, OTHER_GID), 0) << path;
    }
}

// The mode and owner that give_away and a mode of 0600 leave.
Mode_Owner given_away_0600()
{
    return geteuid() == 0 ? Mode_Owner{0600, OTHER_UID, OTHER_GID} : Mode_Owner{0600, geteuid(), getegid()};
}

}  // namespace

TEST(Output, NoOtherNameOfTheOldFileLosesItsData)
{
    struct Case {
        const char* what;
        std::function<void(const Scratch&)> setup;
        std::string written;             // where the new text must land
        std::string kept;                // another name of the old file, which keeps "old"
        std::vector<std::string> links;  // names that must still be links
    };
    // The old file: 0600, of another user where possible, with a second (hard) name.
    auto old_file = [](const Scratch& s, const std::string& at, const std::string& other) {
        write_text(s / at, "old", 0600);
        give_away(s / at);
        ASSERT_EQ(link((s / at).c_str(), (s / other).c_str()), 0);
    };
    const Case cases[] = {
        {"a file with a hard link", [&](const Scratch& s) { old_file(s, "out", "other"); }, "out", "other", {}},
        {"a symbolic link to a file with a hard link",
         [&](const Scratch& s) {
             std::filesystem::create_directory(s / "t");
             old_file(s, "t/real", "t/keep");
             ASSERT_EQ(symlink("t/real", (s / "out").c_str()), 0);
         },
         "t/real", "t/keep", {"out"}},
        {"two links across folders",
         [&](const Scratch& s) {
             std::filesystem::create_directory(s / "a");
             std::filesystem::create_directory(s / "b");
             old_file(s, "b/real", "b/keep");
             ASSERT_EQ(symlink("a/hop", (s / "out").c_str()), 0);
             ASSERT_EQ(symlink("../b/real", (s / "a/hop").c_str()), 0);
         },
         "b/real", "b/keep", {"out", "a/hop"}},
    };
    for (const Case& c : cases) {
        Scratch s;
        c.setup(s);
        ASSERT_EQ(write_output(s / "out", "new"), 0) << c.what;
        EXPECT_EQ(read_text(s / c.written), "new") << c.what;
        EXPECT_EQ(kind_of(s / c.written), 'f') << c.what;
        EXPECT_EQ(read_text(s / c.kept), "old") << c.what << ": another name of the old file lost its data";
        EXPECT_EQ(mode_owner(s / c.written), given_away_0600()) << c.what << ": mode and owner carry over";
        for (const std::string& l : c.links)
            EXPECT_EQ(kind_of(s / l), 'l') << c.what << ": " << l << " stays a link";
    }
    // A new name is created with the mode that the process's umask leaves.
    Scratch s;
    const mode_t mask = umask(022);
    ASSERT_EQ(write_output(s / "fresh", "new"), 0);
    umask(mask);
    EXPECT_EQ(read_text(s / "fresh"), "new");
    EXPECT_EQ(mode_owner(s / "fresh").mode, 0644u);
}

TEST(Output, LinksThatMustNotBeFollowedAreRefusedAndOthersAreFollowed)
{
    struct Case {
        const char* what;
        bool needs_root;  // to give a link to another user
        std::function<void(const Scratch&)> setup;
        int rc;
        std::string reason;  // {dir} for the scratch folder; when rc is 0, the path written
    };
    // A sticky folder that anyone may write, as /tmp, holding a link to victim.
    auto shared = [](const Scratch& s, bool link_of_other, bool folder_of_other) {
        std::filesystem::create_directory(s / "shared");
        ASSERT_EQ(chmod((s / "shared").c_str(), 01777), 0);
        if (folder_of_other)
            give_away(s / "shared");
        ASSERT_EQ(symlink((s / "victim").c_str(), (s / "shared/out").c_str()), 0);
        if (link_of_other)
            give_away(s / "shared/out");
    };
    const Case cases[] = {
        {"a link that leads nowhere", false,
         [](const Scratch& s) { ASSERT_EQ(symlink("nowhere", (s / "shared/out").c_str()), 0); }, ENOENT,
         "is a symbolic link to {dir}/shared/nowhere, which does not exist"},
        {"a link another user left in a shared folder", true, [&](const Scratch& s) { shared(s, true, false); },
         EACCES, "is a symbolic link that another user left in the shared folder {dir}/shared; it is not followed"},
        {"a link to such a link", true,
         [&](const Scratch& s) {
             shared(s, true, false);
             ASSERT_EQ(rename((s / "shared/out").c_str(), (s / "shared/hop").c_str()), 0);
             ASSERT_EQ(symlink("hop", (s / "shared/out").c_str()), 0);
         },
         EACCES,
         "leads through the symbolic link {dir}/shared/hop, which another user left in the shared folder "
         "{dir}/shared; it is not followed"},
        {"a link of the folder's owner in a shared folder", true, [&](const Scratch& s) { shared(s, true, true); },
         0, "{dir}/victim"},
        {"a link of this user in a shared folder", false, [&](const Scratch& s) { shared(s, false, false); }, 0,
         "{dir}/victim"},
        {"two links that lead to each other", false,
         [](const Scratch& s) {
             ASSERT_EQ(symlink("back", (s / "shared/out").c_str()), 0);
             ASSERT_EQ(symlink("out", (s / "shared/back").c_str()), 0);
         },
         ELOOP, "leads through more than 40 symbolic links"},
    };
    for (const Case& c : cases) {
        if (c.needs_root && geteuid() != 0)
            continue;
        Scratch s;
        std::filesystem::create_directories(s / "shared");
        write_text(s / "victim", "victim");
        c.setup(s);
        std::string expected = c.reason;
        for (size_t at; (at = expected.find("{dir}")) != std::string::npos;)
            expected.replace(at, 5, s.dir);
        Output_Name out;
        std::string reason;
        EXPECT_EQ(resolve_output((s / "shared/out").c_str(), out, &reason), c.rc) << c.what;
        if (c.rc != 0) {
            EXPECT_EQ(reason, expected) << c.what;
            EXPECT_EQ(write_output(s / "shared/out", "new"), c.rc) << c.what;
            EXPECT_EQ(read_text(s / "victim"), "victim") << c.what;
            EXPECT_EQ(kind_of(s / "shared/nowhere"), '-') << c.what << ": nothing is created";
        } else {
            EXPECT_EQ(out.path, expected) << c.what;
            EXPECT_EQ(write_output(s / "shared/out", "new"), 0) << c.what;
            EXPECT_EQ(read_text(s / "victim"), "new") << c.what;
        }
        EXPECT_NE(kind_of(s / "shared/out"), 'f') << c.what << ": the link stays a link";
    }
}

TEST(Output, AFileOpenOnlyThroughProcHasNoNameToReplace)
{
    Scratch s;
    const int fd = open(write_text(s / "gone", "old").c_str(), O_RDWR);
    ASSERT_EQ(unlink((s / "gone").c_str()), 0);
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    Output_Name out;
    std::string reason;
    EXPECT_EQ(resolve_output(name.c_str(), out, &reason), ELOOP);
    EXPECT_EQ(reason, "leads to a file that has no name of its own to replace (" + s.dir + "/gone (deleted))");
    close(fd);
}

TEST(Output, DevicesAndPipesAreOpenedAsTheyAre)
{
    Scratch s;
    ASSERT_EQ(symlink("/dev/null", (s / "null").c_str()), 0);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    for (const std::string& name : {std::string("/dev/null"), s / "null", "/proc/self/fd/" + std::to_string(pipe_fds[1])}) {
        Output_Name out;
        ASSERT_EQ(resolve_output(name.c_str(), out, nullptr), 0) << name;
        EXPECT_EQ(out.kind, Output_Kind::other) << name;
        int fd = -1;
        ASSERT_EQ(open_output(out, O_WRONLY, fd), 0) << name;
        EXPECT_EQ(write(fd, "x", 1), 1) << name;
        close(fd);
    }
    char got = 0;
    EXPECT_EQ(read(pipe_fds[0], &got, 1), 1);
    EXPECT_EQ(got, 'x') << "written into the pipe";
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    EXPECT_EQ(kind_of("/dev/null"), 'c');
    EXPECT_EQ(kind_of(s / "null"), 'l');
}

TEST(Output, ReplacingAFileNeedsTheWritePermissionThatTruncatingItWould)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as another user";
    Scratch s;
    ASSERT_EQ(chmod(s.dir.c_str(), 0777), 0);
    write_text(s / "ro.iso", "old", 0444);
    const pid_t child = fork();
    if (child == 0) {
        // The folder is open to everyone; the file is not.
        if (setegid(65534) != 0 || seteuid(65534) != 0)
            _exit(2);
        _exit(write_output(s / "ro.iso", "new") == EACCES ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the open must fail with EACCES";
    EXPECT_EQ(read_text(s / "ro.iso"), "old");
}

TEST(Output, TheSourceIsFoundBehindEveryNameOfItAndNoOtherFile)
{
    Scratch s;
    const std::string src = write_text(s / "src.iso", "source");
    const int fd = open(src.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(link(src.c_str(), (s / "hard.iso").c_str()), 0);
    ASSERT_EQ(symlink("src.iso", (s / "soft.iso").c_str()), 0);
    // A copy with the same bytes and times is another file.
    std::filesystem::copy_file(src, s / "copy.iso");
    struct stat st;
    ASSERT_EQ(stat(src.c_str(), &st), 0);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, (s / "copy.iso").c_str(), times, 0), 0);
    write_text(s / "other.iso", "other");
    const std::string fd_name = std::to_string(fd);
    const struct {
        std::string name;
        bool same;
    } cases[] = {
        {src, true},
        {s.dir + "/./src.iso", true},
        {s / "hard.iso", true},
        {s / "soft.iso", true},
        {"/proc/self/fd/" + fd_name, true},
        {"/dev/fd/" + fd_name, true},
        {s / "copy.iso", false},
        {s / "other.iso", false},
        {s / "absent.iso", false},
    };
    for (const auto& c : cases) {
        Output_Name out;
        ASSERT_EQ(resolve_output(c.name.c_str(), out, nullptr), 0) << c.name;
        EXPECT_EQ(output_is_source(out, fd, src.c_str()), c.same) << c.name;
        // A source that could not be opened is compared by its name.
        if (c.name.rfind("/proc", 0) != 0 && c.name.rfind("/dev", 0) != 0) {
            EXPECT_EQ(output_is_source(out, -1, src.c_str()), c.same) << c.name << ", by name";
        }
    }
    close(fd);
}

TEST(Output, ANameThatAnotherRunRenamesANewFileOverIsStillAPlainFile)
{
    // Two runs onto one name: each renames its finished image over the name while the other
    // may be looking at it. The name is a plain file all along, never "a file with no name".
    Scratch s;
    const std::string name = s / "new.iso", next = s / "next.iso";
    write_text(name, "first");
    std::atomic<bool> stop{false};
    std::thread renamer([&] {
        while (!stop) {
            write_text(next, "again");
            rename(next.c_str(), name.c_str());
        }
    });
    int refused = 0;
    std::string last;
    for (int i = 0; i < 20000; ++i) {
        Output_Name out;
        std::string reason;
        if (resolve_output(name.c_str(), out, &reason) != 0 || out.kind != Output_Kind::regular) {
            ++refused;
            last = reason;
        }
    }
    stop = true;
    renamer.join();
    EXPECT_EQ(refused, 0) << last;
}
