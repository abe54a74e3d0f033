#include "disc/image.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio/io.h"
#include "disc/geometry.h"

bool open_image(const char* name, Open_Mode mode, Image_File* image, std::string* err)
{
    const int flags = mode == Open_Mode::Read     ? O_RDONLY
                      : mode == Open_Mode::Update ? O_RDWR
                                                  : O_RDWR | O_CREAT | O_TRUNC;
    *image = Image_File{name, open(name, flags | O_CLOEXEC, 0666), 0};
    if (image->fd < 0) {
        *err = std::string("could not open ") + name + ": " + io_reason(last_error());
        return false;
    }
    // A file created is empty; measuring a pipe given as one would fail.
    if (mode == Open_Mode::Create)
        return true;
    if (mode == Open_Mode::Read) {
        const int rc = stamp_file(image->fd, image->stamp);
        if (rc != 0) {
            *err = read_failure(*image, rc);
            return false;
        }
    }
    return measure_image(image, err);
}

bool image_unchanged(const Image_File& image, std::string* err)
{
    const int rc = check_stamp(image.fd, image.stamp);
    if (rc == IO_CHANGED)
        *err = image.name + " changed while it was read";
    else if (rc != 0)
        *err = read_failure(image, rc);
    return rc == 0;
}

bool close_image(Image_File* image, std::string* err)
{
    if (image->fd < 0)
        return true;
    const bool ok = close(image->fd) == 0;
    image->fd = -1;
    if (!ok)
        *err = write_failure(*image, last_error());
    return ok;
}

bool measure_image(Image_File* image, std::string* err)
{
    const int64_t length = file_size(image->fd);
    if (length < 0) {
        *err = read_failure(*image, last_error());
        return false;
    }
    image->length = static_cast<uint64_t>(length);
    return true;
}

bool is_regular_file(const Image_File& image)
{
    struct stat st;
    return fstat(image.fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool read_image(const Image_File& image, uint64_t off, void* buffer, size_t n, const char* what, std::string* err)
{
    const std::string where = std::string(what) + " at sector " + std::to_string(off / SECTOR_BYTES);
    if (off > image.length || n > image.length - off) {
        *err = where + " runs past the end of the image";
        return false;
    }
    const int rc = read_full_at(image.fd, off, buffer, n);
    if (rc != 0)
        *err = "could not read " + where + ": " + io_reason(rc);
    return rc == 0;
}

bool read_bytes(const Image_File& image, uint64_t off, void* buffer, size_t n, std::string* err)
{
    const int rc = read_full_at(image.fd, off, buffer, n);
    if (rc != 0)
        *err = read_failure(image, rc);
    return rc == 0;
}

bool write_bytes(const Image_File& image, uint64_t off, const void* buffer, size_t n, std::string* err)
{
    const int rc = write_full_at(image.fd, off, buffer, n);
    if (rc != 0)
        *err = write_failure(image, rc);
    return rc == 0;
}

bool sync_image(const Image_File& image, bool data_only, std::string* err)
{
    if ((data_only ? fdatasync(image.fd) : fsync(image.fd)) == 0)
        return true;
    *err = write_failure(image, last_error());
    return false;
}

namespace {

// The reason of a failed read or write (doing: "read", "write"): the image's fault, or the
// process's when the kernel found no memory for the call.
std::string failure(const Image_File& image, const char* doing, int code)
{
    if (code == ENOMEM)
        return std::string("out of memory to ") + doing + " " + image.name +
               " (the address space may be limited: ulimit -v)";
    return std::string("could not ") + doing + " " + image.name + ": " + io_reason(code);
}

}  // namespace

std::string write_failure(const Image_File& image, int code)
{
    return failure(image, "write", code);
}

std::string read_failure(const Image_File& image, int code)
{
    return failure(image, "read", code);
}
