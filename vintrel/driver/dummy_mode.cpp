#include <string>

#include "driver/flows.h"
#include "ops/console.h"
#include "ops/dummy.h"
#include "fileio/interrupt.h"

int dummy_mode(Job_Settings job)
{
    watch_interruptions();
    std::string err;
    if (make_dummy_file(job, &err))
        return 0;
    if (interrupted()) {
        say_line(std::string("Interrupted: ") + job.outname + " was not written");
        end_by_interruption();
    }
    say_line(err);
    return 1;
}
