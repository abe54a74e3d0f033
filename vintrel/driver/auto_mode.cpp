#include <string>

#include "driver/flows.h"
#include "driver/new_image_flow.h"
#include "ops/auto_start.h"
#include "ops/console.h"
#include "fileio/interrupt.h"
#include "ops/open_job.h"

int auto_mode(Job_Settings& job)
{
    watch_interruptions();
    Volume_Map map;
    std::string err;
    if (!open_new_image_job(job, 'a', &map, &err))
        return new_image_failed(job, err);
    const uint32_t best = find_start_lba(map, job.PatchLBA);
    if (best == 0)
        return new_image_failed(job, start_not_found(job));
    say(("LBA selected : " + std::to_string(best) + "\n").c_str());
    job.StartLBA = best;
    job.EndLBA = PATCH_SECTOR;
    return build_and_report(job, map);
}
