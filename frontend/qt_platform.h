#pragma once
// The platform layer on a Linux desktop with Qt. Each started program runs as a child process
// in a session of its own, its output and errors read through a pseudo-terminal (so that the
// programs draw their progress lines) and reported as they come; the window never waits on it.

#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <mutex>

#include "platform.h"

class Qt_Platform : public Platform {
public:
    // folder: the application folder; empty for the folder of the running program.
    explicit Qt_Platform(const QString& folder = QString());
    ~Qt_Platform() override;

    QString application_folder() override;
    QString temporary_folder() override;
    Program_Id start_program(const QStringList& command, const Program_Events& events, QString& error) override;
    void stop_program(Program_Id program) override;
    File_Facts file_facts(const QString& path) override;
    QByteArray read_start(const QString& path, qint64 bytes) override;
    bool output_target(const QString& output, Output_Target& target, QString& error) override;
    bool same_file(const QString& a, const QString& b) override;
    Storage storage(const QString& folder) override;
    void in_background(QObject* context, std::function<std::function<void()>()> work) override;
    QString make_private_folder(const QString& parent, bool hidden, QString& error) override;
    void remove_private_folder(const QString& folder) override;
    bool replace_file(const QString& from, const QString& to, QString& error) override;
    void message_box(QWidget* parent, Message_Kind kind, const QString& prompt, const QString& title,
                     const QString& detail = QString()) override;
    bool ask(QWidget* parent, const QString& question, const QString& title) override;
    void withdraw_dialogs() override;
    bool show_open(QWidget* parent, const QString& proposed, const QString& filter, QString& chosen) override;
    bool show_save(QWidget* parent, const QString& proposed, const QString& filter, QString& chosen) override;

    // Where private folders for intermediate images are made, and the programs' TMPDIR; the
    // user's temporary folder unless set.
    QString temporary_root;

    // A started program (qt_programs.cpp).
    struct Child;

private:
    // Watches the terminal and the process of the program id (its record c) to report what it
    // writes and its ending, and readies the timer that makes it end once asked to.
    void follow(Program_Id id, Child& c);
    // Reads what the program's terminal holds and reports it.
    void drain(Program_Id id);
    // The program has ended: its terminal drained and closed, its ending reported.
    void ended(Program_Id id, int status);

    QString folder_;
    Program_Id next_id_ = 1;
    std::map<Program_Id, std::unique_ptr<Child>> children_;
    QHash<QString, int> folder_locks_;  // the lock held in each private folder made
    std::mutex folder_locks_mutex_;     // guards folder_locks_: folders are made and removed away from the window's thread
};

// The dialog filter list "description|pattern|description|pattern" in Qt's form.
QString qt_filter(const QString& filter);
