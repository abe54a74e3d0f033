#pragma once
// The platform operations that the form and the conversion run need, behind one interface:
// the real one in qt_platform.h, a recording one in the tests.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

class QObject;
class QWidget;

// A program started through the platform; 0 for none.
using Program_Id = quint64;

// What a started program reports while it runs; each call comes from the event loop, never
// from inside start_program or stop_program.
struct Program_Events {
    std::function<void(const QString& text)> output;  // text it wrote, output and errors alike
    std::function<void(int status)> ended;            // its exit status; -1 when a signal ended it
};

// What the file system says of a path.
struct File_Facts {
    bool exists = false;
    bool folder = false;
    bool readable = false;
    bool executable = false;  // a file that can be run
    qint64 size = 0;
    QString reason;  // why it cannot be read (or else run), when it exists and cannot
    QString other;   // what it is when neither a regular file nor a folder ("a named pipe (FIFO)")
};

// An output name followed through its symbolic links as the programs follow them (as cp does).
struct Output_Target {
    QString path;         // the file that is written: the name itself, or where its links lead
    bool exists = false;  // a file is there, to be replaced
};

// A folder's file system, as far as a run needs it.
struct Storage {
    bool writable = false;  // files can be made in the folder
    QString reason;         // why not
    quint64 device = 0;     // the file system it lies on
    qint64 free = 0;        // bytes free for the user
};

// The icon of a message box.
enum class Message_Kind { Information, Warning, Critical, About };

class Platform {
public:
    virtual ~Platform() = default;

    // The folder that holds the front-end's program file, without a trailing slash.
    virtual QString application_folder() = 0;

    // The user's temporary folder ($TMPDIR, else /tmp), which the started programs are given
    // as their TMPDIR.
    virtual QString temporary_folder() = 0;

    // Starts command[0] with the other entries as its arguments, each one argument, and
    // returns at once; gives 0 with error set when it cannot be started.
    virtual Program_Id start_program(const QStringList& command, const Program_Events& events, QString& error) = 0;

    // Asks a running program (and what it started) to end, and makes it end if it has not
    // soon after; returns at once. Its ending is reported as any other.
    virtual void stop_program(Program_Id program) = 0;

    // What the file system says of path; never opens it.
    virtual File_Facts file_facts(const QString& path) = 0;

    // Up to bytes bytes from the start of a regular file; empty when it cannot be read or is
    // no regular file (a pipe or a device is never waited for).
    virtual QByteArray read_start(const QString& path, qint64 bytes) = 0;

    // Follows the output's name to the file that a run writes; gives false with error (the
    // rest of a line that begins with the name: "is a symbolic link to X, which does not
    // exist") when no run may write it: a link that must not be followed, something that is
    // no regular file, or a file that this user could not write or replace.
    virtual bool output_target(const QString& output, Output_Target& target, QString& error) = 0;

    // Whether two paths name the same existing file (by any path, links included).
    virtual bool same_file(const QString& a, const QString& b) = 0;

    // The file system of an existing folder, and whether files can be made in it.
    virtual Storage storage(const QString& folder) = 0;

    // Runs work away from the window's thread, where it may call file_facts, read_start,
    // output_target, same_file, storage, temporary_folder, make_private_folder,
    // remove_private_folder and replace_file (each may wait on a stuck mount),
    // then runs the step work gives back on context's thread unless context is gone by then.
    virtual void in_background(QObject* context, std::function<std::function<void()>()> work) = 0;

    // Makes a new private folder in parent (hidden: its name starts with a dot), first
    // removing the ones that killed front-ends left there; gives its path, or an empty text
    // with error set.
    virtual QString make_private_folder(const QString& parent, bool hidden, QString& error) = 0;

    // Removes a private folder and everything in it.
    virtual void remove_private_folder(const QString& folder) = 0;

    // Renames from (in a folder inside the folder of to) over to in one step and makes it
    // durable; the new file takes the mode of the file it replaces (and its owner, when run
    // as root). to is a target as output_target gave it. Gives false with error set, leaving
    // to as it was.
    virtual bool replace_file(const QString& from, const QString& to, QString& error) = 0;

    // A modal message box with an OK button, the icon of kind, and detail below the prompt.
    virtual void message_box(QWidget* parent, Message_Kind kind, const QString& prompt, const QString& title,
                             const QString& detail = QString()) = 0;

    // A modal question with Yes and No, No the default; gives true for Yes.
    virtual bool ask(QWidget* parent, const QString& question, const QString& title) = 0;

    // Closes the modal dialogs that are open, each as if the user had cancelled it (No, OK,
    // Cancel); returns at once, and the calls that show them return afterwards.
    virtual void withdraw_dialogs() = 0;

    // The open or save dialog, proposing proposed and offering filter ("description|pattern|..."):
    // gives true with the chosen path when the user confirms, false when the user cancels.
    virtual bool show_open(QWidget* parent, const QString& proposed, const QString& filter, QString& chosen) = 0;
    virtual bool show_save(QWidget* parent, const QString& proposed, const QString& filter, QString& chosen) = 0;
};
