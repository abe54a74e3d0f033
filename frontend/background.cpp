#include "background.h"

#include <QCoreApplication>
#include <QPointer>
#include <thread>

void run_in_background(QObject* context, std::function<Window_Step()> work)
{
    // Detached: a thread stuck in the kernel must not hold up the window's closing or the
    // program's exit, as a pool joined at exit would.
    std::thread([guard = QPointer<QObject>(context), work = std::move(work)] {
        Window_Step step = work();
        // Posted to the application, which outlives every window; the guard, read on the
        // window's thread, drops the step of a window closed meanwhile.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, step = std::move(step)] {
                if (guard && step)
                    step();
            },
            Qt::QueuedConnection);
    }).detach();
}
