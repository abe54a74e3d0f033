#include "driver/new_image_flow.h"

#include "ops/build.h"
#include "ops/console.h"
#include "fileio/interrupt.h"
#include "ops/open_job.h"
#include "ops/warnings.h"

int build_and_report(Job_Settings& job, const Volume_Map& map)
{
    std::string err;
    if (interrupted() || !check_new_image(job, map, &err))
        return new_image_failed(job, err);
    say_lines(image_warnings(map, job.inname, false));
    if (!build_new_image(job, map, &err))
        return new_image_failed(job, err);
    // Said only now that the image is on disk under its name.
    say("All tasks complete.\n");
    return 0;
}

int new_image_failed(Job_Settings& job, const std::string& err)
{
    close_job(job);
    if (interrupted()) {
        say_line(std::string("Interrupted: ") + job.outname + " was not written");
        end_by_interruption();
    }
    say_line(err);
    return 1;
}
