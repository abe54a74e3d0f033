#pragma once
// The conversion run of the Convert button. It checks the request, asks before an existing
// output is replaced, runs bin2iso and vintrel one after the other with every file they
// write in private folders, and renames the result over the output only once every step has
// succeeded: a failed or cancelled run leaves the output as it was.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "platform.h"
#include "run_request.h"
#include "run_view.h"

// One step of a run: a program's command line and what the step is called.
struct Run_Step {
    QStringList command;
    QString text;
    bool converter = false;  // the step of bin2iso, whose image vintrel then works on
};

// A run, from the press of Convert to its end.
struct Conversion_Run {
    Platform* platform = nullptr;
    Run_View* view = nullptr;
    Run_Request request;
    QString input;                 // the input image's path
    QString output;                // the output's path
    Output_Target target;          // the file it names, where its links lead, and whether it was there
    QString temporary_folder;      // private folder of the intermediate image, or empty
    QString output_folder;         // private folder beside the target, or empty
    QString new_output;            // the file that becomes the output, in output_folder
    QList<QPair<QString, QString>> names;  // private names, and what the user knows them as
    QList<Run_Step> steps;
    int step = -1;                 // the step running
    Program_Id program = 0;        // its program
    QString pending;               // what the program wrote that is not a whole line yet
    QStringList lines;             // its whole lines
    QStringList warnings;          // the programs' warnings, in the user's names
    QStringList converter_warnings;  // bin2iso's, in the sectors of the image it wrote
    bool checking = false;         // the checks run, away from the window's thread
    quint64 checks = 0;            // the checks begun, so that only the newest are answered
    bool active = false;           // a program of the run is running
    bool cancelling = false;       // Cancel was asked for
};

// Starts the checks of the request away from the window's thread; once they have passed, asks
// before an existing output is replaced and starts the first step. Gives false when a run or
// its checks are under way already. The view hears of a refusal or of a kept file through
// checks_ended, and of nothing when it is gone before the checks end.
bool start_run(Conversion_Run& run, Platform& platform, Run_View& view, const Run_Request& request);

// Forgets the checks under way: their answer, when it comes, starts nothing and tells nothing.
void drop_checks(Conversion_Run& run);

// Stops the running program; the run then ends as cancelled. Does nothing between runs.
void cancel_run(Conversion_Run& run);
