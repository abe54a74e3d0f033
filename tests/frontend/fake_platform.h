#pragma once
// A recording platform for the form's tests: it logs every operation in order, keeps a small
// file system of its own, and plays the programs it "starts": each writes the pieces of
// output it was given, one per turn of the event loop, and ends with the status it was given.

#include <QEventLoop>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "background.h"
#include "platform.h"

class Fake_Platform : public Platform {
public:
    // How a program behaves: picked by the name at the end of its path.
    struct Script {
        QStringList output;      // what it writes, a piece per turn of the event loop
        int exit_status = 0;     // -1: ended by a signal
        bool starts = true;      // false: it cannot be started
        bool until_stopped = false;  // it runs until stopped
        int writes = -1;         // the argument that names the file it writes, or -1
    };
    // A file: its bytes (its size, when larger than them), and whether it can be read.
    struct File {
        QByteArray bytes;
        qint64 size = -1;
        bool readable = true;
        bool executable = false;
    };

    QString folder = "/opt/vintrel app";
    QString temporary = "/tmp";
    QStringList log;                           // operations in order
    QList<std::optional<QString>> answers;     // dialog answers in order; nullopt is a cancel
    QList<bool> replies;                       // answers to questions, in order (then No)
    QList<QString> proposed;                   // file names the dialogs proposed
    QList<QString> filters;                    // filters the dialogs offered
    QHash<QString, Script> scripts;            // "bin2iso", "vintrel"
    QMap<QString, File> files;                 // the files, by path
    QMap<QString, Storage> folders;            // the folders, by path
    QMap<QString, QString> others;             // files that are no regular file, and what they are
    QMap<QString, QString> links;              // symbolic links, and where they lead
    QMap<QString, QString> unreplaceable;      // files the user may not replace, and why
    QList<QPair<QString, QString>> same;       // pairs of paths that name one file
    std::function<void(const QString& entry)> on_log;  // called with each entry as it is logged
    QString replace_error;                     // replace_file fails with it when set
    bool hold_questions = false;               // a question stays open until withdrawn (then No)
    int turns = 0;                             // turns of the event loop that programs took
    bool threaded = false;                     // background work on threads of its own, else at once
    QString stuck;                             // a call of stuck_in on this path waits until release()
    QString stuck_in = "file_facts";           // file_facts, make_private_folder or replace_file

    // Lets the file checks that wait on the stuck path go on.
    void release()
    {
        const std::lock_guard<std::mutex> lock(stuck_mutex);
        released = true;
        stuck_wait.notify_all();
    }

    // Whether a file check waits on the stuck path now.
    bool stuck_waiting()
    {
        const std::lock_guard<std::mutex> lock(stuck_mutex);
        return waiting > 0;
    }

    Fake_Platform()
    {
        for (const QString& f : {QString("/"), QString("/in"), QString("/out"), QString("/tmp"), folder})
            folders[f] = Storage{true, QString(), 1, 1000LL * 1000 * 1000 * 1000};
        scripts["bin2iso"].writes = 2;
        scripts["vintrel"].writes = 3;
        for (const char* program : {"bin2iso", "vintrel"})
            files[folder + "/" + QString(program)] = File{"program", -1, true, true};
    }

    // Adds an entry to the log.
    void note(const QString& entry)
    {
        log << entry;
        if (on_log)
            on_log(entry);
    }

    QString application_folder() override { return folder; }
    QString temporary_folder() override { return temporary; }

    Program_Id start_program(const QStringList& command, const Program_Events& events, QString& error) override
    {
        note("start " + command.join(" | "));
        const QString name = command.value(0).section('/', -1);
        if (command.isEmpty() || command[0] != folder + "/" + name || !scripts.value(name).starts) {
            error = command.value(0) + " is not there or cannot be run";
            return 0;
        }
        Script script = scripts.value(name);
        // bin2iso names its file last (after --no-sync, for an intermediate image).
        if (name == "bin2iso")
            script.writes = int(command.size()) - 1;
        // vintrel p and g name their file in the second place.
        if (name == "vintrel" && (command.value(1) == "p" || command.value(1) == "g"))
            script.writes = 2;
        const Program_Id id = ++last;
        programs.insert(id, Program{command, script, events, 0, false});
        if (script.writes > 0)
            files[command.value(script.writes)] = File{"partial", -1, true};
        QTimer::singleShot(0, [this, id] { turn(id); });
        return id;
    }

    void stop_program(Program_Id id) override
    {
        Program& p = programs[id];
        note("stop " + p.command[0].section('/', -1));
        p.stopped = true;
    }

    File_Facts file_facts(const QString& path) override
    {
        wait_if_stuck("file_facts", path);
        File_Facts facts;
        if (files.contains(path)) {
            const File& f = files[path];
            facts = {true, false, f.readable, f.executable, f.size < 0 ? f.bytes.size() : f.size,
                     f.readable && f.executable ? QString() : "Permission denied", others.value(path)};
        } else if (folders.contains(path)) {
            facts = {true, true, true, false, 0, QString(), QString()};
        }
        return facts;
    }

