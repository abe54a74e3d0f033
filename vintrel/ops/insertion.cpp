#include "ops/insertion.h"

#include "fileio/copy.h"
#include "fileio/progress.h"
#include "disc/geometry.h"
#include "disc/shift.h"
#include "ops/console.h"
#include "fileio/interrupt.h"
#include "ops/step_hook.h"

namespace {

// Counts a piece of the copy for the progress line; false once the run is interrupted.
bool keep_copying(uint64_t n)
{
    progress_advance(n);
    return !interrupted();
}

// Where the copy stands in the source and in the target.
struct Copy_Offsets {
    uint64_t in = 0;
    uint64_t out = 0;
};

// Copies up to n bytes of the source (fewer where it ends first). Gives false with the error line.
bool copy_part(const Image_File& source, const Image_File& target, Copy_Offsets* at, uint64_t n, std::string* err)
{
    const Copy_Result r = copy_span(source.fd, at->in, target.fd, at->out, n, keep_copying);
    if (r.code != 0)
        *err = "Error: " + (r.on_target ? write_failure(target, r.code) : read_failure(source, r.code));
    return r.code == 0;
}

// Puts n zero bytes into the target: a hole past the end of a regular file, written zeros
// elsewhere (a device). Gives false with the error line.
bool zero_part(const Image_File& target, Copy_Offsets* at, uint64_t n, std::string* err)
{
    const int rc = put_zeros(target.fd, at->out, n, keep_copying);
    if (rc != 0)
        *err = "Error: " + write_failure(target, rc);
    return rc == 0;
}

}  // namespace

bool insert_zero_sectors(const Image_File& source, const Image_File& target, uint32_t StartLBA, uint32_t EndLBA,
                         uint32_t SectorSize, std::string* err)
{
    const uint32_t inserted = hole_sector_count(StartLBA, EndLBA);
    say("Creating new image.\nPlease wait....\n");
    progress_start(source.length + sector_offset(inserted, SectorSize));
    Copy_Offsets at;
    // A source shorter than StartLBA sectors is copied whole and the hole follows its last byte.
    bool ok = copy_part(source, target, &at, sector_offset(StartLBA, SectorSize), err);
    if (ok) {
        step_done("head", target.fd);
        say("Inserting Nixo data...\n");
        ok = zero_part(target, &at, sector_offset(inserted, SectorSize), err);
    }
    if (ok) {
        step_done("hole", target.fd);
        say(("Finished inserting " + std::to_string(inserted) + " sectors...\nMoving File contents...\n").c_str());
        ok = copy_part(source, target, &at, UINT64_MAX, err);
    }
    progress_end();
    return ok;
}
