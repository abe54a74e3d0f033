#pragma once
// Directory records (ECMA-119 9.1): reading one from the bytes of a directory, and what its
// fields say.

#include <cstddef>
#include <cstdint>
#include <string>

// Byte offsets inside a directory record (ECMA-119 9.1).
constexpr uint32_t RECORD_LENGTH = 0;
constexpr uint32_t RECORD_ATTRIBUTES = 1;
constexpr uint32_t RECORD_LBA = 2;
constexpr uint32_t RECORD_SIZE = 10;
constexpr uint32_t RECORD_FLAGS = 25;
constexpr uint32_t RECORD_NAME_LENGTH = 32;
constexpr uint32_t RECORD_FIXED_BYTES = 33;

// File flag bits (ECMA-119 9.1.6).
constexpr uint8_t FLAG_DIRECTORY = 0x02;
constexpr uint8_t FLAG_ASSOCIATED = 0x04;
constexpr uint8_t FLAG_MULTI_EXTENT = 0x80;

// The 33-byte fixed part of a directory record, exactly as stored.
struct ISO_Directory_Record {
    uint8_t Length;             // whole record length in bytes
    uint8_t ExtAttrLength;      // extended attribute record length
    uint8_t LBA[8];             // location of extent, both-byte order
    uint8_t Size[8];            // data length, both-byte order
    uint8_t Date[7];            // recording date and time
    uint8_t Flags;              // file flags
    uint8_t FileUnitSize;       // interleaved file unit size
    uint8_t InterleaveGap;      // interleave gap size
    uint8_t VolumeSequence[4];  // volume sequence number, both-byte order
    uint8_t NameLength;         // length of the file identifier
};
static_assert(sizeof(ISO_Directory_Record) == RECORD_FIXED_BYTES);

// Extent of a record: the little-endian half of its location field.
uint32_t record_lba(const ISO_Directory_Record& record);

// Data length of a record: the little-endian half of its length field.
uint32_t record_size(const ISO_Directory_Record& record);

// True when the record's directory flag is set.
bool record_is_directory(const ISO_Directory_Record& record);

// True when the record is an associated file (a resource fork), never a file of its own name.
bool record_is_associated(const ISO_Directory_Record& record);

// True when identifier names the file name: exactly its letters, case and all, followed (with
// versioned) by nothing or by ';' and a version number of 1 to 5 digits (ECMA-119 7.5.1).
bool identifier_names(const std::string& identifier, const char* name, bool versioned);

// True for the self and parent entries (identifier of the single byte 0 or 1).
bool record_is_self_or_parent(const ISO_Directory_Record& record, const std::string& name);

// Reads the record at the start of bytes (available bytes of directory data from there on)
// into record and its identifier into name, every byte of it (a Joliet identifier holds zero
// bytes), or empty for the self and parent entries. Gives false when the record is damaged:
// shorter than its fixed part and one identifier byte, an identifier of no bytes or running
// past the record, or a record running past the bytes available.
bool read_directory_record(const uint8_t* bytes, size_t available, ISO_Directory_Record& record,
                           std::string& name);

// Offset of the record's system use area from its first byte (ECMA-119 9.1.13).
uint32_t system_use_offset(const ISO_Directory_Record& record);
