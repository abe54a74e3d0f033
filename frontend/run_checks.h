#pragma once
// The checks of a run before anything starts: the boxes, the files, and the room on disk.

#include <QString>

#include "platform.h"
#include "room_check.h"
#include "run_request.h"

// The path a box names: trimmed, a file:// address made a path, ~ made the home folder, a
// relative path made absolute; empty for an empty box.
QString box_path(const QString& text);

// The whole number of a box from 0 to 4294967295, as vintrel takes it (blanks around it and
// a leading + allowed); false when the box holds anything else.
bool box_number(const QString& text, quint32& value);

// What keeps the request from running, as the message that tells the user, or an empty text;
// target is the file the run writes, placement says where the intermediate image goes.
QString refusal(const Run_Request& request, Platform& platform, Output_Target& target, Run_Placement& placement);
