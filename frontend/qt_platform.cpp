// The Qt platform layer: its folders and its dialogs.

#include "qt_platform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>

#include "window_watch.h"

namespace {

// The standard icon of a kind of message.
QMessageBox::Icon standard_icon(Message_Kind kind)
{
    switch (kind) {
    case Message_Kind::Warning: return QMessageBox::Warning;
    case Message_Kind::Critical: return QMessageBox::Critical;
    case Message_Kind::About: return QMessageBox::NoIcon;
    default: return QMessageBox::Information;
    }
}

// Room beside a message box's text for its icon and margins, in average characters.
constexpr int ICON_ROOM = 14;
// The zero-width space: a place where a line may break, drawn as nothing.
const QChar BREAK(0x200B);

// The text of a message box with places to break the words that could not fit on a line of
// it (long paths without blanks): after each slash, else where the line is full. A message
// box breaks lines at blanks only, and grows past the screen for a longer word.
QString breakable(const QString& text, const QWidget* parent)
{
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    const int screen_width = screen != nullptr ? screen->availableGeometry().width() : 1024;
    // The widest line a message box gives its text.
    const int line = screen_width <= 1024 ? screen_width : qMin(screen_width - 480, 1000);
    const QFontMetrics metrics(parent != nullptr ? parent->font() : QApplication::font());
    const int width = line - ICON_ROOM * metrics.averageCharWidth();
    QString result;
    for (const QString& piece : text.split(QRegularExpression(QStringLiteral("(?=\\s)|(?<=\\s)")))) {
        if (metrics.horizontalAdvance(piece) <= width) {
            result += piece;
            continue;
        }
        QString run;
        for (const QChar c : piece) {
            if (metrics.horizontalAdvance(run + c) > width) {
                result += run + BREAK;
                run.clear();
            }
            run += c;
            if (c == QLatin1Char('/')) {
                result += run + BREAK;
                run.clear();
            }
        }
        result += run;
    }
    return result;
}

// Runs a modal dialog; one that another X client destroys is taken as cancelled, or its
// exec would never return. Gives exec's result.
int run_dialog(QDialog& dialog)
{
    const auto watch = watch_window_destroyed(&dialog, [d = QPointer<QDialog>(&dialog)] {
        if (d)
            d->reject();
    });
    return dialog.exec();
}

// The file dialog proposing proposed (a file's path selects it) with filter, opening or
// saving; gives true with the chosen path.
bool file_dialog(QWidget* parent, bool save, const QString& proposed, const QString& filter, QString& chosen)
{
    QFileDialog dialog(parent, QString(), proposed, filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Replacing a file is asked when the run starts, with the file then there.
    if (save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (run_dialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = dialog.selectedFiles().first();
    return !chosen.isEmpty();
}

}  // namespace

QString qt_filter(const QString& filter)
{
    const QStringList parts = filter.split('|');
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // A description that shows its patterns already is taken as it is.
        const QString description = parts[i].trimmed();
        entries << (description.endsWith("(" + parts[i + 1] + ")") ? description
                                                                     : description + " (" + parts[i + 1] + ")");
    }
    return entries.join(";;");
}

QString Qt_Platform::application_folder()
{
    return folder_.isEmpty() ? QCoreApplication::applicationDirPath() : folder_;
}

QString Qt_Platform::temporary_folder()
{
    return temporary_root;
}

void Qt_Platform::message_box(QWidget* parent, Message_Kind kind, const QString& prompt, const QString& title,
                              const QString& detail)
{
    QMessageBox box(standard_icon(kind), title, breakable(prompt, parent), QMessageBox::Ok, parent);
    if (kind == Message_Kind::About)
        box.setIconPixmap(QApplication::windowIcon().pixmap(64));
    box.setInformativeText(detail);
    // File names and error lines can be copied from it.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    run_dialog(box);
}

bool Qt_Platform::ask(QWidget* parent, const QString& question, const QString& title)
{
    QMessageBox box(QMessageBox::Question, title, breakable(question, parent), QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::No);
    return run_dialog(box) == QMessageBox::Yes;
}

void Qt_Platform::withdraw_dialogs()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isVisible())
            dialog->reject();
}

bool Qt_Platform::show_open(QWidget* parent, const QString& proposed, const QString& filter, QString& chosen)
{
    return file_dialog(parent, false, proposed, qt_filter(filter), chosen);
}

bool Qt_Platform::show_save(QWidget* parent, const QString& proposed, const QString& filter, QString& chosen)
{
    return file_dialog(parent, true, proposed, qt_filter(filter), chosen);
}
