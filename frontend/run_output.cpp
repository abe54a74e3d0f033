#include "run_output.h"

#include <QRegularExpression>

namespace {

// A progress line as drawn: percent, bytes done and in all, and speed, in MiB.
const QRegularExpression PROGRESS(QStringLiteral("^\\s*(\\d{1,3})%  ([0-9.]+) of ([0-9.]+) MiB  ([0-9.]+) MiB/s"));
// The codes that erase the rest of a terminal line.
const QString ERASE = QStringLiteral("\x1b[K");
constexpr double MIB = 1024.0 * 1024.0;

// What a terminal shows of one drawn line: the part after its last carriage return.
QString shown(QString line)
{
    line.remove(ERASE);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    const int cr = line.lastIndexOf(QLatin1Char('\r'));
    return cr >= 0 ? line.mid(cr + 1) : line;
}

}  // namespace

QStringList take_settled_lines(QString& pending, const QString& text)
{
    pending += text;
    QStringList lines;
    int start = 0;
    for (int end = int(pending.indexOf(QLatin1Char('\n'))); end >= 0;
         end = int(pending.indexOf(QLatin1Char('\n'), start))) {
        const QString line = shown(pending.mid(start, end - start));
        start = end + 1;
        if (!PROGRESS.match(line).hasMatch())
            lines << line;
    }
    pending.remove(0, start);
    // Of the unfinished line only what a terminal still shows is kept: the progress line is
    // redrawn for as long as a copy lasts.
    const int cr = pending.size() < 2 ? -1 : int(pending.lastIndexOf(QLatin1Char('\r'), pending.size() - 2));
    if (cr > 0)
        pending.remove(0, cr);
    return lines;
}

Step_Progress progress_in(const QString& pending)
{
    Step_Progress progress;
    const QStringList drawn = QString(pending).remove(ERASE).split(QLatin1Char('\r'));
    for (auto it = drawn.crbegin(); it != drawn.crend(); ++it) {
        const QRegularExpressionMatch m = PROGRESS.match(*it);
        if (!m.hasMatch())
            continue;
        progress.percent = qMin(100, m.captured(1).toInt());
        const double done = m.captured(2).toDouble() * MIB, total = m.captured(3).toDouble() * MIB;
        progress.bytes_per_second = m.captured(4).toDouble() * MIB;
        if (progress.bytes_per_second > 0)
            progress.seconds_left = qMax(0.0, total - done) / progress.bytes_per_second;
        break;
    }
    return progress;
}

QStringList error_lines(const QStringList& lines)
{
    QStringList kept = lines;
    while (!kept.isEmpty() && kept.last().trimmed().isEmpty())
        kept.removeLast();
    for (int i = 0; i < kept.size(); ++i)
        if (kept[i].startsWith(QLatin1String("Error")))
            return kept.mid(i);
    return kept.mid(qMax(0, int(kept.size()) - 3));
}

QStringList warning_lines(const QStringList& lines)
{
    QStringList warnings;
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("Warning:")))
            warnings << line;
    return warnings;
}

QString with_moved_sectors(const QString& line, quint32 start, quint32 count)
{
    static const QRegularExpression listed(QStringLiteral("(?<=[:,] )sector (\\d{1,10})\\b"));
    QString moved;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = listed.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qulonglong sector = m.captured(1).toULongLong();
        moved += line.mid(from, m.capturedStart(1) - from) +
                 QString::number(sector >= start ? sector + count : sector);
        from = m.capturedEnd(1);
    }
    return moved + line.mid(from);
}

bool told_number(const QStringList& lines, const QString& pattern, quint32& value)
{
    const QRegularExpression telling(pattern);
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = telling.match(line);
        bool ok = false;
        const qulonglong n = m.captured(1).toULongLong(&ok);
        if (m.hasMatch() && ok && n <= 4294967295ULL) {
            value = quint32(n);
            return true;
        }
    }
    return false;
}

QString with_names(QString line, const QList<QPair<QString, QString>>& names)
{
    for (const auto& [from, to] : names)
        if (!from.isEmpty())
            line.replace(from, to);
    return line;
}

QString size_text(qint64 bytes)
{
    if (bytes < 1000 * 1000)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1000LL * 1000 * 1000)
        return QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(double(bytes) / 1e9, 0, 'f', 1);
}

QString shell_line(const QStringList& command)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=+,@%-]+$"));
    QStringList quoted;
    for (const QString& arg : command)
        quoted << (plain.match(arg).hasMatch() ? arg : "'" + QString(arg).replace("'", "'\\''") + "'");
    return quoted.join(QLatin1Char(' '));
}
