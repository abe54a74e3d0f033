#include "sector.h"

#include <array>
#include <cstring>

#include "ecc.h"
#include "edc.h"
#include "disc/byte_order.h"

namespace {

// The sync pattern that opens every raw sector (ECMA-130 14.3).
constexpr uint8_t SYNC[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
// Header: address (minute, second, frame in BCD) and mode (ECMA-130 14.4).
constexpr uint32_t HEADER = 12;
constexpr uint32_t MODE_BYTE = 15;
// Mode 1: EDC over bytes 0-2063, stored at 2064.
constexpr uint32_t MODE1_EDC = 2064;
// Within a mode-2 body: the two subheader copies (file, channel, submode, coding information),
// the EDC of form 1 over bytes 0-2055 and of form 2 over bytes 0-2331.
constexpr uint32_t SUBHEADER = 4;
constexpr uint32_t SUBMODE = 2;
constexpr uint8_t SUBMODE_FORM2 = 0x20;
constexpr uint32_t FORM1_EDC = 2056;
constexpr uint32_t FORM2_EDC = 2332;
// Where the P and Q parity begin in a raw frame (ECMA-130 14.5).
constexpr uint32_t PARITY = 2076;
// Rounds of P and Q correction before a sector is given up.
constexpr int MENDING_ROUNDS = 8;

// The EDC of the sync pattern, where every mode-1 EDC starts.
const uint32_t SYNC_EDC = edc_compute(SYNC, sizeof SYNC);

using Frame = std::array<uint8_t, RAW_SECTOR>;

// Whether all n bytes are zero.
bool all_zero(const uint8_t* p, uint32_t n)
{
    return p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0;
}

// v (below 100) in binary-coded decimal.
uint8_t bcd(uint32_t v)
{
    return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

// Whether the header carries the given absolute frame address.
bool address_is(const uint8_t* sector, uint32_t address)
{
    return sector[HEADER] == bcd((address / (60 * 75)) % 100) && sector[HEADER + 1] == bcd((address / 75) % 60) &&
           sector[HEADER + 2] == bcd(address % 75);
}

// Whether the EDC of a mode-1 frame holds, its sync taken as it should be.
bool mode1_edc_holds(const uint8_t* frame)
{
    return edc_update(SYNC_EDC, frame + HEADER, MODE1_EDC - HEADER) == read_le32(frame + MODE1_EDC);
}

// Whether the form-1 EDC of a mode-2 body holds.
bool form1_edc_holds(const uint8_t* body)
{
    return edc_compute(body, FORM1_EDC) == read_le32(body + FORM1_EDC);
}

// Whether a mode-2 body checks as form 2: its form-2 EDC was recorded (is not zero) and holds.
bool form2_edc_holds(const uint8_t* body)
{
    const uint32_t stored = read_le32(body + FORM2_EDC);
    return stored != 0 && edc_compute(body, FORM2_EDC) == stored;
}

// Mends frame with P and Q in turn until holds(frame) or a round changes nothing.
template <typename Holds>
bool mend(uint8_t* frame, Holds holds)
{
    for (int round = 0; round < MENDING_ROUNDS; ++round) {
        const int p = ecc_correct_p(frame);
        if (p > 0 && holds(frame))
            return true;
        const int q = ecc_correct_q(frame);
        if (q > 0 && holds(frame))
            return true;
        if (p + q == 0)
            return false;
    }
    return false;
}

// How the data of a sector fared.
enum class Data_Fate { Whole, Mended, Unprotected, Failed };

// Decides a frame whose EDC (at edc_at) fails, as its parity was computed (sync and header as
// the parity covers them), mending it where holds can confirm the repair. A repair needs both
// codes recorded: against parity of zeros every lone non-zero byte of a codeword looks like
// one wrong byte, and a sector mended into zeros matches an EDC of zero. So a sector whose EDC
// and parity are both zero carries no code and is kept as read; one whose EDC alone is zero
// is whole only when its parity checks; and no repair may leave an EDC of zero behind.
template <typename Holds>
Data_Fate settle(uint8_t* frame, uint32_t edc_at, Holds holds)
{
    const bool edc_recorded = read_le32(frame + edc_at) != 0;
    if (all_zero(frame + PARITY, RAW_SECTOR - PARITY))
        return edc_recorded ? Data_Fate::Failed : Data_Fate::Unprotected;
    if (!edc_recorded)
        return ecc_consistent(frame) ? Data_Fate::Whole : Data_Fate::Failed;
    if (!mend(frame, holds) || read_le32(frame + edc_at) == 0)
        return Data_Fate::Failed;
    // The mended sector must also be a codeword of every P and Q row, its parity bytes
    // mended too: a decoder that landed on another codeword leaves rows that do not check.
    for (int round = 0; round < MENDING_ROUNDS; ++round)
        if (ecc_correct_p(frame) + ecc_correct_q(frame) == 0)
            break;
    return holds(frame) && ecc_consistent(frame) ? Data_Fate::Mended : Data_Fate::Failed;
}

// Checks a mode-1 frame; on a failing EDC mends a copy and, when that holds, takes it back
// (header included: the parity covers it).
Data_Fate check_mode1(uint8_t* frame, bool& data_changed)
{
    if (mode1_edc_holds(frame))
        return Data_Fate::Whole;
    Frame copy;
    std::memcpy(copy.data(), frame, RAW_SECTOR);
    std::memcpy(copy.data(), SYNC, sizeof SYNC);
    const Data_Fate fate = settle(copy.data(), MODE1_EDC, mode1_edc_holds);
    if (fate != Data_Fate::Mended)
        return fate;
    data_changed = std::memcmp(copy.data() + MODE1_DATA, frame + MODE1_DATA, USER_DATA) != 0;
    std::memcpy(frame, copy.data(), RAW_SECTOR);
    return fate;
}

// Checks a mode-2 body in the form its first subheader copy gives, then in the other form
// (both copies may be wrong); a form-2 sector without an EDC is taken as said only where a
// subheader copy says form 2. What fails both is mended as form 1 in a copy whose header is
// zero, as its parity was computed (ECMA-130 annex A, CD-ROM XA). form2 tells the form that
// held; for a sector that fails, whether both subheader copies say form 2.
Data_Fate check_mode2(uint8_t* body, bool& form2, bool& subheader_damaged, bool& data_changed)
{
    subheader_damaged = std::memcmp(body, body + SUBHEADER, SUBHEADER) != 0;
    const bool first = (body[SUBMODE] & SUBMODE_FORM2) != 0;
    const bool second = (body[SUBHEADER + SUBMODE] & SUBMODE_FORM2) != 0;
    for (const bool as2 : {first, !first})
        if (as2 ? form2_edc_holds(body) : form1_edc_holds(body)) {
            form2 = as2;
            return Data_Fate::Whole;
        }
    form2 = first || second;
    if (form2 && read_le32(body + FORM2_EDC) == 0)
        return Data_Fate::Whole;
    Frame copy{};
    std::memcpy(copy.data() + MODE1_DATA, body, MODE2_BODY);
    auto holds = [](const uint8_t* frame) { return form1_edc_holds(frame + MODE1_DATA); };
    const Data_Fate fate = settle(copy.data(), MODE1_DATA + FORM1_EDC, holds);
    form2 = fate == Data_Fate::Failed && first && second;
    if (fate != Data_Fate::Mended)
        return fate;
    data_changed = std::memcmp(copy.data() + MODE2_DATA, body + BODY_DATA, USER_DATA) != 0;
    std::memcpy(body, copy.data() + MODE1_DATA, MODE2_BODY);
    return fate;
}

// The state of a sector whose data is whole, mended or unprotected.
Sector_State state_of(Data_Fate fate, bool data_changed, bool header_damaged)
{
    if (fate == Data_Fate::Unprotected)
        return Sector_State::Unprotected;
    if (fate == Data_Fate::Mended && data_changed)
        return Sector_State::Repaired;
    return header_damaged || fate == Data_Fate::Mended ? Sector_State::Header_Damaged : Sector_State::Good;
}

}  // namespace

int32_t header_address(const uint8_t* sector)
{
    int32_t parts[3];
    for (int i = 0; i < 3; ++i) {
        const uint8_t b = sector[HEADER + i];
        if ((b >> 4) > 9 || (b & 0xF) > 9)
            return -1;
        parts[i] = (b >> 4) * 10 + (b & 0xF);
    }
    if (parts[1] >= 60 || parts[2] >= 75)
        return -1;
    return (parts[0] * 60 + parts[1]) * 75 + parts[2];
}

bool has_data_header(const uint8_t* sector)
{
    return std::memcmp(sector, SYNC, sizeof SYNC) == 0 && (sector[MODE_BYTE] == 1 || sector[MODE_BYTE] == 2);
}

Sector_Check check_raw_sector(uint8_t* sector, uint32_t address, uint8_t track_mode)
{
    const bool sync_whole = std::memcmp(sector, SYNC, sizeof SYNC) == 0;
    if (!sync_whole && all_zero(sector, RAW_SECTOR))
        return {Sector_State::Unreadable, false, MODE1_DATA};
    const uint8_t stated = sector[MODE_BYTE];
    if (stated == 0 && sync_whole && all_zero(sector + MODE1_DATA, RAW_SECTOR - MODE1_DATA))
        return {address_is(sector, address) ? Sector_State::Good : Sector_State::Misplaced, false, MODE1_DATA};
    const bool mode_known = stated == 1 || stated == 2;
    const bool header_whole = sync_whole && mode_known;
    // The mode the header states, then the track's when that fails; the track's alone when
    // the mode byte is damaged.
    const uint8_t first = mode_known ? stated : track_mode;
    const int tries = first != track_mode ? 2 : 1;
    for (int t = 0; t < tries; ++t) {
        const uint8_t mode = t == 0 ? first : track_mode;
        bool data_changed = false;
        if (mode == 1) {
            const Data_Fate fate = check_mode1(sector, data_changed);
            if (fate == Data_Fate::Failed)
                continue;
            // The mode-1 EDC covers the header: a header that held or was mended is the one
            // recorded, so an address other than this sector's means a sector out of place
            // (of a sector without the code, only a readable one).
            const bool readable = fate != Data_Fate::Unprotected || (header_whole && header_address(sector) >= 0);
            if (!address_is(sector, address))
                return {readable ? Sector_State::Misplaced : Sector_State::Header_Damaged, false, MODE1_DATA};
            return {state_of(fate, data_changed, !header_whole), false, MODE1_DATA};
        }
        bool form2 = false, subheader_damaged = false;
        const Data_Fate fate = check_mode2(sector + MODE1_DATA, form2, subheader_damaged, data_changed);
        if (fate == Data_Fate::Failed)
            continue;
        // The header of mode 2 is covered by nothing: a readable address of another sector
        // is taken as said, anything else as damage.
        if (!address_is(sector, address))
            return {header_whole && header_address(sector) >= 0 ? Sector_State::Misplaced : Sector_State::Header_Damaged,
                    form2, MODE2_DATA};
        return {state_of(fate, data_changed, !header_whole || subheader_damaged), form2, MODE2_DATA};
    }
    const bool form2 = first == 2 && (sector[MODE1_DATA + SUBMODE] & SUBMODE_FORM2) != 0 &&
                       (sector[MODE1_DATA + SUBHEADER + SUBMODE] & SUBMODE_FORM2) != 0;
    return {Sector_State::Unrepaired, form2, static_cast<uint16_t>(first == 1 ? MODE1_DATA : MODE2_DATA)};
}

Sector_Check check_mode2_body(uint8_t* body)
{
    bool form2 = false, subheader_damaged = false, data_changed = false;
    const Data_Fate fate = check_mode2(body, form2, subheader_damaged, data_changed);
    if (fate == Data_Fate::Failed)
        return {all_zero(body, MODE2_BODY) ? Sector_State::Unreadable : Sector_State::Unrepaired, form2, BODY_DATA};
    return {state_of(fate, data_changed, subheader_damaged), form2, BODY_DATA};
}
