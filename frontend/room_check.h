#pragma once
// The room a run needs on disk: each file it makes, in the step that makes it, on the file
// system where it lies, against what is free there.

#include <QString>

#include "platform.h"
#include "run_request.h"

// Sectors that a hole takes at the most: from sector 0 to the patch sector 12231.
constexpr qint64 HOLE_BYTES = 12232LL * 2048;

// Where the run keeps the intermediate image, as the room checks found it best.
struct Run_Placement {
    bool intermediate_in_temporary = true;  // in the user's temporary folder, else beside the output
};

// The sizes a run's files take, as judged before it starts.
struct Run_Sizes {
    qint64 converted = 0;  // the image bin2iso writes
    qint64 extracted = 0;  // the raw image chdman extracts for bin2iso first (a CHD input), or 0
    qint64 dummy = 0;      // the dummy file (Dummy Creator)
};

// The refusal for too little room for the run of mode, or an empty text; output_folder and
// output are the output's folder and its file system, temporary the temporary folder's.
// placement says where the intermediate image goes.
QString room_refusal(int mode, const Run_Sizes& sizes, const QString& output_folder, const Storage& output,
                     const Storage& temporary, Run_Placement& placement);
