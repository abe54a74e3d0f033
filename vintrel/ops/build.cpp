#include "ops/build.h"

#include <algorithm>
#include <sys/stat.h>

#include "disc/geometry.h"
#include "ops/checks.h"
#include "ops/half_patch.h"
#include "ops/insertion.h"
#include "fileio/interrupt.h"
#include "ops/output_file.h"
#include "ops/patch.h"
#include "ops/relocation.h"
#include "ops/step_hook.h"
#include "ops/system_cnf.h"
#include "ops/verify.h"

namespace {

// Runs the test build's hook for the step just finished; false (with "interrupted") when a
// signal has arrived, so that the build stops before its next step.
bool next_step(const char* step, const Image_File& image, std::string* err)
{
    step_done(step, image.fd);
    if (!interrupted())
        return true;
    *err = "interrupted";
    return false;
}

// Checks the written image against the source's map as the patch (if patched) leaves it:
// SYSTEM.CNF at the patch sector, and named there by every record a patch stopped half-way
// left naming its old place.
bool verify_patched(const Image_File& image, const Volume_Map& map, const Sector_Shift& shift, bool patched,
                    uint32_t extended_to, const std::vector<uint8_t>& patched_bytes, std::string* err)
{
    const Volume_Map expected = patched ? joined_records(map) : map;
    return verify_image(image, expected, shift, expected_change(expected, shift, patched, extended_to), patched_bytes,
                        err);
}

}  // namespace

bool check_new_image(const Job_Settings& job, const Volume_Map& map, std::string* err)
{
    if (!check_source_for_hole(map, job.inname, job.StartLBA, job.EndLBA, err))
        return false;
    // The copy keeps the source's holes and the hole is not written; the patch adds a sector.
    struct stat st;
    const uint64_t blocks = fstat(job.infile.fd, &st) == 0 ? uint64_t(st.st_blocks) * 512 : job.infile.length;
    const uint64_t hole = sector_offset(hole_sector_count(job.StartLBA, job.EndLBA));
    const uint64_t bytes = std::max<uint64_t>(job.infile.length + hole, sector_offset(PATCH_SECTOR + 1));
    return check_room(job, bytes, std::min<uint64_t>(job.infile.length, blocks) + SECTOR_BYTES, err);
}

bool build_new_image(Job_Settings& job, const Volume_Map& map, std::string* err)
{
    New_Image image;
    bool ok = next_step("opened", job.outfile, err) && begin_new_image(job, &image, err) &&
              write_new_image(job, map, image.file, err);
    // Whatever was built from a source that changed while it was read is void; that is the
    // error to tell, whatever else went wrong because of it.
    std::string why;
    if (!image_unchanged(job.infile, &why)) {
        *err = "Error: " + why + "; " + job.outname + " was not written";
        ok = false;
    }
    ok = ok &&
         // The last moment to stop: after it the image is renamed into place whole.
         next_step("verified", image.file, err) && commit_new_image(job, &image, err);
    if (!ok)
        discard_new_image(&image);
    return ok;
}

bool write_new_image(Job_Settings& job, const Volume_Map& map, const Image_File& target, std::string* err)
{
    const uint32_t count = hole_sector_count(job.StartLBA, job.EndLBA);
    const Sector_Shift shift{job.StartLBA, count};
    const bool patch = job.PatchForGS2 == 0;
    // What SYSTEM.CNF's sector must hold in the end: its bytes as the source has them.
    std::vector<uint8_t> patched_bytes;
    uint32_t extended_to = 0;
    return read_patched_file(job.infile, map, Sector_Shift{0, 0}, &patched_bytes, err) &&
           insert_zero_sectors(job.infile, target, job.StartLBA, job.EndLBA, job.SectorSize, err) &&
           next_step("tail", target, err) &&
           reindex_toc(target, job.StartLBA, count, job.SectorSize, job, map, err) &&
           (!patch || patch_for_gs2(target, map, shift, false, &extended_to, err)) &&
           next_step("patched", target, err) && verify_patched(target, map, shift, patch, extended_to, patched_bytes, err);
}

bool patch_in_place(const Job_Settings& job, const Patch_Job& p, std::string* err)
{
    const Sector_Shift none{0, 0};
    uint32_t extended_to = 0;
    std::string why;
    if (!patch_for_gs2(job.outfile, p.map, none, true, &extended_to, err))
        return false;
    if (!sync_image(job.outfile, false, &why)) {
        *err = "Error: " + why;
        return false;
    }
    return verify_patched(job.outfile, p.map, none, true, extended_to, p.patched_bytes, err);
}
