#pragma once
// The form frmmain: its controls, laid out from the font in use, and the handlers of its
// events. It hands each press of Convert to the conversion run as a plain request, and shows
// the run through the run's view interface.

#include <QMainWindow>
#include <QPointer>

#include "conversion_run.h"
#include "form_state.h"
#include "platform.h"
#include "run_view.h"

class Elided_Label;
class Path_Box;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

class frmmain : public QMainWindow, public Run_View {
public:
    explicit frmmain(Platform& platform);
    ~frmmain() override;

    // Controls, named as on the form.
    QGroupBox* Frame1;
    QGroupBox* Frame2;
    QGroupBox* Frame3;
    Path_Box* Text1;
    Path_Box* Text2;
    QLineEdit* Text3;
    QLineEdit* Text4;
    QLineEdit* Text5;
    QLineEdit* Text6;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QRadioButton* Option3;
    QRadioButton* Option4;
    QLabel* Label1;
    QLabel* Label2;
    QAction* Mnuabout;
    Common_Dialog CommonDialog1;
    // The run: its step or outcome, its progress, Cancel, and the details with their button.
    Elided_Label* Label3;
    QProgressBar* Progress1;
    QPushButton* Command4;
    QToolButton* Command5;
    QPlainTextEdit* Text7;

    Form_State state;
    Platform& platform;

    // Start-up of the form.
    void Form_Load();
    // Input Browse.
    void Command1_Click();
    // Output Browse.
    void Command3_Click();
    // Convert.
    void Command2_Click();
    // Cancel of the run in progress.
    void Command4_Click();
    // Details: shows or hides what the programs wrote.
    void Command5_Click();
    // The mode option buttons.
    void Option_Click(qint16 mode);
    // The About box.
    void Mnuabout_Click();

    // Puts path in the Input box and proposes the output's name beside it.
    void open_input(const QString& path);
    // Whether a run is in progress, or its checks.
    bool running() const;
    // Whether a name for the output is being looked for, away from the window's thread.
    bool looking_up() const;
    // Stops the run in progress without asking, closes the open dialogs, and closes the window
    // once the run has stopped; no run starts any more.
    void quit_now();

    // The view of the run.
    bool confirm(const QString& question) override;
    void tell(Message_Kind kind, const QString& text) override;
    bool closing() const override;
    QObject* owner() override;
    void checks_begun() override;
    void checks_ended(bool started) override;
    void run_started() override;
    void show_step(int n, int m, const QString& text) override;
    void show_progress(const Step_Progress& progress) override;
    void show_cancelling() override;
    void add_details(const QStringList& lines) override;
    void run_ended(const Run_Report& result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Alt with a path frame's key: the keyboard to its box.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Makes the Input and Output frames, each a path box and its Browse, and Convert.
    void make_path_frames(QWidget* client);
    // Makes the Options frame: the four modes, the Lba and Size boxes.
    void make_options(QWidget* client);
    // Makes the hidden boxes that hold the programs' paths.
    void make_program_boxes(QWidget* client);
    // Makes the run's controls: its step, its progress, Cancel, and the details with their button.
    void make_run_controls(QWidget* client);
    // Arranges the controls in client and sets the keyboard's order through them.
    void lay_out(QWidget* client);
    // Connects the controls to their handlers, and Esc to Cancel.
    void connect_controls();
    // Locks the form's input but Cancel while running, and undoes it.
    void set_running(bool running);
    // Enables the boxes of the run mode, and only those.
    void enable_mode_boxes();
    // Puts the output name for input in the Output box, unless the user has chosen one; the
    // name is found away from the window's thread, and only the newest one asked for is put.
    void propose_output(const QString& input);
    // Whether the Output box holds the name the form proposed, or nothing.
    bool output_proposed() const;
    // The save dialog of the Output Browse, proposing proposed.
    void browse_output(const QString& proposed);
    // Shows the shared dialog (save or open) proposing proposed; gives the chosen path, or
    // an empty text when the user cancelled.
    QString show_dialog(bool save, const QString& proposed);

    Conversion_Run run_;
    QString proposed_output_;  // the output name the form proposed, while the box holds it
    quint64 proposals_ = 0;    // output names asked for, so that only the newest is put
    int lookups_ = 0;          // output names asked for and not yet answered
    QPointer<QWidget> focus_before_run_;  // where the keyboard was when the run started
    bool asking_to_quit_ = false;         // the question on closing during a run is open
};

// The output name proposed for an input image: NAME.iso beside it, or NAME-gs2.iso when that
// is the input itself or exists already.
QString proposed_output_name(Platform& platform, const QString& input);
