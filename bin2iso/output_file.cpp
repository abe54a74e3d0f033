#include "output_file.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio/io.h"
#include "fileio/paths.h"
#include "fileio/replace_rights.h"

bool output_is_free(const std::string& input, const std::vector<std::string>& files, const char* output,
                    std::string* err)
{
    // The output is named only where the user wrote it otherwise than the file it is.
    auto the_output = [&](const std::string& file) {
        return file == output ? std::string("the output") : "the output " + std::string(output);
    };
    if (same_file(input.c_str(), output)) {
        *err = the_output(input) + " is the input image " + input + " itself; name another file for the output";
        return false;
    }
    for (const std::string& f : files)
        if (same_file(f.c_str(), output)) {
            *err = the_output(f) + " is the file " + f + " that " + input + " names; name another file for the output";
            return false;
        }
    return true;
}

bool open_output(const char* output, Output& o, std::string* err)
{
    struct stat st;
    if (stat(output, &st) == 0 && S_ISDIR(st.st_mode)) {
        *err = std::string(output) + " is a folder; name a file for the output";
        return false;
    }
    if (stat(output, &st) == 0 && !S_ISREG(st.st_mode)) {
        o.direct = true;
        o.fd = open(output, O_WRONLY | O_CLOEXEC);
        if (o.fd < 0) {
            *err = std::string("cannot create ") + output + ": " + io_reason(last_error());
            return false;
        }
        return true;
    }
    // A file that the user could not replace is refused now, not after the conversion.
    Output_Name name;
    std::string why;
    if (resolve_output(output, name, nullptr) == 0 && may_replace(name, &why) != 0) {
        *err = std::string(output) + " " + why;
        return false;
    }
    const int rc = pending_create(output, o.pending);
    if (rc != 0) {
        *err = std::string("cannot create ") + output + ": " + io_reason(rc);
        return false;
    }
    o.fd = o.pending.fd;
    return true;
}

namespace {

// Gives the temporary file the target's name without syncing it, failing where the name is
// taken: the image is read soon and deleted (the front-end's intermediate image), so its
// trip to the disk is left to the kernel, or never made. Gives 0 or an errno value.
int commit_unsynced(Pending_File& p)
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

}  // namespace

bool commit_output(const char* output, Output& o, std::string* err)
{
    const int rc = o.direct     ? (close(o.fd) == 0 ? 0 : last_error())
                   : o.unsynced ? commit_unsynced(o.pending)
                                : pending_commit(o.pending);
    o.fd = -1;
    if (rc != 0) {
        *err = std::string("could not write ") + output + ": " + io_reason(rc);
        return false;
    }
    return true;
}

void drop_output(Output& o)
{
    if (o.direct && o.fd >= 0)
        close(o.fd);
    else if (!o.direct)
        pending_discard(o.pending);
    o.fd = -1;
}
