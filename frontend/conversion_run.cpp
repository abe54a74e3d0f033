#include "conversion_run.h"

#include <QFileInfo>

#include "run_checks.h"
#include "run_output.h"

namespace {

// The notice before a conversion starts.
const char* const PATIENCE = "Please be patient this might be a while";
// The name of the intermediate image in its private folder.
const char* const INTERMEDIATE = "temp.iso";

// The steps of the request's mode; intermediate is the converted image.
QList<Run_Step> steps_of(const Conversion_Run& run, const QString& intermediate)
{
    const Run_Request& r = run.request;
    const QString convert = "Converting " + run.input + " with bin2iso";
    quint32 number = 0;
    switch (r.mode) {
    case MODE_AUTO:
    case MODE_NORMAL: {
        QStringList tool = {r.vintrel, r.mode == MODE_AUTO ? "a" : "n", intermediate, run.new_output};
        if (r.mode == MODE_NORMAL && box_number(r.lba, number))
            tool << QString::number(number);
        // The intermediate image is read at once and deleted: it need not reach the disk.
        return {{{r.converter, "--no-sync", run.input, intermediate}, convert, true},
                {tool, "Building " + run.output + " with vintrel"}};
    }
    case MODE_PATCHER:
        return {{{r.converter, run.input, intermediate}, convert, true},
                {{r.vintrel, "p", intermediate}, "Patching the converted copy of " + run.input + " with vintrel"}};
    default:
        box_number(r.size, number);
        return {{{r.vintrel, "g", run.new_output, QString::number(number)},
                 "Writing the dummy file " + run.output + " with vintrel"}};
    }
}

// Removes folders away from the window's thread (a removal may wait on a stuck mount), then
// runs then, if any, on it.
void remove_folders(Conversion_Run& run, const QStringList& folders, std::function<void()> then)
{
    Platform* p = run.platform;
    p->in_background(run.view->owner(), [p, folders, then]() -> std::function<void()> {
        for (const QString& folder : folders)
            if (!folder.isEmpty())
                p->remove_private_folder(folder);
        return then;
    });
}

// Removes the run's private folders, then runs then.
void clean_up(Conversion_Run& run, std::function<void()> then)
{
    const QStringList folders = {run.temporary_folder, run.output_folder};
    run.temporary_folder.clear();
    run.output_folder.clear();
    remove_folders(run, folders, std::move(then));
}

// Ends the run: its folders go, then the view is told how it ended.
void finish(Conversion_Run& run, Run_Outcome outcome, QString message)
{
    run.program = 0;
    Message_Kind kind = Message_Kind::Information;
    if (outcome == Run_Outcome::Failed) {
        kind = Message_Kind::Critical;
        if (run.target.exists)
            message += "\n\n" + run.output + " was left as it was.";
    } else if (outcome == Run_Outcome::Cancelled) {
        message = "The run was cancelled; " + run.output +
                  (run.target.exists ? " was left as it was." : " was not written.");
    } else if (!run.warnings.isEmpty()) {
        kind = Message_Kind::Warning;
        message += "\n\n" + run.warnings.join(QLatin1Char('\n'));
    }
    Conversion_Run* r = &run;
    const Run_Report report = {outcome, kind, message};
    clean_up(run, [r, report] {
        r->active = false;
        r->view->run_ended(report);
    });
}

// A size as the result tells it: "512 bytes", or "1.5 GB (1500000000 bytes)".
QString size_in_full(qint64 bytes)
{
    return bytes < 1000 * 1000 ? size_text(bytes) : size_text(bytes) + " (" + QString::number(bytes) + " bytes)";
}

// The hole that vintrel's step inserted, from the lines it wrote (Auto Mode: the start it
// chose; Normal Mode: the Lba box's); false when they do not tell it.
bool told_hole(const Conversion_Run& run, quint32& start, quint32& count)
{
    return (run.request.mode == MODE_AUTO ? told_number(run.lines, "^LBA selected : (\\d+)$", start)
                                          : box_number(run.request.lba, start)) &&
           told_number(run.lines, "^Finished inserting (\\d+) sectors", count);
}

// The message of a successful run; new_size is the size of the file written.
QString done_message(const Conversion_Run& run, qint64 new_size)
{
    if (run.request.mode == MODE_DUMMY) {
        quint32 bytes = 0;
        box_number(run.request.size, bytes);
        return "Done: the dummy file " + run.output + " of " + size_in_full(bytes) + " was written.";
    }
    const QString done = "Done: SYSTEM.CNF now lies at sector 12231 of " + run.output;
    if (run.request.mode == MODE_PATCHER)
        return done + ", a patched copy of " + run.input + ".";
    quint32 start = 0, count = 0;
    if (!told_hole(run, start, count))
        return done + ".";
    const QString hole = count == 0 ? QStringLiteral("no sectors were inserted")
                         : count == 1 ? QStringLiteral("1 sector of zeros was inserted at sector %1").arg(start)
                                      : QStringLiteral("%1 sectors of zeros were inserted at sector %2").arg(count).arg(start);
    return done + ": " + hole + ", and the new image is " + size_in_full(new_size) + ".";
}

// Every step has succeeded: the new file takes the output's name, away from the window's
// thread (the rename and its sync may wait on a stuck mount); the run ends once it has.
void complete(Conversion_Run& run)
{
    Conversion_Run* r = &run;
    Platform* p = run.platform;
    const QString from = run.new_output;
    const QString to = run.target.path;
    p->in_background(run.view->owner(), [r, p, from, to]() -> std::function<void()> {
        const qint64 new_size = p->file_facts(from).size;
        QString error;
        const bool placed = p->replace_file(from, to, error);
        return [r, new_size, placed, error] {
            if (!placed)
                finish(*r, Run_Outcome::Failed, "The new file could not be put in place as " + r->output + ": " + error);
            else
                finish(*r, Run_Outcome::Done, done_message(*r, new_size));
        };
    });
}

// bin2iso's warnings as they hold for the output, once vintrel's step (whose lines the run
// holds) has ended: the sectors they list moved past the hole vintrel inserted, or said to
// be the converted image's where vintrel did not tell the hole.
QStringList converter_warnings_in_output(Conversion_Run& run)
{
    if (run.request.mode != MODE_AUTO && run.request.mode != MODE_NORMAL)
        return run.converter_warnings;
    quint32 start = 0, count = 0;
    const bool told = told_hole(run, start, count);
    QStringList moved;
    for (const QString& line : run.converter_warnings) {
        // A line that lists sectors is one whose numbers a hole at sector 0 would change.
        const bool lists_sectors = with_moved_sectors(line, 0, 1) != line;
        if (!lists_sectors)
            moved << line;
        else if (told)
            moved << with_moved_sectors(line, start, count);
        else
            moved << line + " (sector numbers of the image bin2iso wrote, before vintrel inserted sectors)";
    }
    if (told && moved != run.converter_warnings)
        run.view->add_details({QStringLiteral("In %1, the sectors of bin2iso's lines from sector %2 on lie %3 later.")
                                   .arg(run.output)
                                   .arg(start)
                                   .arg(count == 1 ? QStringLiteral("1 sector") : QStringLiteral("%1 sectors").arg(count))});
    return moved;
}

// Starts step number step of the run.
void start_step(Conversion_Run& run, int step);

// The program of the step wrote text.
void program_wrote(Conversion_Run& run, const QString& text)
{
    const QStringList lines = take_settled_lines(run.pending, text);
    run.lines += lines;
    if (!lines.isEmpty())
        run.view->add_details(lines);
    if (run.cancelling)
        return;
    // A line that settles where the progress line stood ends the figure: the copy is over (or
    // a message cut in), and the step goes on without one until a progress line is drawn again.
    // A progress line that arrives in pieces changes nothing meanwhile.
    const Step_Progress progress = progress_in(run.pending);
    if (progress.percent >= 0 || !lines.isEmpty())
        run.view->show_progress(progress);
}

// The program of the step has ended with status.
void program_ended(Conversion_Run& run, int status)
{
    // A last line without a line end, unless it is the progress line the program was stopped in.
    if (!run.pending.isEmpty())
        program_wrote(run, "\n");
    const Run_Step& step = run.steps[run.step];
    if (run.cancelling) {
        finish(run, Run_Outcome::Cancelled, QString());
        return;
    }
    if (status != 0) {
        QString message = step.text + (status < 0 ? QStringLiteral(" was stopped by a signal.")
                                                  : QStringLiteral(" failed (exit status %1).").arg(status));
        const QStringList errors = error_lines(run.lines);
        for (const QString& line : errors)
            message += (line == errors.first() ? "\n\n" : "\n") + with_names(line, run.names);
        finish(run, Run_Outcome::Failed, message);
        return;
    }
    QStringList warnings;
    for (const QString& line : warning_lines(run.lines))
        warnings << with_names(line, run.names);
    if (step.converter)
        run.converter_warnings += warnings;
    else
        run.warnings += converter_warnings_in_output(run) + warnings;
    if (run.step + 1 < run.steps.size()) {
        start_step(run, run.step + 1);
    } else {
        // No program is left to stop: Cancel now waits for the file to be put in place.
        run.program = 0;
        complete(run);
    }
}

void start_step(Conversion_Run& run, int step)
{
    run.step = step;
    run.pending.clear();
    run.lines.clear();
    const Run_Step& s = run.steps[step];
    run.view->show_step(step + 1, int(run.steps.size()), s.text);
    run.view->add_details({QStringLiteral("Step %1 of %2: %3").arg(step + 1).arg(run.steps.size()).arg(s.text),
                           "$ " + shell_line(s.command)});
    Conversion_Run* r = &run;
    QString error;
    const Program_Events events = {[r](const QString& text) { program_wrote(*r, text); },
                                   [r](int status) { program_ended(*r, status); }};
    run.program = run.platform->start_program(s.command, events, error);
    if (run.program == 0)
        finish(run, Run_Outcome::Failed, s.text + " could not start: " + error);
}

// The private folders of a run, or why one could not be made.
struct Private_Folders {
    QString output;     // beside the file the output's links lead to
    QString temporary;  // of the intermediate image, when the mode makes one
    QString error;
};

// Makes the private folders, away from the window's thread: beside the output, and for an
// intermediate image in the temporary folder when it goes there, else beside the output.
Private_Folders make_private_folders(Platform& p, const QString& beside, bool intermediate, bool in_temporary)
{
    Private_Folders made;
    made.output = p.make_private_folder(beside, true, made.error);
    if (made.output.isEmpty() || !intermediate)
        return made;
    QString ignored;
    if (in_temporary)
        made.temporary = p.make_private_folder(p.temporary_folder(), false, ignored);
    if (made.temporary.isEmpty())
        made.temporary = p.make_private_folder(beside, true, made.error);
    return made;
}

// Takes the folders made for the run and names its files; false when one is missing.
bool name_files(Conversion_Run& run, const Private_Folders& made)
{
    run.output_folder = made.output;
    run.temporary_folder = made.temporary;
    const bool has_intermediate = run.request.mode == MODE_AUTO || run.request.mode == MODE_NORMAL;
    if (run.output_folder.isEmpty() || (has_intermediate && run.temporary_folder.isEmpty()))
        return false;
    const QString beside = QFileInfo(run.target.path).absolutePath();
    run.new_output = run.output_folder + "/" + QFileInfo(run.output).fileName();
    const QString intermediate = has_intermediate ? run.temporary_folder + "/" + INTERMEDIATE : run.new_output;
    // The programs name these files; the user knows them by the names of the form. Only a
    // converted image of its own (Auto, Normal) is known by the input's name: in Patcher Mode
    // it is the output, and Dummy Creator has no input.
    const QString input_name = intermediate == run.new_output ? run.output : run.input;
    run.names = {{intermediate, input_name}, {run.new_output, run.output}, {run.output_folder, beside}};
    run.steps = steps_of(run, intermediate);
    return true;
}

// Whether the checks numbered checks are still the run's, not dropped meanwhile.
bool still_asked(const Conversion_Run& run, quint64 checks)
{
    return run.checking && run.checks == checks;
}

// The private folders are made: the run starts, or ends there.
void folders_made(Conversion_Run& run, const Private_Folders& made, quint64 checks)
{
    if (!still_asked(run, checks)) {
        // Dropped meanwhile (the window closed): what was made for it goes.
        remove_folders(run, {made.output, made.temporary}, nullptr);
        return;
    }
    run.checking = false;
    Run_View& view = *run.view;
    if (!name_files(run, made)) {
        Conversion_Run* r = &run;
        const QString error = made.error;
        clean_up(run, [r, error] {
            r->view->tell(Message_Kind::Critical, "No private folder could be made for the run: " + error);
            r->view->checks_ended(false);
        });
        return;
    }
    run.active = true;
    view.run_started();
    start_step(run, 0);
    view.checks_ended(true);
}

// The checks have ended with refused (empty when none): whether the run may go on, after the
// question before replacing and the notice.
bool ready_to_start(Conversion_Run& run, const QString& refused, quint64 checks)
{
    Run_View& view = *run.view;
    if (!refused.isEmpty()) {
        view.tell(Message_Kind::Warning, refused);
        return false;
    }
    if (run.target.exists && !view.confirm(run.output + " already exists. Do you want to replace it?"))
        return false;
    if (run.request.mode != MODE_DUMMY)
        view.tell(Message_Kind::Information, PATIENCE);
    // The window may have been closed while it asked or told.
    return !view.closing() && still_asked(run, checks);
}

// The checks have ended: the run asks, then makes its folders away from the window's thread.
void checked(Conversion_Run& run, const QString& refused, const Output_Target& target, const Run_Placement& placement,
             quint64 checks)
{
    run.target = target;
    if (!ready_to_start(run, refused, checks)) {
        // Checks dropped while a dialog was open have been ended by whoever dropped them.
        if (still_asked(run, checks)) {
            run.checking = false;
            run.view->checks_ended(false);
        }
        return;
    }
    Conversion_Run* r = &run;
    Platform* p = run.platform;
    const QString beside = QFileInfo(run.target.path).absolutePath();
    const bool intermediate = run.request.mode == MODE_AUTO || run.request.mode == MODE_NORMAL;
    const bool in_temporary = placement.intermediate_in_temporary;
    p->in_background(run.view->owner(), [r, p, beside, intermediate, in_temporary, checks]() -> std::function<void()> {
        const Private_Folders made = make_private_folders(*p, beside, intermediate, in_temporary);
        return [r, made, checks] { folders_made(*r, made, checks); };
    });
}

}  // namespace

