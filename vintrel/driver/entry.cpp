// vintrel: places SYSTEM.CNF of an ISO 9660 image at sector 12231.

#include <csignal>
#include <cstdio>
#include <new>

#include "driver/dispatch.h"
#include "driver/ending.h"

int main(int argc, char** argv)
{
    // A failed allocation ends the run with an error line, never with an abort.
    std::set_new_handler(end_out_of_memory);
    // Every line is seen as soon as it is printed, on a terminal, a pipe or a file alike.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // A write past the file size limit fails with "File too large" instead of killing the run.
    signal(SIGXFSZ, SIG_IGN);
    return run_vintrel(argc, argv);
}
