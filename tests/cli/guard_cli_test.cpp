// Nothing outside the output is touched: links and other names at the output, other names of
// the source, links that must not be followed, things planted under the hidden temporary
// names, and a source that changes while a run reads it.

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/disc.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/text_files.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// A disc with SYSTEM.CNF at 24, files at 40 and 12100 (2 MB); sparse, as images often are.
void sample(const std::string& path)
{
    disc(path, {system_cnf(24), {"A.BIN;1", 40, 3000, 1}, {"LATE.BIN;1", 12100, 2 << 20, 2}});
}

// The arguments of a run of command ("a", "n" or "g") from src to out.
std::vector<std::string> command_args(const std::string& command, const std::string& src, const std::string& out)
{
    if (command == "a")
        return {"a", src, out};
    if (command == "n")
        return {"n", src, out, "40"};
    return {"g", out, "5000"};
}

// What a run of command writes, as a run onto a new name writes it.
std::vector<uint8_t> reference(const Scratch& s, const std::string& command)
{
    const std::string ref = s / ("reference-" + command);
    EXPECT_EQ(run_vintrel(command_args(command, s / "src.iso", ref)).status, 0) << command;
    std::vector<uint8_t> bytes = read_file(ref);
    fs::remove(ref);
    return bytes;
}

// The line of a new image name that is the source.
std::string same_file_line(const std::string& out, const std::string& src)
{
    return "Error: " + out + " is the source image " + src + " itself; name another file for the new image\n";
}

// A mount that is taken away when the test ends (before its scratch folder is removed).
struct Mounted {
    std::string at;  // empty when nothing is mounted
    ~Mounted()
    {
        if (!at.empty())
            umount2(at.c_str(), MNT_DETACH);
    }
};

// Runs a and n from src to out (through the shell command `shell`, "exec" and the command
// line appended, when not empty) and expects both refused as the source itself, src unchanged.
void expect_refused_as_source(const std::string& src, const std::string& out, const std::string& what,
                              const std::string& shell = "")
{
    const std::vector<uint8_t> before = read_file(src);
    for (const std::string command : {"a", "n"}) {
        std::string line = shell + " exec '" + vintrel_path() + "'";
        for (const std::string& a : command_args(command, src, out))
            line += " '" + a + "'";
        Run_Result r = shell.empty() ? run_vintrel(command_args(command, src, out))
                                     : run_program({"/bin/sh", "-c", line});
        EXPECT_EQ(r.out, same_file_line(out, src)) << what << ", " << command;
        EXPECT_EQ(r.status, 1) << what << ", " << command;
        EXPECT_TRUE(read_file(src) == before) << what << ", " << command << ": the source must not change";
    }
}

}  // namespace

TEST(GuardCli, NoNameButTheOutputLosesData)
{
    // The old file at the output: 0600, of another user (as root), with a second name.
    const bool root = geteuid() == 0;
    const Mode_Owner kept_mode = root ? Mode_Owner{0600, 4321, 4322} : Mode_Owner{0600, geteuid(), getegid()};
    const struct {
        const char* what;
        std::string old_file;  // where the old file lies
        std::string keep;      // its other name
        bool link;             // out.iso is a symbolic link to it
    } layouts[] = {
        {"a hard link", "out.iso", "keep.iso", false},
        {"an own symbolic link", "t/real.iso", "t/keep.iso", true},
    };
    for (const std::string command : {"a", "n", "g"}) {
        for (const auto& l : layouts) {
            const std::string what = command + " onto " + l.what;
            Scratch s;
            sample(s / "src.iso");
            const std::vector<uint8_t> expected = reference(s, command);
            fs::create_directory(s / "t");
            write_text(s / l.old_file, "old", 0600);
            if (root) {
                ASSERT_EQ(chown((s / l.old_file).c_str(), 4321, 4322), 0);
            }
            ASSERT_EQ(link((s / l.old_file).c_str(), (s / l.keep).c_str()), 0);
            if (l.link) {
                ASSERT_EQ(symlink("t/real.iso", (s / "out.iso").c_str()), 0);
            }
            Run_Result r = run_vintrel(command_args(command, s / "src.iso", s / "out.iso"));
            EXPECT_EQ(r.status, 0) << what << "\n" << r.out;
            EXPECT_TRUE(read_file(s / l.old_file) == expected) << what << ": the output is written whole";
            EXPECT_EQ(read_text(s / l.keep), "old") << what << ": another name of the old file lost its data";
            EXPECT_EQ(mode_owner(s / l.old_file), kept_mode) << what << ": mode and owner carry over";
            EXPECT_EQ(kind_of(s / "out.iso"), l.link ? 'l' : 'f') << what;
        }
    }
}

