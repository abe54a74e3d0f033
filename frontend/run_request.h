#pragma once
// What the form hands the conversion run: plain texts, as the form's boxes hold them.

#include <QString>

// Run modes, numbered as the option buttons.
constexpr int MODE_AUTO = 1;
constexpr int MODE_NORMAL = 2;
constexpr int MODE_PATCHER = 3;
constexpr int MODE_DUMMY = 4;

// One press of Convert.
struct Run_Request {
    int mode = MODE_AUTO;
    QString input;      // the input image (a path; a file:// address is taken as its path)
    QString output;     // the output image or dummy file
    QString lba;        // the Lba box: the start sector in Normal Mode
    QString size;       // the Size box: the dummy's byte count
    QString converter;  // bin2iso's path
    QString vintrel;    // vintrel's path
};
