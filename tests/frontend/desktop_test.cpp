// VintrelFrontEnd as a user meets it: the installed program in a real window on a desktop
// with a window manager (see on_desktop), driven by the keyboard through xdotool and looked at
// with xprop and xwininfo.

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "support/disc.h"
#include "support/raw_cd.h"
#include "support/readers.h"
#include "scratch_files.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

// The screen of on_desktop.
constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 1024;
// How long a step of the user's may take to show, in milliseconds (a loaded machine is slow).
constexpr int PATIENCE_MS = 60000;

// Runs an X tool and gives what it printed.
QString tool(const QStringList& command)
{
    QProcess p;
    p.start(command.first(), command.mid(1));
    p.waitForFinished(30000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The visible top-level windows of a process.
QStringList windows_of(qint64 pid)
{
    return tool({"xdotool", "search", "--onlyvisible", "--pid", QString::number(pid)}).split('\n', Qt::SkipEmptyParts);
}

// Presses keys in the active window.
void keys(const QStringList& names)
{
    tool(QStringList{"xdotool", "key", "--delay", "50"} + names);
}

// A window's place and size on the screen with its frame, as xwininfo and the window
// manager's frame extents tell them.
QRect framed(const QString& window)
{
    const QString info = tool({"xwininfo", "-id", window});
    auto number = [&info](const char* label) {
        return QRegularExpression(QString(label) + ":\\s*(-?\\d+)").match(info).captured(1).toInt();
    };
    const QStringList extents = tool({"xprop", "-id", window, "_NET_FRAME_EXTENTS"}).section('=', 1).split(',');
    const int left = extents.value(0).trimmed().toInt(), right = extents.value(1).trimmed().toInt(),
              top = extents.value(2).trimmed().toInt(), bottom = extents.value(3).trimmed().toInt();
    return QRect(number("Absolute upper-left X") - left, number("Absolute upper-left Y") - top,
                 number("Width") + left + right, number("Height") + top + bottom);
}

// Whether a process that a pid file names is alive.
bool alive(const std::string& pid_file)
{
    std::ifstream in(pid_file);
    int pid = 0;
    return (in >> pid) && pid > 0 && kill(pid, 0) == 0;
}

}  // namespace

class Desktop_Test : public QObject {
    Q_OBJECT

    Scratch s;
    std::string temp_root, out_dir, raw_path, slow_app, real_app, child_pid;

    // Starts the front-end of folder with extra environment and arguments, and waits for its
    // window to show and take the focus; gives the window.
    QString start(QProcess& front, const std::string& folder, const QStringList& env, const QStringList& args)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("TMPDIR", QString::fromStdString(temp_root));
        e.insert("QT_QPA_PLATFORM", "xcb");
        for (const QString& entry : env)
            e.insert(entry.section('=', 0, 0), entry.section('=', 1));
        front.setProcessEnvironment(e);
        front.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        front.start(QString::fromStdString(folder + "/VintrelFrontEnd"), args);
        if (!front.waitForStarted(PATIENCE_MS))
            return QString();
        QString window;
        if (!QTest::qWaitFor([&] { return !(window = windows_of(front.processId()).value(0)).isEmpty(); }, PATIENCE_MS))
            return QString();
        tool({"xdotool", "windowactivate", "--sync", window});
        return window;
    }

    // Waits until the process shows n windows; true when it does.
    bool wait_for_windows(const QProcess& front, int n)
    {
        return QTest::qWaitFor([&] { return windows_of(front.processId()).size() == n; }, PATIENCE_MS);
    }

private slots:
    void initTestCase()
    {
        temp_root = s / "tmp";
        out_dir = s / "out";
        fs::create_directories(temp_root);
        fs::create_directories(out_dir);
        fixture::disc(s / "game.iso", {fixture::system_cnf(24), {"A.BIN;1", 40, 300000, 1}});
        const std::vector<uint8_t> raw = fixture::wrap_raw(fixture::read_file(s / "game.iso"), fixture::Raw_Kind::Mode1_2352);
        // A path of 200 characters, as deep folders of a game collection make them.
        std::string folder = s.dir;
        while (folder.size() < 150)
            folder += "/Games collection, disc images";
        fs::create_directories(folder);
        raw_path = folder + "/" + std::string(200 - folder.size() - 5, 'g') + ".bin";
        fixture::Image img = fixture::create(raw_path, 0);
        fixture::put(img, 0, raw);
        fixture::finish(img);
        // An installation of the programs, and one whose converter runs until stopped.
        real_app = s / "app";
        slow_app = s / "slow app";
        child_pid = s / "child.pid";
        for (const std::string& app : {real_app, slow_app}) {
            fs::create_directories(app);
            fs::copy_file(FRONTEND_BINARY, app + "/VintrelFrontEnd");
            fs::copy_file(VINTREL_BINARY, app + "/vintrel");
        }
        fs::copy_file(BIN2ISO_BINARY, real_app + "/bin2iso");
        write_file(slow_app + "/bin2iso",
                   "#!/bin/sh\nfor out; do :; done\nhead -c 1000000 /dev/zero > \"$out\"\nsleep 1000 &\necho $! > '" + child_pid +
                       "'\nprintf '\\r 10%%  1.0 of 10.0 MiB  1.0 MiB/s'\nwait\n",
                   true);
    }

    void a_desktop_program_that_opens_the_file_it_is_given_and_ends_with_its_window()
    {
        QProcess front;
        const QString window = start(front, real_app, {}, {QString::fromStdString(raw_path)});
        QVERIFY(!window.isEmpty());
        // The window names itself as the desktop entry expects, and shows the installed icon.
        QCOMPARE(tool({"xdotool", "getwindowname", window}).trimmed(), QString("Vintrel Windows Frontend"));
        const QString wm_class = tool({"xprop", "-id", window, "WM_CLASS"});
        QFile entry(DESKTOP_ENTRY);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString desktop = QString::fromUtf8(entry.readAll());
        const QString startup_class = QRegularExpression("\nStartupWMClass=(.*)\n").match(desktop).captured(1);
        QVERIFY(!startup_class.isEmpty());
        QVERIFY2(wm_class.trimmed().endsWith(", \"" + startup_class + "\""), qPrintable(wm_class));
        QVERIFY(desktop.contains("\nExec=VintrelFrontEnd %f\n"));
        QVERIFY(desktop.contains(QRegularExpression("\nMimeType=.*application/x-cue;.*\n")));
        QVERIFY(tool({"xprop", "-id", window, "_NET_WM_ICON"}).contains("Icon (48 x 48)"));
        // Enter converts the file it was given to the name proposed beside it: the notice,
        // then the run, then its message, each answered with Enter.
        keys({"Return"});
        QVERIFY(wait_for_windows(front, 2));
        keys({"Return"});
        const std::string output = raw_path.substr(0, raw_path.size() - 4) + ".iso";
        QVERIFY(QTest::qWaitFor([&] { return fs::exists(output) && windows_of(front.processId()).size() == 2; }, PATIENCE_MS));
        QCOMPARE(listed_extents(output).at("/SYSTEM.CNF;1"), 12231L);
        keys({"Return"});
        QVERIFY(wait_for_windows(front, 1));
        // Closed from the window manager, the program ends.
        tool({"xdotool", "windowactivate", "--sync", window});
        keys({"alt+F4"});
        QVERIFY(front.waitForFinished(PATIENCE_MS));
        QCOMPARE(front.exitStatus(), QProcess::NormalExit);
        QCOMPARE(front.exitCode(), 0);
        fs::remove(output);
    }

    void at_scale_2_long_paths_fit_the_screen_a_run_shows_one_window_and_closing_ends_it()
    {
        // A path of 200 characters without a blank, which no line break can split.
        const QString unbroken = QString::fromStdString(temp_root) + "/" + QString(200 - temp_root.size() - 5, 'x') + ".bin";
        QProcess front;
        const QString window = start(front, slow_app, {"QT_SCALE_FACTOR=2"}, {unbroken});
        QVERIFY(!window.isEmpty());
        const QRect screen(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        const QRect before = framed(window);
        QVERIFY2(screen.contains(before),
                 qPrintable(QString("%1,%2 %3x%4").arg(before.x()).arg(before.y()).arg(before.width()).arg(before.height())));
        // The message that names it fits the screen too.
        keys({"Return"});
        QVERIFY(wait_for_windows(front, 2));
        for (const QString& w : windows_of(front.processId()))
            QVERIFY(screen.contains(framed(w)));
        keys({"Return"});
        QVERIFY(wait_for_windows(front, 1));
        // A run in progress: one window, the same place and size.
        keys({"alt+i", "ctrl+a"});
        tool({"xdotool", "type", "--delay", "5", QString::fromStdString(raw_path)});
        keys({"alt+o", "ctrl+a"});
        tool({"xdotool", "type", "--delay", "5", QString::fromStdString(out_dir + "/game.iso")});
        keys({"Return"});
        QVERIFY(wait_for_windows(front, 2));
        for (const QString& w : windows_of(front.processId()))
            QVERIFY(screen.contains(framed(w)));
        keys({"Return"});
        QVERIFY(QTest::qWaitFor([&] { return alive(child_pid); }, PATIENCE_MS));
        QTest::qWait(500);
        QCOMPARE(windows_of(front.processId()), QStringList({window}));
        QCOMPARE(framed(window), before);
        // Closed mid-run, it asks; Yes stops the converter, removes what the run made, and ends.
        keys({"alt+F4"});
        QVERIFY(wait_for_windows(front, 2));
        keys({"alt+y"});
        QVERIFY(front.waitForFinished(PATIENCE_MS));
        QCOMPARE(front.exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&] { return !alive(child_pid); }, PATIENCE_MS));
        QVERIFY(names_in(temp_root).empty());
        QVERIFY(names_in(out_dir).empty());
        fs::remove(child_pid);
    }

    void a_window_destroyed_by_another_program_ends_it_as_a_close_does()
    {
        // Destroyed while the notice before a run shows (the run must not start then), mid-run
        // (the converter running), and while the result of a run shows.
        for (const QString when : {"notice", "mid-run", "result"}) {
            const bool mid_run = when == "mid-run";
            QProcess front;
            const QString window = start(front, when == "result" ? real_app : slow_app, {}, {QString::fromStdString(raw_path)});
            QVERIFY(!window.isEmpty());
            keys({"Return"});
            QVERIFY(wait_for_windows(front, 2));
            if (when != "notice")
                keys({"Return"});
            const std::string output = raw_path.substr(0, raw_path.size() - 4) + ".iso";
            if (mid_run)
                QVERIFY(QTest::qWaitFor([&] { return alive(child_pid); }, PATIENCE_MS));
            else if (when == "result")
                QVERIFY(QTest::qWaitFor([&] { return fs::exists(output) && windows_of(front.processId()).size() == 2; },
                                        PATIENCE_MS));
            tool({"xdotool", "windowclose", window});
            QVERIFY(front.waitForFinished(PATIENCE_MS));
            QCOMPARE(front.exitStatus(), QProcess::NormalExit);
            QCOMPARE(front.exitCode(), 0);
            QVERIFY(QTest::qWaitFor([&] { return !alive(child_pid); }, PATIENCE_MS));
            if (when == "notice")
                QVERIFY(!fs::exists(child_pid));
            QVERIFY(names_in(temp_root).empty());
            const std::string folder = fs::path(raw_path).parent_path();
            std::set<std::string> left = {fs::path(raw_path).filename().string()};
            if (when == "result")
                left.insert(fs::path(output).filename().string());
            QVERIFY(names_in(folder) == left);
            fs::remove(output);
            fs::remove(child_pid);
        }
    }

    void help_and_version_need_no_display()
    {
        for (const char* option : {"--version", "--help"}) {
            QProcess front;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.remove("DISPLAY");
            front.setProcessEnvironment(e);
            front.start(FRONTEND_BINARY, {option});
            QVERIFY(front.waitForFinished(PATIENCE_MS));
            QCOMPARE(front.exitCode(), 0);
            const QString text = QString::fromLocal8Bit(front.readAllStandardOutput());
            QVERIFY2(option[2] == 'v' ? text == "VintrelFrontEnd " VINTREL_VERSION "\n" : text.contains("[IMAGE]"),
                     qPrintable(text));
        }
    }

    void asked_to_end_mid_run_it_stops_the_run_and_cleans_up()
    {
        QProcess front;
        const QString window = start(front, slow_app, {}, {QString::fromStdString(raw_path)});
        QVERIFY(!window.isEmpty());
        keys({"Return"});
        QVERIFY(wait_for_windows(front, 2));
        keys({"Return"});
        QVERIFY(QTest::qWaitFor([&] { return alive(child_pid); }, PATIENCE_MS));
        // As a session does at logout.
        kill(pid_t(front.processId()), SIGTERM);
        QVERIFY(front.waitForFinished(PATIENCE_MS));
        QCOMPARE(front.exitStatus(), QProcess::NormalExit);
        QVERIFY(QTest::qWaitFor([&] { return !alive(child_pid); }, PATIENCE_MS));
        QVERIFY(names_in(temp_root).empty());
        const std::string folder = fs::path(raw_path).parent_path();
        QVERIFY(names_in(folder) == std::set<std::string>({fs::path(raw_path).filename().string()}));
        fs::remove(child_pid);
    }
};

QTEST_GUILESS_MAIN(Desktop_Test)
#include "desktop_test.moc"
