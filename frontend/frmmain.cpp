#include "frmmain.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "elided_label.h"
#include "path_box.h"
#include "run_checks.h"

namespace {

// The About box's text, the form's caption, the dialogs' filter lists, the question on closing
// during a run.
const char* const ABOUT_TEXT =
    "This is basicaly a windows frontend for Vintrel. With the added automatic image conversion. "
    "Major Thanks to zub for Vintrel.     Coded by Vormisko";
const char* const TITLE = "Vintrel Windows Frontend";
const char* const INPUT_FILTER =
    "CD images (*.cue *.bin *.img *.ccd *.chd *.iso)|*.cue *.bin *.img *.ccd *.chd *.iso|All files (*)|*";
const char* const OUTPUT_FILTER = "Iso image (*.iso)|*.iso|All files (*)|*";
const char* const DUMMY_FILTER = "All files (*)|*";
const char* const QUIT_QUESTION = "A conversion is running. Cancel it and quit?";
// Characters that a path box shows at least.
constexpr int PATH_CHARACTERS = 36;
// Lines that the details show at once, and at the least where the screen is short.
constexpr int DETAIL_LINES = 10;
constexpr int DETAIL_LINES_AT_LEAST = 3;
// Lines that the details keep.
constexpr int DETAIL_LIMIT = 5000;

// A control of kind T with its name and caption, in container.
template <typename T>
T* make(QWidget* container, const char* name, const QString& caption)
{
    T* control = new T(caption, container);
    control->setObjectName(name);
    return control;
}

// A button that keeps its natural width, centred in its row.
QHBoxLayout* centred(QWidget* button)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(button);
    row->addStretch(1);
    return row;
}

// A run mode's option button with its tooltip, in frame.
QRadioButton* mode_option(QGroupBox* frame, const char* name, const QString& caption, const QString& help)
{
    auto* option = make<QRadioButton>(frame, name, caption);
    option->setToolTip(help);
    return option;
}

// A box for a whole number in frame, below its label, which gives it the keyboard; gives the
// box.
QLineEdit* number_box(QGroupBox* frame, QLabel*& label, const char* label_name, const QString& caption,
                      const char* box_name, const QString& help)
{
    label = make<QLabel>(frame, label_name, caption);
    auto* box = make<QLineEdit>(frame, box_name, "");
    box->setToolTip(help);
    label->setBuddy(box);
    return box;
}

// Fills a path frame: its box above its Browse button; gives the box.
Path_Box* path_frame(QGroupBox* frame, const char* box_name, const QString& box_help, QPushButton*& browse,
                     const char* browse_name, const QString& browse_caption, const QString& browse_help)
{
    auto* box = new Path_Box(box_help, frame);
    box->setObjectName(box_name);
    browse = make<QPushButton>(frame, browse_name, browse_caption);
    browse->setToolTip(browse_help);
    auto* column = new QVBoxLayout(frame);
    column->addWidget(box);
    column->addLayout(centred(browse));
    return box;
}

}  // namespace

QString proposed_output_name(Platform& platform, const QString& input)
{
    const QFileInfo in(input);
    const QString plain = in.dir().filePath(in.completeBaseName() + ".iso");
    if (plain != input && !platform.file_facts(plain).exists)
        return plain;
    return in.dir().filePath(in.completeBaseName() + "-gs2.iso");
}

frmmain::frmmain(Platform& platform_layer)
    : platform(platform_layer)
{
    setObjectName("frmmain");
    setWindowTitle(TITLE);
    setAcceptDrops(true);
    Mnuabout = menuBar()->addAction("A&bout");
    Mnuabout->setObjectName("Mnuabout");

    QWidget* client = new QWidget(this);
    client->setObjectName("client");
    setCentralWidget(client);
    make_path_frames(client);
    make_options(client);
    make_program_boxes(client);
    make_run_controls(client);
    lay_out(client);
    connect_controls();

    Form_Load();
    set_running(false);
    Text1->setFocus();
}

void frmmain::make_path_frames(QWidget* client)
{
    Frame1 = make<QGroupBox>(client, "Frame1", "&Input Image");
    Text1 = path_frame(Frame1, "Text1",
                       "The raw CD image to convert: a cue sheet, .bin, .img, .ccd, .chd or .iso image. Type its "
                       "path, drop it here or choose it with Browse.",
                       Command1, "Command1", "B&rowse", "Choose the input image");
    Frame2 = make<QGroupBox>(client, "Frame2", "&Output Image");
    Text2 = path_frame(Frame2, "Text2",
                       "The image to write (in Dummy Creator, the dummy file). An existing file is replaced only "
                       "when you agree, and only once the new one is complete.",
                       Command3, "Command3", "Bro&wse", "Choose where the new image goes");

    Command2 = make<QPushButton>(client, "Command2", "&Convert");
    Command2->setToolTip("Run the chosen mode (Enter)");
    // The frames' mnemonics reach their boxes, not the Browse button last used in them.
    Frame1->installEventFilter(this);
    Frame2->installEventFilter(this);
}

