#pragma once
// The front-end's icon, the picture that the desktop entry names, built into the program.

#include <QIcon>

// The desktop entry's name of the front-end, which is also its icon's name.
inline const char* const DESKTOP_ID = "org.vintrel.VintrelFrontEnd";

// The icon at every size it is drawn at.
QIcon app_icon();
