#pragma once
// Where the UDF side's descriptors keep the fields the map reads and moves (ECMA-167 parts 3
// and 4, as OSTA UDF 1.02 to 2.01 records them): byte offsets of each field inside its
// descriptor, named after the standard, with its clause. The descriptor tag is in tag.h.

#include <cstdint>

// Sector of the first anchor volume descriptor pointer (3/8.4.2.1).
constexpr uint32_t UDF_ANCHOR_SECTOR = 256;

// Recorded address fields shared by many descriptors.
namespace extent_ad {  // 3/7.1: extent length, then extent location
constexpr uint32_t LENGTH = 0;
constexpr uint32_t LOCATION = 4;
}  // namespace extent_ad
namespace short_ad {  // 4/14.14.1: extent length, extent position (a block of the partition)
constexpr uint32_t BYTES = 8;
constexpr uint32_t POSITION = 4;
}  // namespace short_ad
namespace long_ad {  // 4/14.14.2: extent length, then lb_addr (4/7.1): block and partition
constexpr uint32_t BYTES = 16;
constexpr uint32_t BLOCK = 4;
constexpr uint32_t PARTITION = 8;
}  // namespace long_ad
namespace ext_ad {  // 4/14.14.3: extent, recorded and information lengths, then lb_addr
constexpr uint32_t BYTES = 20;
constexpr uint32_t BLOCK = 12;
constexpr uint32_t PARTITION = 16;
}  // namespace ext_ad

// The two top bits of an allocation descriptor's extent length give its type (4/14.14.1.1).
constexpr uint32_t EXTENT_RECORDED = 0;
constexpr uint32_t EXTENT_NOT_ALLOCATED = 2;
constexpr uint32_t EXTENT_NEXT = 3;  // the next extent of allocation descriptors

// Anchor volume descriptor pointer (3/10.2).
namespace anchor {
constexpr uint32_t MAIN_SEQUENCE = 16;     // 3/10.2.2, extent_ad
constexpr uint32_t RESERVE_SEQUENCE = 24;  // 3/10.2.3, extent_ad
}  // namespace anchor

// Volume descriptor pointer (3/10.3).
namespace pointer_desc {
constexpr uint32_t NEXT_SEQUENCE = 20;  // 3/10.3.3, extent_ad
}  // namespace pointer_desc

// Partition descriptor (3/10.5).
namespace partition_desc {
constexpr uint32_t NUMBER = 22;            // 3/10.5.5, Uint16
constexpr uint32_t CONTENTS_USE = 56;      // 3/10.5.7: the partition header (4/14.3)
constexpr uint32_t STARTING_LOCATION = 188;  // 3/10.5.10, Uint32
constexpr uint32_t LENGTH = 192;           // 3/10.5.11, Uint32
// The partition header's short_ads: unallocated space table and bitmap, integrity table,
// freed space table and bitmap (4/14.3).
constexpr uint32_t HEADER_TABLES = 5;
}  // namespace partition_desc

// Logical volume descriptor (3/10.6).
namespace logical_volume_desc {
constexpr uint32_t BLOCK_SIZE = 212;       // 3/10.6.4, Uint32
constexpr uint32_t CONTENTS_USE = 248;     // 3/10.6.7: long_ad of the file set (4/3.1)
constexpr uint32_t MAP_COUNT = 268;        // 3/10.6.9, Uint32
constexpr uint32_t INTEGRITY_SEQUENCE = 432;  // 3/10.6.12, extent_ad
constexpr uint32_t PARTITION_MAPS = 440;   // 3/10.6.13
}  // namespace logical_volume_desc
// A partition map (3/10.7): its type (1: a partition of this volume; 2: named by an entity
// identifier at byte 4, whose identifier begins at byte 5 (UDF 2.2.8 to 2.2.10)).
namespace partition_map {
constexpr uint32_t TYPE = 0;
constexpr uint32_t TYPE_2_IDENTIFIER = 5;
constexpr uint32_t TYPE_2_IDENTIFIER_BYTES = 23;
}  // namespace partition_map

// Unallocated space descriptor (3/10.8).
namespace unallocated_desc {
constexpr uint32_t COUNT = 20;    // 3/10.8.3, Uint32
constexpr uint32_t EXTENTS = 24;  // 3/10.8.4, extent_ads
}  // namespace unallocated_desc

