#include "driver/ending.h"

#include <cstdio>
#include <unistd.h>

#include "ops/console.h"

void end_out_of_memory()
{
    // Nothing here may allocate: the allocation that failed called it.
    say_fixed_line("Error: vintrel ran out of memory (its address space may be limited: ulimit -v)");
    fflush(stdout);
    _exit(1);
}
