#pragma once
// How large the ISO image is that bin2iso makes of an input, for the room checks of a run.

#include <QString>
#include <QStringList>

#include "platform.h"

// The size at most of the ISO image of 2048-byte sectors that bin2iso makes of input (a raw
// or ISO image, a cue sheet, a CloneCD .ccd, a CHD), judged from its name, size and first
// bytes; 0 when it cannot tell.
qint64 iso_size_estimate(Platform& platform, const QString& input);

// The size of the raw image that bin2iso has chdman extract from a CHD input before it
// converts it (2352 bytes a frame, from the CHD's header); 0 for every other input.
qint64 extracted_size(Platform& platform, const QString& input);

// The files that the input consists of: the input itself, the files a cue sheet names, the
// .img and .sub of a CloneCD .ccd; for a lone image the cue sheet, .ccd and .sub of its name
// beside it (which bin2iso may take as its layout) and the files that cue sheet names.
QStringList image_files(Platform& platform, const QString& input);