void frmmain::make_options(QWidget* client)
{
    Frame3 = make<QGroupBox>(client, "Frame3", "Options");
    Option1 = mode_option(Frame3, "Option1", "&Auto Mode",
                          "Insert a hole of zero sectors where the image allows it, so that SYSTEM.CNF can lie at "
                          "sector 12231 without overwriting anything");
    Option2 = mode_option(Frame3, "Option2", "&Normal Mode", "Insert the hole from the sector in the Lba box");
    Text3 = number_box(Frame3, Label1, "Label1", "&Lba", "Text3",
                       "The sector where the hole starts (Normal Mode): a whole number");
    Option3 = mode_option(Frame3, "Option3", "&Patcher Mode",
                          "Write SYSTEM.CNF to sector 12231 of a converted copy, over what lay there");
    Option4 = mode_option(Frame3, "Option4", "&Dummy Creator",
                          "Write a file of zero bytes, as large as the Size box says");
    Text4 = number_box(Frame3, Label2, "Label2", "&Size", "Text4",
                       "The size of the dummy file in bytes (Dummy Creator): a whole number");
    auto* options = new QVBoxLayout(Frame3);
    for (QWidget* w : std::initializer_list<QWidget*>{Option1, Option2, Label1, Text3, Option3, Option4, Label2, Text4})
        options->addWidget(w);
    options->addStretch(1);
    const int digits = fontMetrics().horizontalAdvance(QStringLiteral("4294967295"));
    Text3->setMinimumWidth(digits);
    Text4->setMinimumWidth(digits);
}

void frmmain::make_program_boxes(QWidget* client)
{
    Text5 = make<QLineEdit>(client, "Text5", "Text5");
    Text5->setVisible(false);
    Text6 = make<QLineEdit>(client, "Text6", "");
    Text6->setVisible(false);
}

void frmmain::make_run_controls(QWidget* client)
{
    Label3 = new Elided_Label(client);
    Label3->setObjectName("Label3");
    Progress1 = new QProgressBar(client);
    Progress1->setObjectName("Progress1");
    Progress1->setFormat(QString());
    Command4 = make<QPushButton>(client, "Command4", "Cancel");
    Command4->setToolTip("Stop the run and remove what it has written so far (Esc)");
    // Only Esc and a click cancel: the keyboard never rests on Cancel, so that no Enter or
    // space meant for a notice or for Convert stops a run.
    Command4->setFocusPolicy(Qt::NoFocus);
    Command5 = new QToolButton(client);
    Command5->setObjectName("Command5");
    Command5->setText("D&etails");
    Command5->setCheckable(true);
    Command5->setArrowType(Qt::RightArrow);
    Command5->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Command5->setToolTip("Show or hide what the programs wrote");
    Text7 = new QPlainTextEdit(client);
    Text7->setObjectName("Text7");
    Text7->setReadOnly(true);
    // Long paths wrap where they must, so that every line reads without scrolling sideways.
    Text7->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Text7->setMaximumBlockCount(DETAIL_LIMIT);
    Text7->setFont(QFont("Monospace"));
    // As tall as its lines, or shorter down to a few when the screen has no more room.
    const int margins = 2 * Text7->frameWidth() + 8;
    Text7->setMaximumHeight(Text7->fontMetrics().lineSpacing() * DETAIL_LINES + margins);
    Text7->setMinimumHeight(Text7->fontMetrics().lineSpacing() * DETAIL_LINES_AT_LEAST + margins);
    Text7->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    Text7->setVisible(false);
}