bool start_run(Conversion_Run& run, Platform& platform, Run_View& view, const Run_Request& request)
{
    if (run.active || run.checking)
        return false;
    const quint64 checks = run.checks + 1;
    run = Conversion_Run();
    run.checks = checks;
    run.platform = &platform;
    run.view = &view;
    run.request = request;
    run.input = request.mode == MODE_DUMMY ? QString() : box_path(request.input);
    run.output = box_path(request.output);
    run.checking = true;
    view.checks_begun();
    Conversion_Run* r = &run;
    Platform* p = &platform;
    platform.in_background(view.owner(), [r, p, request, checks]() -> std::function<void()> {
        // Only the request's copy and the platform's file queries here: this is not the
        // window's thread.
        Output_Target target;
        Run_Placement placement;
        const QString refused = refusal(request, *p, target, placement);
        return [r, refused, target, placement, checks] {
            // Checks dropped meanwhile (the window closing) are answered by nobody.
            if (still_asked(*r, checks))
                checked(*r, refused, target, placement, checks);
        };
    });
    return true;
}

void drop_checks(Conversion_Run& run)
{
    run.checking = false;
    ++run.checks;
}

void cancel_run(Conversion_Run& run)
{
    if (!run.active || run.cancelling || run.program == 0)
        return;
    run.cancelling = true;
    run.view->show_cancelling();
    run.platform->stop_program(run.program);
}
