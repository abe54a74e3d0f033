#pragma once
// Writes raw CD sectors as a disc reader that keeps every byte stores them (ECMA-130 14;
// CD-ROM XA for mode 2): sync, BCD address, mode, the XA subheader twice, the EDC, and the P
// and Q parity, computed here bit by bit and from the check equations of ECMA-130 annex A,
// apart from the converter's own tables.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

// Raw sector layouts.
enum class Raw_Kind { Mode1_2352, Mode2_2352, Mode2_2336 };

// Submodes of the XA subheader: a data sector of form 1, and a video sector of form 2.
constexpr uint8_t SUBMODE_DATA = 0x08;
constexpr uint8_t SUBMODE_FORM2_VIDEO = 0x22;

// Bytes of a raw sector.
constexpr size_t RAW = 2352;

// Runs of sectors [first, first + count).
using Runs = std::vector<std::pair<uint32_t, uint32_t>>;

// The raw sector of disc LBA lba holding data: 2048 bytes, or 2324 for a form-2 sector
// (submode with bit 5 set). For Mode2_2336 the 2336 bytes after sync and header.
std::vector<uint8_t> raw_sector(const uint8_t* data, int32_t lba, Raw_Kind kind, uint8_t submode = SUBMODE_DATA);

// The raw image of iso with sector 0 at disc LBA first_lba; the iso sectors of the runs in
// form2 become XA form-2 sectors whose first 2048 bytes of data are the iso's.
std::vector<uint8_t> wrap_raw(const std::vector<uint8_t>& iso, Raw_Kind kind, int32_t first_lba = 0,
                              const Runs& form2 = {});

// count sectors of zero data from disc LBA first_lba, as a data track's pregap holds them.
std::vector<uint8_t> data_pregap(int32_t first_lba, uint32_t count, Raw_Kind kind);

// count sectors of CD-DA samples of a pattern (seed 0: digital silence).
std::vector<uint8_t> audio(uint32_t count, uint32_t seed);

// The EDC of n bytes, bit by bit (ECMA-130 14.3).
uint32_t reference_edc(const uint8_t* p, size_t n);

// Fills bytes 2076-2351 of a 2352-byte frame with its P and Q parity over bytes 12-2075 as
// they stand (ECMA-130 annex A).
void reference_parity(uint8_t* frame);

// What a converter that leaves codes out keeps of a sector's error codes.
enum class Kept_Codes { None, Edc_Only };

// Zeroes the EDC and the P and Q parity (None) or the parity alone (Edc_Only) of the count
// sectors of a raw image of that kind from sector first on, as some converters write them.
void drop_codes(std::vector<uint8_t>& image, Raw_Kind kind, uint32_t first, uint32_t count, Kept_Codes kept);

// The raw image with 96 bytes of subchannel after every 2352-byte sector (2448-byte sectors).
std::vector<uint8_t> with_subchannel(const std::vector<uint8_t>& raw);

// Appends bytes to image.
void append(std::vector<uint8_t>& image, const std::vector<uint8_t>& bytes);

}  // namespace fixture
