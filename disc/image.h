#pragma once
// An image file opened once, as every layer above fileio/ holds it: its name for messages, its
// descriptor and its length; and the reads, writes and syncs made on it. This is the one place
// above fileio/ where a failed file call becomes a reason: every function here gives false with
// a one-line reason in err, naming the image.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fileio/stamp.h"

// An open image file; nothing here moves its file position.
struct Image_File {
    std::string name;     // the name it was opened by
    int fd = -1;          // -1 when not open
    uint64_t length = 0;  // bytes, as measured when it was opened (or measured again)
    File_Stamp stamp{};   // length and times when it was opened for reading, to tell a change
};

// How an image is opened: for reading ("rb"), for reading and writing ("r+b"), or created or
// emptied for reading and writing ("w+b").
enum class Open_Mode { Read, Update, Create };

// Opens the file called name in the mode and measures its length (0 for one created).
bool open_image(const char* name, Open_Mode mode, Image_File* image, std::string* err);

// Closes the image if it is open; a close that reports a failed write gives false.
bool close_image(Image_File* image, std::string* err);

// Whether the image opened for reading still has the length and times it had then; false
// with the reason ("NAME changed while it was read", or why it could not be looked at).
bool image_unchanged(const Image_File& image, std::string* err);

// Measures the image's length again, after it was written.
bool measure_image(Image_File* image, std::string* err);

// Whether the image is a regular file (not a device or a pipe).
bool is_regular_file(const Image_File& image);

// Reads n bytes at byte off of the image, for the map: the reason names what was being read
// (what) and its sector, also when it lies past the image's length.
bool read_image(const Image_File& image, uint64_t off, void* buffer, size_t n, const char* what, std::string* err);

// Reads exactly n bytes at byte off ("could not read NAME: ...").
bool read_bytes(const Image_File& image, uint64_t off, void* buffer, size_t n, std::string* err);

// Writes exactly n bytes at byte off ("could not write NAME: ...").
bool write_bytes(const Image_File& image, uint64_t off, const void* buffer, size_t n, std::string* err);

// Flushes what was written to the disk: the data only (fdatasync) or with the file's metadata.
bool sync_image(const Image_File& image, bool data_only, std::string* err);

// The reason of a failed write to the image for an errno value or IO_SHORT of fileio/.
std::string write_failure(const Image_File& image, int code);

// The reason of a failed read of the image for an errno value or IO_SHORT of fileio/.
std::string read_failure(const Image_File& image, int code);
