#pragma once
// How the conversion run reports to whoever shows it (the form, or a test).

#include <QString>
#include <QStringList>

#include "platform.h"

class QObject;

// How a run ended.
enum class Run_Outcome { Done, Failed, Cancelled };

// The message that closes a run.
struct Run_Report {
    Run_Outcome outcome = Run_Outcome::Done;
    Message_Kind kind = Message_Kind::Information;
    QString message;
};

// A step's progress as its program reports it.
struct Step_Progress {
    int percent = -1;             // -1: not known: work goes on without a figure
    double bytes_per_second = 0;  // 0: not known yet
    double seconds_left = -1;     // -1: not known yet
};

class Run_View {
public:
    virtual ~Run_View() = default;
    // Asks a question with Yes and No, No the default; true for Yes.
    virtual bool confirm(const QString& question) = 0;
    // Tells something, modally, before anything starts.
    virtual void tell(Message_Kind kind, const QString& text) = 0;
    // Whether the view is going away, so that no run may start any more.
    virtual bool closing() const = 0;
    // The object whose life bounds the run's checks: once it is gone, their answer is dropped.
    virtual QObject* owner() = 0;
    // The checks of a run have begun: no other run may be asked for meanwhile.
    virtual void checks_begun() = 0;
    // The checks have ended; started tells whether a run followed.
    virtual void checks_ended(bool started) = 0;
    // The run has started: the form takes no input but Cancel.
    virtual void run_started() = 0;
    // Step n of m has started.
    virtual void show_step(int n, int m, const QString& text) = 0;
    // The running step's progress; without a percentage, work going on.
    virtual void show_progress(const Step_Progress& progress) = 0;
    // Cancel was asked for; the program is being stopped.
    virtual void show_cancelling() = 0;
    // Lines for the details: the command lines and what the programs wrote.
    virtual void add_details(const QStringList& lines) = 0;
    // The run has ended and left nothing of its own behind.
    virtual void run_ended(const Run_Report& result) = 0;
};
