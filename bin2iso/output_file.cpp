#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio/io.h"
#include "fileio/output.h"
#include "fileio/replace_rights.h"

bool output_is_free(const std::string& input, const std::vector<std::string>& files, int in, const char* output,
                    Output_Name* out, std::string* err)
{
    std::string reason;
    // A file that the user could not replace is refused now, not after the conversion.
    if (resolve_output(output, *out, &reason) != 0 || may_replace(*out, &reason) != 0) {
        *err = std::string(output) + " " + reason;
        return false;
    }
    // The output is named only where the user wrote it otherwise than the file it is.
    auto the_output = [&](const std::string& file) {
        return file == output ? std::string("the output") : "the output " + std::string(output);
    };
    if (output_is_source(*out, -1, input.c_str())) {
        *err = the_output(input) + " is the input image " + input + " itself; name another file for the output";
        return false;
    }
    for (const std::string& f : files)
        if (output_is_source(*out, -1, f.c_str())) {
            *err = the_output(f) + " is the file " + f + " that " + input + " names; name another file for the output";
            return false;
        }
    // The input track's file is compared as it is open, whatever became of its name.
    if (output_is_source(*out, in, nullptr)) {
        *err = the_output(input) + " is the data track's file that " + input + " names; name another file for the output";
        return false;
    }
    return true;
}

bool open_output(const char* output, Output_Name& out, int in, Output& o, std::string* err)
{
    if (out.kind == Output_Kind::other && S_ISDIR(out.st.st_mode)) {
        *err = std::string(output) + " is a folder; name a file for the output";
        return false;
    }
    if (out.kind == Output_Kind::other) {
        o.direct = true;
        o.fd = open(out.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (o.fd < 0) {
            *err = std::string("cannot create ") + output + ": " + io_reason(last_error());
            return false;
        }
        return true;
    }
    Output_Name now;
    const int rc = pending_create(output, o.pending, &now);
    if (rc != 0) {
        *err = std::string("cannot create ") + output + ": " + io_reason(rc);
        pending_discard(o.pending);
        return false;
    }
    // The commit replaces what the name leads to now: that must not be the input.
    if (output_is_source(now, in, nullptr)) {
        *err = std::string("the output ") + output + " leads to the input track's file by now; name another file for the output";
        pending_discard(o.pending);
        return false;
    }
    o.fd = o.pending.fd;
    return true;
}

bool commit_output(const char* output, Output& o, std::string* err)
{
    const int rc = o.direct     ? (close(o.fd) == 0 ? 0 : last_error())
                   : o.unsynced ? pending_commit_new(o.pending)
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