    QByteArray read_start(const QString& path, qint64 bytes) override
    {
        if (others.contains(path))
            return QByteArray();
        return files.value(path).bytes.left(bytes);
    }

    bool output_target(const QString& output, Output_Target& target, QString& error) override
    {
        target.path = links.value(output, output);
        target.exists = files.contains(target.path);
        error = unreplaceable.value(target.path);
        return error.isEmpty();
    }

    bool same_file(const QString& a, const QString& b) override
    {
        return same.contains({a, b}) || same.contains({b, a});
    }

    Storage storage(const QString& path) override
    {
        return folders.value(path, Storage{false, "No such file or directory", 0, 0});
    }

    void in_background(QObject* context, std::function<std::function<void()>()> work) override
    {
        if (threaded) {
            run_in_background(context, std::move(work));
            return;
        }
        // At once, so that the tests read the form's answer as soon as they asked.
        const std::function<void()> step = work();
        if (step)
            step();
    }

    QString make_private_folder(const QString& parent, bool hidden, QString& error) override
    {
        wait_if_stuck("make_private_folder", parent);
        if (!folders.value(parent).writable) {
            error = "cannot make a folder in " + parent + ": Permission denied";
            return QString();
        }
        const QString made = parent + (hidden ? "/.run" : "/run") + QString::number(++made_folders);
        folders[made] = folders[parent];
        note("make " + made);
        return made;
    }

    void remove_private_folder(const QString& path) override
    {
        note("remove " + path);
        folders.remove(path);
        for (const QString& f : files.keys())
            if (f.startsWith(path + "/"))
                files.remove(f);
    }

    bool replace_file(const QString& from, const QString& to, QString& error) override
    {
        wait_if_stuck("replace_file", to);
        note("replace " + from + " -> " + to);
        if (!replace_error.isEmpty()) {
            error = replace_error;
            return false;
        }
        files[to] = files.take(from);
        return true;
    }

    void message_box(QWidget*, Message_Kind kind, const QString& prompt, const QString& title,
                     const QString& detail) override
    {
        static const char* const kinds[] = {"information", "warning", "critical", "about"};
        note(QString("%1 %2: %3").arg(kinds[int(kind)], title, prompt) + (detail.isEmpty() ? "" : " [" + detail + "]"));
    }

    bool ask(QWidget*, const QString& question, const QString&) override
    {
        note("ask " + question);
        if (hold_questions) {
            QEventLoop open;
            held = &open;
            QTimer::singleShot(10000, &open, &QEventLoop::quit);
            open.exec();
            held = nullptr;
            note("question closed");
            return false;
        }
        return !replies.isEmpty() && replies.takeFirst();
    }

    void withdraw_dialogs() override
    {
        note("withdraw dialogs");
        if (held != nullptr)
            held->quit();
    }

    bool show_open(QWidget*, const QString& name, const QString& filter, QString& chosen) override
    {
        return answer("open", name, filter, chosen);
    }

    bool show_save(QWidget*, const QString& name, const QString& filter, QString& chosen) override
    {
        return answer("save", name, filter, chosen);
    }

    // The entries logged with this start.
    QStringList logged(const QString& start) const
    {
        QStringList found;
        for (const QString& e : log)
            if (e.startsWith(start))
                found << e;
        return found;
    }

private:
    struct Program {
        QStringList command;
        Script script;
        Program_Events events;
        int piece;
        bool stopped;
    };
    QHash<Program_Id, Program> programs;
    Program_Id last = 0;
    QEventLoop* held = nullptr;  // the loop of the question held open
    std::mutex stuck_mutex;      // guards released and waiting
    std::condition_variable stuck_wait;
    bool released = false;
    int waiting = 0;             // file checks waiting on the stuck path
    int made_folders = 0;

    // Waits until release() when the call and path are the stuck ones.
    void wait_if_stuck(const QString& call, const QString& path)
    {
        if (stuck.isEmpty() || path != stuck || call != stuck_in)
            return;
        std::unique_lock<std::mutex> lock(stuck_mutex);
        ++waiting;
        stuck_wait.wait(lock, [this] { return released; });
        --waiting;
    }

    // One turn of a program: its next piece of output, or its end.
    void turn(Program_Id id)
    {
        ++turns;
        Program& p = programs[id];
        const QString name = p.command[0].section('/', -1);
        if (!p.stopped && p.piece < p.script.output.size()) {
            const QString piece = p.script.output[p.piece++];
            p.events.output(piece);
        } else if (p.stopped || !p.script.until_stopped) {
            const int status = p.stopped ? -1 : p.script.exit_status;
            if (status == 0 && p.script.writes > 0)
                files[p.command.value(p.script.writes)] = File{"written by " + name.toUtf8(), -1, true};
            note("ended " + name);
            const Program_Events events = p.events;
            events.ended(status);
            return;
        }
        QTimer::singleShot(0, [this, id] { turn(id); });
    }

    bool answer(const char* which, const QString& name, const QString& filter, QString& chosen)
    {
        note(QString("%1 dialog proposing \"%2\"").arg(which, name));
        proposed << name;
        filters << filter;
        std::optional<QString> a = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        if (!a)
            return false;
        chosen = *a;
        return true;
    }
};
