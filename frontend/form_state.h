#pragma once
// The state that the form's handlers share.

#include <QString>
#include <QtGlobal>

// The application's title, which the run's message boxes bear.
inline const char* const APPLICATION_TITLE = "VintrelFrontEnd";

// Shared state of frmmain.
struct Form_State {
    qint16 RunMode = 1;          // 1 Auto, 2 Normal, 3 Patcher, 4 Dummy Creator
    bool CloseAfterRun = false;  // the window closes once the run in progress has stopped
};

// The common file dialog: the filter list of the open dialog.
struct Common_Dialog {
    QString Filter;
};
