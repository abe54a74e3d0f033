#include "driver/flows.h"
#include "driver/new_image_flow.h"
#include "fileio/interrupt.h"
#include "ops/open_job.h"

int normal_mode(Job_Settings& job)
{
    watch_interruptions();
    job.EndLBA = PATCH_SECTOR;
    job.PatchForGS2 = 0;
    Volume_Map map;
    std::string err;
    if (!open_new_image_job(job, 'n', &map, &err))
        return new_image_failed(job, err);
    return build_and_report(job, map);
}
