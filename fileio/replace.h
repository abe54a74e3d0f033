#pragma once
// Writing a file whole or not at all: the contents go into a temporary file in the target's
// folder (unnamed where the file system offers O_TMPFILE, otherwise a hidden name beside the
// target), which becomes the target with one atomic rename once it is complete and on disk.
// A target that is a symbolic link is followed as cp follows it (see resolve_output): the
// file it leads to is replaced and the link stays a link. Hidden names end in 64 random bits,
// so that nobody can plant a file, a link or a pipe under the name a run will take.

#include <string>

// A file being written in place of another.
struct Pending_File {
    int fd = -1;              // the temporary file, open for reading and writing
    int folder_fd = -1;       // the target's folder
    std::string target;       // the target's name inside its folder
    std::string hidden;       // the temporary file's hidden name, empty while it has none
};

// Hidden temporary names start with this, then the target's name.
constexpr const char* PENDING_PREFIX = ".";
constexpr const char* PENDING_INFIX = ".partial-";

// Creates the temporary file for path. Hidden temporary files of earlier runs onto path that
// are no longer in use (their run ended without removing them) are removed first; only
// regular files of this process's user are opened for that, never anything that could block.
// Gives 0 or an errno value (among them those of resolve_output for a refused link); with
// resolved, what path led to as it was followed (see resolve_output).
struct Output_Name;
int pending_create(const std::string& path, Pending_File& pending, Output_Name* resolved = nullptr);

// Removes the hidden temporary files of earlier runs onto path that are no longer in use, as
// pending_create does first: before the free space is measured, they count as taken.
void pending_remove_stale(const std::string& path);

// Makes the temporary file the target: syncs it, gives it the mode of the regular file it
// replaces (and its owner, when run as root), gives it the target's name with one rename,
// and syncs the folder. Gives 0 or an errno value; on failure the file stays pending.
int pending_commit(Pending_File& pending);

// Gives the temporary file the target's name without syncing it, failing (EEXIST) where the
// name is taken: for a file that is read soon and deleted, whose trip to the disk is left to
// the kernel, or never made. Gives 0 or an errno value; on failure the file stays pending.
int pending_commit_new(Pending_File& pending);

// Removes the temporary file and closes what is open. Safe to call more than once.
void pending_discard(Pending_File& pending);

// Defined only by test executables: when it gives true, temporary files are made as where
// the file system has no O_TMPFILE, under hidden names.
extern "C" bool vintrel_tmpfile_off() __attribute__((weak));
