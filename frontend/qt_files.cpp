// The files and folders of the Qt platform layer.

#include "qt_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "background.h"
#include "fileio/io.h"
#include "fileio/output_name.h"
#include "fileio/replace.h"
#include "fileio/replace_rights.h"

namespace {

// Private folders are made under this name (with a dot before it when hidden).
const char* const PRIVATE_PREFIX = "VintrelFrontEnd-";
// The lock that a living front-end holds in each of its private folders.
const char* const LOCK_NAME = ".lock";

// The system's reason for the last failed call.
QString reason()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// A path as the system takes it.
QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Removes the private folders in parent whose front-end has died: nobody holds their lock.
void remove_abandoned(const QString& parent, const QString& prefix, const QHash<QString, int>& ours)
{
    const QDir dir(parent);
    for (const QString& name : dir.entryList({prefix + "*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString folder = dir.filePath(name);
        if (ours.contains(folder))
            continue;
        // Only a folder of this user's, not a link: in a shared folder such as /tmp anyone can
        // put a link under this name to a folder of the user's that holds a .lock.
        struct stat st;
        if (lstat(native(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
            continue;
        const int fd =
            open(native(folder + "/" + LOCK_NAME).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(folder).removeRecursively();
        close(fd);
    }
}

// What a file of mode is, when it is neither a regular file nor a folder; else empty.
QString other_kind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe (FIFO)";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return QString();
}

}  // namespace

File_Facts Qt_Platform::file_facts(const QString& path)
{
    File_Facts facts;
    const QFileInfo info(path);
    facts.exists = info.exists();
    if (!facts.exists)
        return facts;
    facts.folder = info.isDir();
    facts.size = info.size();
    struct stat st;
    if (stat(native(path).constData(), &st) == 0)
        facts.other = other_kind(st.st_mode);
    facts.readable = access(native(path).constData(), facts.folder ? R_OK | X_OK : R_OK) == 0;
    if (!facts.readable)
        facts.reason = reason();
    facts.executable = !facts.folder && access(native(path).constData(), X_OK) == 0;
    if (facts.readable && !facts.folder && !facts.executable)
        facts.reason = reason();
    return facts;
}

QByteArray Qt_Platform::read_start(const QString& path, qint64 bytes)
{
    // Without waiting: a pipe's open would wait for a writer, a device's for its medium.
    const int fd = open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QFile file;
    struct stat st;
    QByteArray start;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        start = file.read(bytes);
    file.close();
    close(fd);
    return start;
}

bool Qt_Platform::output_target(const QString& output, Output_Target& target, QString& error)
{
    // The rules of vintrel and bin2iso: links followed as cp follows them, and nothing
    // replaced that the user could not write.
    Output_Name out;
    std::string reason;
    if (resolve_output(native(output).constData(), out, &reason) != 0 || may_replace(out, &reason) != 0) {
        error = QString::fromLocal8Bit(reason.c_str());
        return false;
    }
    if (out.kind == Output_Kind::other) {
        error = "is " + (S_ISDIR(out.st.st_mode) ? QStringLiteral("a folder") : other_kind(out.st.st_mode)) +
                ", not a file";
        return false;
    }
    target.path = QFile::decodeName(QByteArray::fromStdString(out.path));
    target.exists = out.kind == Output_Kind::regular;
    return true;
}

bool Qt_Platform::same_file(const QString& a, const QString& b)
{
    struct stat sa, sb;
    return stat(native(a).constData(), &sa) == 0 && stat(native(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Storage Qt_Platform::storage(const QString& folder)
{
    Storage s;
    struct stat st;
    if (stat(native(folder).constData(), &st) != 0) {
        s.reason = reason();
        return s;
    }
    s.device = st.st_dev;
    s.writable = access(native(folder).constData(), W_OK | X_OK) == 0;
    if (!s.writable)
        s.reason = reason();
    s.free = QStorageInfo(folder).bytesAvailable();
    return s;
}

void Qt_Platform::in_background(QObject* context, std::function<std::function<void()>()> work)
{
    run_in_background(context, std::move(work));
}

QString Qt_Platform::make_private_folder(const QString& parent, bool hidden, QString& error)
{
    const QString prefix = QString(hidden ? "." : "") + PRIVATE_PREFIX;
    QHash<QString, int> ours;
    {
        const std::lock_guard<std::mutex> lock(folder_locks_mutex_);
        ours = folder_locks_;
    }
    remove_abandoned(parent, prefix, ours);
    QByteArray pattern = native(QDir(parent).filePath(prefix + "XXXXXX"));
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a folder in " + parent + ": " + reason();
        return QString();
    }
    const QString folder = QFile::decodeName(pattern);
    const int lock = open(native(folder + "/" + LOCK_NAME).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        error = "cannot make a file in " + folder + ": " + reason();
        if (lock >= 0)
            close(lock);
        QDir(folder).removeRecursively();
        return QString();
    }
    const std::lock_guard<std::mutex> guard(folder_locks_mutex_);
    folder_locks_.insert(folder, lock);
    return folder;
}

void Qt_Platform::remove_private_folder(const QString& folder)
{
    QDir(folder).removeRecursively();
    const std::lock_guard<std::mutex> lock(folder_locks_mutex_);
    auto it = folder_locks_.find(folder);
    if (it != folder_locks_.end()) {
        close(it.value());
        folder_locks_.erase(it);
    }
}

bool Qt_Platform::replace_file(const QString& from, const QString& to, QString& error)
{
    // The programs' own commit: the new file (in the run's private folder, itself in the
    // target's folder) takes the old one's mode and owner, then its name, then lasts.
    const QFileInfo target(to);
    Pending_File pending;
    pending.folder_fd = open(native(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    pending.fd = open(native(from).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    pending.target = native(target.fileName()).toStdString();
    pending.hidden = native(QDir(target.absolutePath()).relativeFilePath(from)).toStdString();
    const int rc = pending.folder_fd < 0 || pending.fd < 0 ? last_error() : pending_commit(pending);
    if (rc != 0) {
        error = QString::fromLocal8Bit(io_reason(rc));
        // The new file stays for the run's folder to go with it.
        pending.hidden.clear();
        pending_discard(pending);
        return false;
    }
    return true;
}
