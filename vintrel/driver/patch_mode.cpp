#include <string>

#include "driver/flows.h"
#include "ops/build.h"
#include "ops/console.h"
#include "fileio/interrupt.h"
#include "ops/open_job.h"
#include "ops/step_hook.h"

int patch_mode(Job_Settings& job)
{
    watch_interruptions();
    Patch_Job p;
    std::string err;
    bool ok = open_patch_job(job, &p, &err);
    if (ok) {
        // Once the patch has begun it runs to its end: copy, sync, repoint and check.
        step_done("mapped", job.outfile.fd);
        if (interrupted()) {
            close_job(job);
            say_line(std::string("Interrupted: ") + job.outname + " was not patched");
            end_by_interruption();
        }
        say_lines(p.warnings);
        ok = patch_in_place(job, p, &err);
    }
    std::string why;
    if (!close_image(&job.outfile, &why) && ok) {
        err = "Error: " + why;
        ok = false;
    }
    if (!ok)
        say_line(err);
    if (interrupted())
        end_by_interruption();
    return ok ? 0 : 1;
}
