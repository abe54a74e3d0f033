#pragma once
// Reading what a started program writes to its terminal: the lines as they settle, its
// progress line, its error and warning lines.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "run_view.h"

// Adds text to pending and takes out the lines that it completes, as a terminal leaves them
// (what a carriage return drew over is gone, terminal codes and progress lines dropped);
// what is not a whole line yet stays in pending.
QStringList take_settled_lines(QString& pending, const QString& text);

// The progress that the program's progress line (" 42%  1.0 of 2.5 MiB  1.0 MiB/s") last
// drew in pending; percent -1 when it drew none.
Step_Progress progress_in(const QString& pending);

// The lines that say why a program failed: from its first line that starts with "Error" on,
// or its last three lines when it wrote none.
QStringList error_lines(const QStringList& lines);

// The lines that start with "Warning:".
QStringList warning_lines(const QStringList& lines);

// line (a warning of bin2iso about the image it wrote) with every sector number that it lists
// ("sector N in FILE", after a colon or a comma) moved as a hole of count sectors inserted at
// start moves it: from start on, count sectors later. Counts ("and N more") stay.
QString with_moved_sectors(const QString& line, quint32 start, quint32 count);

// The number that the first of lines matching pattern tells in its one captured group, from
// 0 to 4294967295; false when no line tells one.
bool told_number(const QStringList& lines, const QString& pattern, quint32& value);

// line with each first text of names replaced by its second, in order.
QString with_names(QString line, const QList<QPair<QString, QString>>& names);

// A byte count as a user reads it: "512 bytes", "734.0 MB", "4.3 GB" (powers of 1000).
QString size_text(qint64 bytes);

// A command line as a shell would take it, each argument quoted where it needs to be.
QString shell_line(const QStringList& command);
