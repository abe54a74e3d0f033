#pragma once
// The builds of the image commands, each the steps it calls in order, each step returning:
// a new image (a, n): copy with the hole, relocate, patch, verify, commit; and a patch in
// place (p): patch, sync, verify. The checks before them are here too.

#include <cstdint>
#include <string>
#include <vector>

#include "disc/map_types.h"
#include "ops/job_settings.h"
#include "ops/open_job.h"

// Checks, before anything is written, that the hole from job.StartLBA to job.EndLBA can be
// inserted into the mapped source, and that the new image fits where it is to be written.
// Gives false with the error line.
bool check_new_image(const Job_Settings& job, const Volume_Map& map, std::string* err);

// Builds the new image of a and n from the open, mapped and checked source: its file begun
// (a temporary file beside the name), its contents written and checked (write_new_image), the
// source found unchanged since it was opened, the file committed under the name. Gives false with the error line (or "interrupted" when a
// signal stopped it between two steps); the new image's name is then left empty.
bool build_new_image(Job_Settings& job, const Volume_Map& map, std::string* err);

// The new image's contents, written into the empty target and checked: copy with the hole
// (insert_zero_sectors), relocate (reindex_toc), patch (patch_for_gs2, unless PatchForGS2 is
// not 0), verify. Gives false with the error line (or "interrupted").
bool write_new_image(Job_Settings& job, const Volume_Map& map, const Image_File& target, std::string* err);

// Patches the open, mapped and checked image in place (p): SYSTEM.CNF copied, synced and
// repointed (patch_for_gs2), the image synced and verified against its map. Gives false with
// the error line.
bool patch_in_place(const Job_Settings& job, const Patch_Job& p, std::string* err);
