// The started programs of the Qt platform layer: each in a session of its own on a
// pseudo-terminal, followed through Qt's event loop.

#include "qt_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How long a program asked to stop may take before it is made to, in milliseconds.
constexpr int STOP_GRACE_MS = 500;
// How long the start of a program may take before it counts as failed, in milliseconds.
constexpr int START_MS = 10000;

// Opens a pseudo-terminal; gives its master side and the path of its slave side, or -1.
int open_terminal(QByteArray& slave)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0)
            close(master);
        return -1;
    }
    slave = ptsname(master);
    // Lines as written, without a carriage return added before each line end.
    termios modes;
    if (tcgetattr(master, &modes) == 0) {
        modes.c_oflag &= static_cast<tcflag_t>(~ONLCR);
        tcsetattr(master, TCSANOW, &modes);
    }
    winsize size{24, 100, 0, 0};
    ioctl(master, TIOCSWINSZ, &size);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return master;
}

// Calls f from the event loop, once what runs now has returned.
template <typename F>
void later(F f)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
}

// Sets process up to run command with its output and errors on the terminal whose slave side
// is slave, in a session of its own, with temporary as its TMPDIR and no input.
void set_up_process(QProcess& process, const QStringList& command, const QByteArray& slave, const QString& temporary)
{
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    // Nobody answers a prompt: standard input ends at once.
    process.setStandardInputFile(QProcess::nullDevice());
    // The temporary folder whose room the run counted is the one the programs use (bin2iso
    // extracts a CHD there).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temporary);
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([slave] {
        // A session of its own, so that stopping it reaches what it starts; the terminal
        // becomes its controlling terminal. It is asked to end when the front-end dies.
        setsid();
        const int fd = open(slave.constData(), O_RDWR);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            if (fd > STDERR_FILENO)
                close(fd);
        }
        prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
}

}  // namespace

struct Qt_Platform::Child {
    QProcess process;
    int terminal = -1;  // the pseudo-terminal's master side, -1 once closed
    std::unique_ptr<QSocketNotifier> notifier;
    QStringDecoder decoder{QStringDecoder::System};
    Program_Events events;
    QTimer kill_timer;  // makes a program asked to stop end
    bool running = true;
};

Qt_Platform::Qt_Platform(const QString& folder)
    : temporary_root(QDir::tempPath()), folder_(folder)
{
}

Qt_Platform::~Qt_Platform()
{
    for (auto& [id, c] : children_) {
        QObject::disconnect(&c->process, nullptr, nullptr, nullptr);
        if (c->running && c->process.processId() > 0) {
            kill(-pid_t(c->process.processId()), SIGKILL);
            c->process.waitForFinished(2000);
        }
        if (c->terminal >= 0)
            close(c->terminal);
    }
    for (auto it = folder_locks_.begin(); it != folder_locks_.end(); ++it)
        close(it.value());
}

void Qt_Platform::drain(Program_Id id)
{
    auto it = children_.find(id);
    if (it == children_.end() || it->second->terminal < 0)
        return;
    Child& c = *it->second;
    char buffer[65536];
    QByteArray got;
    for (;;) {
        const ssize_t n = read(c.terminal, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, static_cast<int>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing more for now (EAGAIN), or every writer is gone (EIO): then the terminal
        // stays readable, and is not watched any more.
        if (n == 0 || errno != EAGAIN)
            if (c.notifier)
                c.notifier->setEnabled(false);
        break;
    }
    if (!got.isEmpty() && c.events.output)
        c.events.output(c.decoder.decode(got));
}

void Qt_Platform::ended(Program_Id id, int status)
{
    auto it = children_.find(id);
    if (it == children_.end())
        return;
    drain(id);
    Child& c = *it->second;
    c.running = false;
    c.kill_timer.stop();
    c.notifier.reset();
    if (c.terminal >= 0) {
        close(c.terminal);
        c.terminal = -1;
    }
    // The record goes once the process has finished emitting; the ending is reported after.
    std::unique_ptr<Child> done = std::move(it->second);
    children_.erase(it);
    later([child = std::shared_ptr<Child>(std::move(done)), status] {
        if (child->events.ended)
            child->events.ended(status);
    });
}

void Qt_Platform::follow(Program_Id id, Child& c)
{
    c.notifier = std::make_unique<QSocketNotifier>(c.terminal, QSocketNotifier::Read);
    // Connected before the start, so that no output and no ending can be missed.
    QObject::connect(c.notifier.get(), &QSocketNotifier::activated, c.notifier.get(), [this, id] { drain(id); });
    QObject::connect(&c.process, &QProcess::finished, &c.process, [this, id](int code, QProcess::ExitStatus how) {
        ended(id, how == QProcess::NormalExit ? code : -1);
    });
    c.kill_timer.setSingleShot(true);
    c.kill_timer.setInterval(STOP_GRACE_MS);
    QObject::connect(&c.kill_timer, &QTimer::timeout, &c.kill_timer, [&c] {
        if (c.running && c.process.processId() > 0)
            kill(-pid_t(c.process.processId()), SIGKILL);
    });
}

Program_Id Qt_Platform::start_program(const QStringList& command, const Program_Events& events, QString& error)
{
    if (command.isEmpty()) {
        error = "the command line is empty";
        return 0;
    }
    const QString program = command.first();
    if (!QFileInfo(program).isExecutable() || QFileInfo(program).isDir()) {
        error = program + " is not there or cannot be run";
        return 0;
    }
    QByteArray slave;
    const int terminal = open_terminal(slave);
    if (terminal < 0) {
        error = "no terminal could be opened for " + program + ": " + QString::fromLocal8Bit(strerror(errno));
        return 0;
    }
    const Program_Id id = next_id_++;
    auto owned = std::make_unique<Child>();
    Child& c = *owned;
    c.terminal = terminal;
    c.events = events;
    set_up_process(c.process, command, slave, temporary_root);
    follow(id, c);
    children_.emplace(id, std::move(owned));
    c.process.start(QIODevice::ReadOnly);
    if (!c.process.waitForStarted(START_MS)) {
        error = program + " could not start: " + c.process.errorString();
        children_.erase(id);
        close(terminal);
        return 0;
    }
    return id;
}

void Qt_Platform::stop_program(Program_Id program)
{
    auto it = children_.find(program);
    if (it == children_.end() || !it->second->running)
        return;
    Child& c = *it->second;
    if (c.process.processId() <= 0)
        return;
    // Asked first (vintrel then removes what it has not finished), made to soon after.
    kill(-pid_t(c.process.processId()), SIGTERM);
    c.kill_timer.start();
}