void frmmain::lay_out(QWidget* client)
{
    // The arrangement of the original form: the two path frames and Convert on the left, the
    // options on the right; below them the run's progress and its details. Every control is as
    // large as its text needs, the path boxes widen with the window, and nothing changes size
    // or place during or after a run.
    auto* progress = new QHBoxLayout;
    progress->addWidget(Progress1, 1);
    progress->addWidget(Command4);
    progress->addWidget(Command5);
    auto* grid = new QGridLayout(client);
    grid->addWidget(Frame1, 0, 0);
    grid->addWidget(Frame2, 1, 0);
    grid->addLayout(centred(Command2), 2, 0);
    grid->addWidget(Frame3, 0, 1, 3, 1);
    grid->addWidget(Label3, 3, 0, 1, 2);
    grid->addLayout(progress, 4, 0, 1, 2);
    grid->addWidget(Text7, 5, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(2, 1);
    grid->setRowStretch(5, 1);
    const int path_width = fontMetrics().averageCharWidth() * PATH_CHARACTERS;
    Text1->setMinimumWidth(path_width);
    Text2->setMinimumWidth(path_width);

    // Keyboard focus follows the tab indexes of the form; frames and labels take none.
    QWidget* order[] = {Text1, Command1, Command2, Text2, Command3, Option1, Option2, Text3,
                        Option3, Option4, Text4, Text5, Text6, Command4, Command5, Text7};
    for (size_t i = 0; i + 1 < sizeof order / sizeof order[0]; ++i)
        setTabOrder(order[i], order[i + 1]);
}

void frmmain::connect_controls()
{
    Text1->dropped = [this](const QString& path) { open_input(path); };
    // The output follows the input as it stands, however it changed (typed, pasted, dropped,
    // browsed), so that Enter converts it to its own name at any moment.
    connect(Text1, &QLineEdit::textChanged, this, [this](const QString& text) { propose_output(box_path(text)); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QToolButton::clicked, this, [this] { Command5_Click(); });
    const struct {
        QRadioButton* button;
        qint16 mode;
    } modes[] = {{Option1, 1}, {Option2, 2}, {Option3, 3}, {Option4, 4}};
    for (const auto& m : modes)
        connect(m.button, &QRadioButton::toggled, this, [this, mode = m.mode](bool on) {
            if (on)
                Option_Click(mode);
        });
    connect(Mnuabout, &QAction::triggered, this, [this] { Mnuabout_Click(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (Command4->isEnabled())
            Command4->click();
    });
}

frmmain::~frmmain()
{
    // The input box's signals must not reach a form that is half gone.
    disconnect(Text1, nullptr, this, nullptr);
}

void frmmain::Form_Load()
{
    const QString folder = platform.application_folder();
    Text6->setText(folder + "/vintrel");
    Text5->setText(folder + "/bin2iso");
    Option1->setChecked(true);
    state.RunMode = 1;
    CommonDialog1.Filter = INPUT_FILTER;
}

QString frmmain::show_dialog(bool save, const QString& proposed)
{
    QString chosen;
    const bool confirmed = save ? platform.show_save(this, proposed, state.RunMode == 4 ? DUMMY_FILTER : OUTPUT_FILTER,
                                                     chosen)
                                : platform.show_open(this, proposed, CommonDialog1.Filter, chosen);
    return confirmed ? chosen : QString();
}

void frmmain::Command1_Click()
{
    const QString chosen = show_dialog(false, box_path(Text1->text()));
    // A cancelled dialog leaves the path as it was.
    if (!chosen.isEmpty())
        open_input(chosen);
}

void frmmain::Command3_Click()
{
    // Proposed: the name already there, else the name for the input, found off this thread.
    const QString proposed = box_path(Text2->text());
    const QString input = box_path(Text1->text());
    if (!proposed.isEmpty() || input.isEmpty()) {
        browse_output(proposed);
        return;
    }
    Platform* p = &platform;
    ++lookups_;
    platform.in_background(this, [this, p, input]() -> std::function<void()> {
        const QString name = proposed_output_name(*p, input);
        return [this, name] {
            --lookups_;
            browse_output(name);
        };
    });
}

void frmmain::browse_output(const QString& proposed)
{
    QString chosen = show_dialog(true, proposed);
    if (chosen.isEmpty())
        return;
    if (state.RunMode != 4 && QFileInfo(chosen).suffix().isEmpty())
        chosen += ".iso";
    Text2->setText(chosen);
}

void frmmain::open_input(const QString& path)
{
    // A relative path names a file of the folder the program was started in.
    Text1->setText(box_path(path));
    // The same path again changes no text, and proposes nothing by itself.
    propose_output(box_path(path));
}

void frmmain::propose_output(const QString& input)
{
    if (state.RunMode == 4 || input.isEmpty() || !output_proposed())
        return;
    const quint64 asked = ++proposals_;
    Platform* p = &platform;
    ++lookups_;
    platform.in_background(this, [this, p, input, asked]() -> std::function<void()> {
        const QString name = proposed_output_name(*p, input);
        return [this, name, asked] {
            --lookups_;
            // A later input's name, Dummy Creator, or a name the user typed meanwhile wins.
            if (asked != proposals_ || state.RunMode == 4 || !output_proposed())
                return;
            proposed_output_ = name;
            Text2->setText(name);
        };
    });
}

bool frmmain::output_proposed() const
{
    // A name the user typed or chose stays.
    return Text2->text().trimmed().isEmpty() || Text2->text() == proposed_output_;
}

void frmmain::Command2_Click()
{
    if (running())
        return;
    // The last run's outcome goes, so that a refusal or a No leaves no "Done" standing.
    Label3->set_full_text(QString());
    Progress1->reset();
    Run_Request request;
    request.mode = state.RunMode;
    request.input = Text1->text();
    request.output = Text2->text();
    request.lba = Text3->text();
    request.size = Text4->text();
    request.converter = Text5->text();
    request.vintrel = Text6->text();
    start_run(run_, platform, *this, request);
}

void frmmain::Command4_Click()
{
    cancel_run(run_);
}

void frmmain::Command5_Click()
{
    const bool shown = Command5->isChecked();
    Command5->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    if (shown == Text7->isVisible())
        return;
    // The window grows by the details and shrinks by them again, never past the screen (with
    // its frame): there the details are shorter.
    const int spacing = centralWidget()->layout()->spacing();
    const int change = (shown ? Text7->maximumHeight() : Text7->height()) + spacing;
    int height = this->height() + (shown ? change : -change);
    Text7->setVisible(shown);
    // The window's least size follows at once, so that it can shrink.
    centralWidget()->layout()->activate();
    layout()->activate();
    const QScreen* s = screen();
    const int frame = frameGeometry().height() - this->height();
    if (s != nullptr)
        height = qMin(height, s->availableGeometry().height() - frame);
    height = qMax(height, minimumSizeHint().height());
    resize(width(), height);
    // A window whose lower edge would pass the screen's moves up as far as it must.
    if (s != nullptr && frameGeometry().top() + frame + height > s->availableGeometry().bottom() + 1)
        move(frameGeometry().left(), qMax(s->availableGeometry().top(), s->availableGeometry().bottom() + 1 - frame - height));
}

void frmmain::Option_Click(qint16 mode)
{
    state.RunMode = mode;
    enable_mode_boxes();
}

void frmmain::enable_mode_boxes()
{
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Text3})
        w->setEnabled(state.RunMode == 2);
    for (QWidget* w : std::initializer_list<QWidget*>{Label2, Text4})
        w->setEnabled(state.RunMode == 4);
    Frame1->setEnabled(state.RunMode != 4 && !running());
}

void frmmain::Mnuabout_Click()
{
    platform.message_box(this, Message_Kind::About, ABOUT_TEXT, "About", "Version " VINTREL_VERSION);
}

bool frmmain::running() const
{
    return run_.active || run_.checking;
}

bool frmmain::looking_up() const
{
    return lookups_ > 0;
}

void frmmain::quit_now()
{
    state.CloseAfterRun = true;
    // Nobody is left to answer a dialog; each one gives its cancelling answer.
    platform.withdraw_dialogs();
    if (run_.active)
        cancel_run(run_);
    else
        close();
}

void frmmain::closeEvent(QCloseEvent* event)
{
    // Checks that wait on a stuck path keep nothing open: their answer is dropped.
    if (run_.checking) {
        drop_checks(run_);
        checks_ended(false);
    }
    if (!run_.active) {
        event->accept();
        return;
    }
    // The run stops first: its program is stopped and what it made removed; then the window
    // closes, and with it the program.
    event->ignore();
    if (state.CloseAfterRun || asking_to_quit_)
        return;
    asking_to_quit_ = true;
    const bool quit = platform.ask(this, QUIT_QUESTION, APPLICATION_TITLE);
    asking_to_quit_ = false;
    if (!quit)
        return;
    if (run_.active)
        quit_now();
    else
        close();
}

void frmmain::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    // Enter presses the button that has the focus, else Convert; during a run, nothing.
    if (running())
        return;
    auto* button = qobject_cast<QAbstractButton*>(focusWidget());
    if (button != nullptr && qobject_cast<QRadioButton*>(button) == nullptr && button->isEnabled())
        button->click();
    else if (Command2->isEnabled())
        Command2->click();
}

bool frmmain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Shortcut && (watched == Frame1 || watched == Frame2)) {
        (watched == Frame1 ? Text1 : Text2)->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmmain::dragEnterEvent(QDragEnterEvent* event)
{
    if (!running() && state.RunMode != 4 && !dropped_file(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void frmmain::dropEvent(QDropEvent* event)
{
    const QString path = dropped_file(event->mimeData());
    if (running() || path.isEmpty())
        return;
    event->acceptProposedAction();
    open_input(path);
}