// Logical volume integrity descriptor (3/10.10).
namespace integrity_desc {
constexpr uint32_t NEXT_EXTENT = 32;       // 3/10.10.4, extent_ad
constexpr uint32_t PARTITION_COUNT = 72;   // 3/10.10.6, Uint32
constexpr uint32_t FREE_SPACE_TABLE = 80;  // 3/10.10.8, one Uint32 per partition; the size table follows
}  // namespace integrity_desc

// File set descriptor (4/14.1).
namespace file_set_desc {
constexpr uint32_t ROOT_ICB = 400;           // 4/14.1.7, long_ad
constexpr uint32_t NEXT_EXTENT = 448;        // 4/14.1.9, long_ad
constexpr uint32_t STREAM_DIRECTORY_ICB = 464;  // 4/14.1.10, long_ad
}  // namespace file_set_desc

// ICB tag of a file entry (4/14.6), at byte 16 of the entry.
namespace icb_tag {
constexpr uint32_t STRATEGY_TYPE = 20;  // 4/14.6.2, Uint16
constexpr uint32_t FILE_TYPE = 27;      // 4/14.6.6, Uint8
constexpr uint32_t FLAGS = 34;          // 4/14.6.8, Uint16: allocation descriptor type in bits 0-2
constexpr uint16_t STRATEGY_4 = 4;      // the strategy every supported entry uses (4/A.4)
constexpr uint8_t TYPE_DIRECTORY = 4;
constexpr uint16_t AD_SHORT = 0, AD_LONG = 1, AD_EXTENDED = 2, AD_EMBEDDED = 3;
}  // namespace icb_tag

// File entry (4/14.9).
namespace file_entry {
constexpr uint32_t INFORMATION_LENGTH = 56;  // 4/14.9.10, Uint64
constexpr uint32_t EXTENDED_ATTRIBUTE_ICB = 112;  // 4/14.9.16, long_ad
constexpr uint32_t EXTENDED_ATTRIBUTES_LENGTH = 168;  // 4/14.9.19, Uint32
constexpr uint32_t ALLOCATION_DESCRIPTORS_LENGTH = 172;  // 4/14.9.20, Uint32
constexpr uint32_t EXTENDED_ATTRIBUTES = 176;  // 4/14.9.21; the allocation descriptors follow
}  // namespace file_entry

// Extended file entry (4/14.17).
namespace extended_file_entry {
constexpr uint32_t EXTENDED_ATTRIBUTE_ICB = 136;  // 4/14.17.18, long_ad
constexpr uint32_t STREAM_DIRECTORY_ICB = 152;    // 4/14.17.19, long_ad
constexpr uint32_t EXTENDED_ATTRIBUTES_LENGTH = 208;  // 4/14.17.22, Uint32
constexpr uint32_t ALLOCATION_DESCRIPTORS_LENGTH = 212;  // 4/14.17.23, Uint32
constexpr uint32_t EXTENDED_ATTRIBUTES = 216;  // 4/14.17.24
}  // namespace extended_file_entry

// Allocation extent descriptor (4/14.5).
namespace allocation_extent_desc {
constexpr uint32_t DESCRIPTORS_LENGTH = 20;  // 4/14.5.3, Uint32
constexpr uint32_t DESCRIPTORS = 24;
}  // namespace allocation_extent_desc

// File identifier descriptor (4/14.4).
namespace file_identifier_desc {
constexpr uint32_t CHARACTERISTICS = 18;  // 4/14.4.3, Uint8
constexpr uint32_t IDENTIFIER_LENGTH = 19;  // 4/14.4.4, Uint8
constexpr uint32_t ICB = 20;              // 4/14.4.5, long_ad
constexpr uint32_t IMPLEMENTATION_USE_LENGTH = 36;  // 4/14.4.6, Uint16
constexpr uint32_t FIXED_BYTES = 38;      // the implementation use and the identifier follow
constexpr uint8_t IS_DIRECTORY = 0x02, IS_DELETED = 0x04, IS_PARENT = 0x08;
}  // namespace file_identifier_desc
