#include "room_check.h"

#include <QList>
#include <QStringList>

#include "run_output.h"

namespace {

// A file that a step makes.
struct Need {
    bool temporary;  // in the temporary folder, else beside the output
    QString what;
    qint64 bytes;
};

// "a", "a and b", "a, b and c".
QString listed(const QStringList& items)
{
    if (items.size() < 2)
        return items.value(0);
    return QStringList(items.mid(0, items.size() - 1)).join(", ") + " and " + items.last();
}

}  // namespace

QString room_refusal(int mode, const Run_Sizes& sizes, const QString& output_folder, const Storage& output,
                     const Storage& temporary, Run_Placement& placement)
{
    const qint64 c = sizes.converted, e = sizes.extracted;
    // The converted image goes to the temporary folder when it has room there for it and for
    // the extracted image beside it; bin2iso extracts into the temporary folder when it has
    // room for that, else into a folder beside the image it writes. So whatever goes to the
    // temporary folder fits there, and only the output's file system can lack room.
    placement.intermediate_in_temporary =
        (mode == MODE_AUTO || mode == MODE_NORMAL) && temporary.writable && temporary.free >= c + e;
    const bool in_temporary = placement.intermediate_in_temporary;
    const bool extract_in_temporary = in_temporary || (temporary.writable && temporary.free >= e);
    QList<QList<Need>> steps;
    QList<Need> converting;
    if (e > 0)
        converting << Need{extract_in_temporary, "the extracted CD image", e};
    if (mode == MODE_DUMMY) {
        steps << QList<Need>{Need{false, "the dummy file", sizes.dummy}};
    } else if (mode == MODE_PATCHER) {
        converting << Need{false, "the patched copy", c};
        // The patch extends a copy shorter than sector 12231 up to it.
        steps << converting << QList<Need>{Need{false, "the patched copy", qMax(c, HOLE_BYTES)}};
    } else {
        converting << Need{in_temporary, "the converted image", c};
        steps << converting
              << QList<Need>{Need{in_temporary, "the converted image", c}, Need{false, "the new image", c + HOLE_BYTES}};
    }
    // The step that needs the most room on the output's file system must find it there; the
    // temporary folder's files count too when it lies on the same one.
    const bool shared = temporary.device == output.device;
    qint64 most = 0;
    QStringList most_what;
    for (const QList<Need>& step : steps) {
        qint64 bytes = 0;
        QStringList what;
        for (const Need& n : step)
            if (!n.temporary || shared) {
                bytes += n.bytes;
                what << n.what;
            }
        if (bytes > most) {
            most = bytes;
            most_what = what;
        }
    }
    if (most <= output.free)
        return QString();
    return "There is not enough room in " + output_folder + " for " + listed(most_what) + ": it needs about " +
           size_text(most) + ", and " + size_text(qMax<qint64>(0, output.free)) + " are free.";
}