TEST(GuardCli, NamesOfTheSourceThroughItsOpenDescriptorAreRefused)
{
    Scratch s;
    sample(s / "src.iso");
    // With descriptors 3 to 9 closed, vintrel's first open file, the source, is its 3; a
    // descriptor that the shell opens on the source is another name for it.
    const std::string closed = "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-;";
    const std::string opened = "exec 9<'" + (s / "src.iso") + "';";
    for (const std::string name : {"/proc/self/fd/3", "/dev/fd/3"})
        expect_refused_as_source(s / "src.iso", name, name + ", vintrel's own", closed);
    for (const std::string name : {"/proc/self/fd/9", "/dev/fd/9", "/dev/stdin"})
        expect_refused_as_source(s / "src.iso", name, name + ", opened by the shell",
                                 closed + opened + " exec 0<&9;");
}

TEST(GuardCli, NamesOfTheSourceThroughMountsAreRefused)
{
    Scratch s;
    for (const char* folder : {"a", "b", "lower", "upper", "work", "merged"})
        fs::create_directory(s / folder);
    sample(s / "a/src.iso");
    sample(s / "lower/src.iso");
    Mounted bind, overlay;
    if (mount((s / "a").c_str(), (s / "b").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a bind mount is not permitted here";
    bind.at = s / "b";
    const std::string layers = "lowerdir=" + (s / "lower") + ",upperdir=" + (s / "upper") + ",workdir=" + (s / "work");
    if (mount("overlay", (s / "merged").c_str(), "overlay", 0, layers.c_str()) != 0)
        GTEST_SKIP() << "an overlay cannot be mounted here";
    overlay.at = s / "merged";
    expect_refused_as_source(s / "a/src.iso", s / "b/src.iso", "a bind mount");
    expect_refused_as_source(s / "lower/src.iso", s / "merged/src.iso", "the overlay over the source");
    expect_refused_as_source(s / "merged/src.iso", s / "lower/src.iso", "the layer under the source");
}

TEST(GuardCli, LinksThatMustNotBeFollowedAreRefused)
{
    const struct {
        const char* what;
        bool needs_root;    // to leave a link as another user
        const char* line;   // {dir} for the scratch folder
    } cases[] = {
        {"a link that leads nowhere", false, "Error: {dir}/shared/out.iso is a symbolic link to {dir}/victim, which does not exist\n"},
        {"a link another user left in a shared folder", true,
         "Error: {dir}/shared/out.iso is a symbolic link that another user left in the shared folder {dir}/shared; it "
         "is not followed\n"},
    };
    for (const auto& c : cases) {
        if (c.needs_root && geteuid() != 0)
            continue;
        for (const std::string command : {"a", "n", "g"}) {
            const std::string what = command + ", " + c.what;
            Scratch s;
            sample(s / "src.iso");
            fs::create_directory(s / "shared");
            ASSERT_EQ(chmod((s / "shared").c_str(), 01777), 0);
            ASSERT_EQ(symlink((s / "victim").c_str(), (s / "shared/out.iso").c_str()), 0);
            if (c.needs_root) {
                write_text(s / "victim", "victim");
                ASSERT_EQ(lchown((s / "shared/out.iso").c_str(), 4321, 4321), 0);
            }
            std::string line = c.line;
            for (size_t at; (at = line.find("{dir}")) != std::string::npos;)
                line.replace(at, 5, s.dir);
            const std::string out = s / "shared/out.iso";
            const std::string messages =
                command == "g" ? "\nGenerating dummy file " + out + "\nSize : 5000 bytes\nPlease Wait...\n" : "";
            Run_Result r = run_vintrel(command_args(command, s / "src.iso", out));
            EXPECT_EQ(r.out, messages + line) << what;
            EXPECT_EQ(r.status, 1) << what;
            EXPECT_EQ(read_text(s / "victim"), c.needs_root ? "victim" : "") << what;
            EXPECT_EQ(kind_of(s / "victim"), c.needs_root ? 'f' : '-') << what;
            EXPECT_EQ(kind_of(out), 'l') << what;
        }
    }
}

TEST(GuardCli, NothingPlantedUnderTheHiddenNamesStopsOrMisleadsARun)
{
    for (const std::string command : {"a", "n", "g"}) {
        Scratch s;
        sample(s / "src.iso");
        const std::vector<uint8_t> expected = reference(s, command);
        // An output that exists, so that emptying it goes through a temporary file too.
        write_text(s / "out.iso", "old");
        write_text(s / "victim", "victim");
        const std::string hidden = s / ".out.iso.partial-";
        ASSERT_EQ(mkfifo((hidden + "fifo").c_str(), 0600), 0);
        ASSERT_EQ(symlink((s / "victim").c_str(), (hidden + "link").c_str()), 0);
        fs::create_directory(hidden + "dir");
        // Without O_TMPFILE every temporary file has a hidden name; a run that blocks is
        // killed after five minutes instead of holding up the suite.
        std::vector<std::string> argv = {"/usr/bin/timeout", "-s", "KILL", "300", "/usr/bin/env",
                                         "VINTREL_NO_TMPFILE=1", hooked_vintrel_path()};
        for (const std::string& a : command_args(command, s / "src.iso", s / "out.iso"))
            argv.push_back(a);
        Run_Result r = run_program(argv);
        EXPECT_EQ(r.status, 0) << command << ": 137 is a run that blocked\n" << r.out;
        EXPECT_TRUE(read_file(s / "out.iso") == expected) << command;
        EXPECT_EQ(kind_of(hidden + "fifo"), 'p') << command;
        EXPECT_EQ(kind_of(hidden + "link"), 'l') << command;
        EXPECT_EQ(kind_of(hidden + "dir"), 'd') << command;
        EXPECT_EQ(read_text(s / "victim"), "victim") << command;
    }
}

TEST(GuardCli, ASourceThatChangesDuringTheRunFailsIt)
{
    const struct {
        const char* what;
        void (*change)(const std::string& src);
    } changes[] = {
        {"cut short in the middle of its last file",
         [](const std::string& src) { ASSERT_EQ(truncate(src.c_str(), 12100 * 2048 + (1 << 20)), 0); }},
        {"one byte of its first file written over",
         [](const std::string& src) {
             const int fd = open(src.c_str(), O_WRONLY);
             ASSERT_EQ(pwrite(fd, "x", 1, 40 * 2048), 1);
             close(fd);
         }},
        {"made longer", [](const std::string& src) { ASSERT_EQ(truncate(src.c_str(), 13000 * 2048), 0); }},
    };
    for (const auto& c : changes) {
        for (const std::string command : {"a", "n"}) {
            const std::string what = command + ", " + c.what;
            Scratch s;
            const std::string src = s / "src.iso", out = s / "out.iso";
            sample(src);
            std::vector<std::string> argv = {hooked_vintrel_path()};
            for (const std::string& a : command_args(command, src, out))
                argv.push_back(a);
            // Stopped once the sectors before the hole are copied.
            Started run = start_program(argv, s / "output.txt", {"VINTREL_HOOK=head:stop"});
            ASSERT_TRUE(wait_until_stopped(run)) << what;
            // File times of some file systems move only with the kernel's tick.
            usleep(20000);
            c.change(src);
            kill(run.pid, SIGCONT);
            Run_Result r = wait_for(run);
            const std::string line = "Error: " + src + " changed while it was read; " + out + " was not written\n";
            EXPECT_EQ(r.status, 1) << what << "\n" << r.out;
            ASSERT_GE(r.out.size(), line.size()) << what;
            EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line) << what << "\n" << r.out;
            EXPECT_EQ(r.out.find("All tasks complete."), std::string::npos) << what;
            EXPECT_EQ(file_length(out), 0u) << what;
            size_t names = 0;
            for (const auto& e : fs::directory_iterator(s.dir))
                names += e.path().filename() != "output.txt";
            EXPECT_EQ(names, 2u) << what << ": the source and the empty output, nothing else";
        }
    }
}

TEST(GuardCli, AnOutputLinkRepointedDuringTheRunIsNotFollowedToItsNewTarget)
{
    for (const std::string command : {"a", "n"}) {
        Scratch s;
        const std::string src = s / "src.iso", out = s / "out.iso";
        sample(src);
        const std::vector<uint8_t> source = read_file(src);
        write_text(s / "old.iso", "old", 0644);
        ASSERT_EQ(symlink("old.iso", out.c_str()), 0);
        std::vector<std::string> argv = {hooked_vintrel_path()};
        for (const std::string& a : command_args(command, src, out))
            argv.push_back(a);
        // Stopped once the output's name is checked and emptied, before the image is begun.
        Started run = start_program(argv, s / "output.txt", {"VINTREL_HOOK=opened:stop"});
        ASSERT_TRUE(wait_until_stopped(run)) << command;
        ASSERT_EQ(unlink(out.c_str()), 0);
        ASSERT_EQ(symlink("src.iso", out.c_str()), 0);
        kill(run.pid, SIGCONT);
        Run_Result r = wait_for(run);
        EXPECT_EQ(r.status, 1) << command << "\n" << r.out;
        EXPECT_NE(r.out.find("Error: " + out + " is the source image " + src +
                             " itself; name another file for the new image\n"),
                  std::string::npos)
            << command << "\n" << r.out;
        EXPECT_EQ(r.out.find("All tasks complete."), std::string::npos) << command;
        EXPECT_TRUE(read_file(src) == source) << command << ": the source is never written";
        EXPECT_EQ(kind_of(out), 'l') << command;
    }
}

TEST(GuardCli, AFileTheUserCouldNotWriteOrReplaceIsRefusedBeforeTheRun)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make files of another user and run as nobody";
    Scratch s;
    ASSERT_EQ(chmod(s.dir.c_str(), 0755), 0);
    sample(s / "src.iso");
    ASSERT_EQ(chmod((s / "src.iso").c_str(), 0644), 0);
    fs::create_directory(s / "open");
    ASSERT_EQ(chmod((s / "open").c_str(), 0777), 0);
    fs::create_directory(s / "shared");
    ASSERT_EQ(chmod((s / "shared").c_str(), 01777), 0);
    // Root's files: one nobody may not write, one it may write but, in a sticky folder, not replace.
    const struct {
        std::string out;
        mode_t mode;
        std::string reason;
    } cases[] = {
        {s / "open/root.iso", 0644, "cannot be written by you: Permission denied"},
        {s / "shared/root.iso", 0666,
         "belongs to another user in the shared folder " + (s / "shared") + ", where only its owner or the folder's may "
         "replace it"},
    };
    for (const auto& c : cases)
        for (const std::string command : {"a", "n", "g"}) {
            write_text(c.out, "root's", c.mode);
            ASSERT_EQ(chmod(c.out.c_str(), c.mode), 0);
            std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", VINTREL_BINARY};
            for (const std::string& a : command_args(command, s / "src.iso", c.out))
                argv.push_back(a);
            const Run_Result r = run_program(argv);
            const std::string messages =
                command == "g" ? "\nGenerating dummy file " + c.out + "\nSize : 5000 bytes\nPlease Wait...\n" : "";
            EXPECT_EQ(r.out, messages + "Error: " + c.out + " " + c.reason + "\n") << command << " " << c.out;
            EXPECT_EQ(r.status, 1) << command;
            EXPECT_EQ(read_text(c.out), "root's") << command;
            const fs::path folder = fs::path(c.out).parent_path();
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << "nothing left beside " << c.out;
        }
}
