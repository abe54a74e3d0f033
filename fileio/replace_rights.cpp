#include "fileio/replace_rights.h"

#include <fcntl.h>
#include <unistd.h>

#include "fileio/io.h"
#include "fileio/paths.h"

int may_replace(const Output_Name& out, std::string* err)
{
    if (out.kind != Output_Kind::regular)
        return 0;
    // The effective user, as the rename and the open are checked.
    if (faccessat(AT_FDCWD, out.path.c_str(), W_OK, AT_EACCESS) != 0) {
        const int code = last_error();
        if (err != nullptr)
            *err = std::string("cannot be written by you: ") + io_reason(code);
        return code;
    }
    const std::string folder = folder_of(out.path);
    struct stat f;
    const uid_t me = geteuid();
    // As rename(2) has it (EPERM): in a sticky folder only the file's owner, the
    // folder's owner or a privileged process may remove or replace an entry.
    if (stat(folder.c_str(), &f) == 0 && (f.st_mode & S_ISVTX) != 0 && me != 0 && me != out.st.st_uid &&
        me != f.st_uid) {
        if (err != nullptr)
            *err = "belongs to another user in the shared folder " + folder +
                   ", where only its owner or the folder's may replace it";
        return EPERM;
    }
    return 0;
}
