#include "description_text.h"

#include <fcntl.h>
#include <unistd.h>

#include "fileio/io.h"

namespace {

// The largest description read: far more than 99 tracks with every command or key need.
constexpr int64_t MAX_DESCRIPTION_BYTES = 1 << 20;

}  // namespace

bool read_description_text(const std::string& path, const char* what, std::string& text, std::string* err)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *err = "cannot open " + path + ": " + io_reason(last_error());
        return false;
    }
    const int64_t size = file_size(fd);
    if (size > MAX_DESCRIPTION_BYTES) {
        close(fd);
        *err = path + " is too large for " + what + " (" + std::to_string(size) + " bytes)";
        return false;
    }
    text.assign(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    const int rc = size < 0 ? last_error() : read_full_at(fd, 0, text.data(), text.size());
    close(fd);
    if (rc != 0) {
        *err = "could not read " + path + ": " + io_reason(rc);
        return false;
    }
    if (text.find('\0') != std::string::npos) {
        *err = path + " is not " + what + ": it holds binary data";
        return false;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);  // a UTF-8 byte order mark
    return true;
}
