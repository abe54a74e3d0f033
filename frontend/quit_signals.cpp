#include "quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe through which the handler wakes the event loop.
int wake[2] = {-1, -1};

// Tells the event loop; nothing else is safe in a handler.
void on_signal(int)
{
    const int saved = errno;
    const char byte = 1;
    (void)!write(wake[1], &byte, 1);
    errno = saved;
}

}  // namespace

void watch_quit_signals(std::function<void()> quit)
{
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(wake[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit = std::move(quit)] {
        char bytes[16];
        while (read(wake[0], bytes, sizeof bytes) > 0) {
        }
        quit();
    });
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        sigaction(sig, &action, nullptr);
}
