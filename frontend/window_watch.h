#pragma once
// A main window destroyed from outside: another X client (xdotool windowclose, xkill -id, a
// crashed window manager's cleanup) can destroy the window without asking it to close, and
// Qt goes on as if it were still there.

#include <QAbstractNativeEventFilter>
#include <functional>
#include <memory>

class QWidget;

// Calls gone from the event loop when the X window of window is destroyed by someone else,
// for as long as the watch it gives is kept.
std::unique_ptr<QAbstractNativeEventFilter> watch_window_destroyed(QWidget* window, std::function<void()> gone);
