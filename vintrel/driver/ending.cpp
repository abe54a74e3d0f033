#include "driver/ending.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "ops/console.h"
#include "ops/interrupt.h"

void end_by_interruption()
{
    const int signal = interruption_signal() != 0 ? interruption_signal() : SIGTERM;
    fflush(stdout);
    ::signal(signal, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void end_out_of_memory()
{
    // Nothing here may allocate: the allocation that failed called it.
    say_fixed_line("Error: vintrel ran out of memory (its address space may be limited: ulimit -v)");
    fflush(stdout);
    _exit(1);
}
