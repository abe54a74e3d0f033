#pragma once
// Work that may wait on a user's path (a stat on a stuck network or FUSE mount), done on a
// thread of its own so that the window keeps painting and can be closed meanwhile.

#include <functional>

class QObject;

// What background work hands back to the window's thread.
using Window_Step = std::function<void()>;

// Runs work on a new detached thread, then runs the step it gives back on the thread of
// context, unless context is gone by then (a closed window hears nothing of it). work may
// not touch widgets; a work that never returns holds only its own thread.
void run_in_background(QObject* context, std::function<Window_Step()> work);
