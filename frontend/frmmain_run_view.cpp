// How the form shows a run: locked but for Cancel, its step, progress and details, and the
// message that ends it.

#include "frmmain.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "elided_label.h"

namespace {

// A duration as "1:05" or "1:02:05".
QString duration_text(double seconds)
{
    const qint64 s = qint64(seconds + 0.5);
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Shows work going on without a figure.
void show_busy(QProgressBar* bar)
{
    bar->setRange(0, 0);
    bar->setFormat(QString());
}

}  // namespace

void frmmain::set_running(bool running)
{
    // Taken before the boxes that may hold the keyboard are locked.
    if (running)
        focus_before_run_ = focusWidget();
    for (QWidget* w : std::initializer_list<QWidget*>{Frame2, Frame3, Command2})
        w->setEnabled(!running);
    menuBar()->setEnabled(!running);
    Command4->setEnabled(running);
    Progress1->setEnabled(running);
    enable_mode_boxes();
    // During the run the keyboard is at Details (Cancel takes none: Esc is its key); after
    // it, back where it was.
    if (running) {
        if (focusWidget() == nullptr || !focusWidget()->isEnabled())
            Command5->setFocus();
    } else if (focus_before_run_ && focus_before_run_->isEnabled()) {
        focus_before_run_->setFocus();
    } else if (focusWidget() == nullptr || !focusWidget()->isEnabled() || focusWidget() == Command4) {
        Command2->setFocus();
    }
}

bool frmmain::confirm(const QString& question)
{
    return platform.ask(this, question, APPLICATION_TITLE);
}

void frmmain::tell(Message_Kind kind, const QString& text)
{
    platform.message_box(this, kind, text, APPLICATION_TITLE);
}

bool frmmain::closing() const
{
    return state.CloseAfterRun;
}

QObject* frmmain::owner()
{
    return this;
}

void frmmain::checks_begun()
{
    Label3->set_full_text(QString::fromUtf8("Checking the files\u2026"));
    Command2->setEnabled(false);
}

void frmmain::checks_ended(bool started)
{
    if (started)
        return;
    // Refused or declined: the form is as before the press, its status line empty.
    Label3->set_full_text(QString());
    Command2->setEnabled(!running());
}

void frmmain::run_started()
{
    Text7->clear();
    set_running(true);
}

void frmmain::show_step(int n, int m, const QString& text)
{
    Label3->set_full_text(QStringLiteral("Step %1 of %2: %3").arg(n).arg(m).arg(text));
    // Busy until the program tells its progress.
    show_busy(Progress1);
}

void frmmain::show_progress(const Step_Progress& progress)
{
    if (progress.percent < 0) {
        show_busy(Progress1);
        return;
    }
    QString format = QStringLiteral("%p%");
    if (progress.bytes_per_second > 0)
        format += QStringLiteral("   %1 MB/s").arg(progress.bytes_per_second / 1e6, 0, 'f', 1);
    if (progress.seconds_left >= 0)
        format += "   " + duration_text(progress.seconds_left) + " left";
    Progress1->setFormat(format);
    Progress1->setRange(0, 100);
    Progress1->setValue(progress.percent);
}

void frmmain::show_cancelling()
{
    Label3->set_full_text(QString::fromUtf8("Cancelling\u2026"));
    show_busy(Progress1);
    Command4->setEnabled(false);
}

void frmmain::add_details(const QStringList& lines)
{
    for (const QString& line : lines)
        Text7->appendPlainText(line);
}

void frmmain::run_ended(const Run_Report& result)
{
    // A question whether to cancel the run has lost its reason: it goes, and the result shows
    // as for any run (the user may need its warnings); closing then needs no question.
    if (asking_to_quit_)
        platform.withdraw_dialogs();
    set_running(false);
    Label3->set_full_text(result.message.section(QLatin1Char('\n'), 0, 0));
    Progress1->setRange(0, 100);
    Progress1->setValue(result.outcome == Run_Outcome::Done ? 100 : 0);
    Progress1->setFormat(QString());
    if (state.CloseAfterRun) {
        close();
        return;
    }
    platform.message_box(this, result.kind, result.message, APPLICATION_TITLE);
}
