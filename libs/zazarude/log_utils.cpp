#include "libs/zazarude/log_utils.h"

#include "libs/zazarude/app_logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <unistd.h>

namespace zazarude::log_utils {
namespace {

// Past this many "-n" suffixes in one second something else is wrong.
constexpr int kMaxNameSuffix = 10000;

// Shortest time from the end of one sync of a recorder to the start of the
// next. Each sync commits the file system's journal, and while a commit is
// being closed the writes that grow the file wait for it; at 2 ms a record
// is durable within a few milliseconds and the caller's tail latency stays low.
constexpr std::chrono::milliseconds kSyncGap(2);

app_logging::Logger& logger() { return app_logging::lazy_logger("FileLogger"); }

QString errno_text(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QByteArray as_record(const QByteArray& bytes) {
    if (bytes.endsWith('\n'))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + 1);
    out.append(bytes).append('\n');
    return out;
}

// Writes the whole buffer; a short write is only continued, never
// interleaved with another record, since the caller holds the lock.
bool write_all(int fd, const char* p, qsizetype n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, size_t(n));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= w;
    }
    return true;
}

} // namespace

struct FileLogger::Impl {
    QString prefix;
    QString directory;
    bool fsync = false;
    bool write_header = true;

    mutable std::mutex m;
    // The syncer sleeps on `work` and reports each finished sync on `done`.
    std::condition_variable work;
    std::condition_variable done;

    int fd = -1;
    bool enabled = false;
    QString path;
    std::optional<bool> last_det;

    // Records written to and made durable in the current file. The file is
    // only closed when both are equal, so the syncer never holds a closed fd.
    quint64 written = 0;
    quint64 synced = 0;
    bool dir_dirty = false; // the new file's name is not yet durable
    QByteArray dir_path;    // encoded, for the syncer
    bool flush_now = false; // a close waits: sync without the gap
    std::chrono::steady_clock::time_point last_sync;
    bool syncer_idle = false;
    bool stopping = false;
    bool sync_failed = false;
    std::thread syncer;

    void sync_loop();
    void open_new_file(std::unique_lock<std::mutex>& lk);
    void close_file(std::unique_lock<std::mutex>& lk);
    // Returns whether the syncer must be woken (after the lock is let go).
    [[nodiscard]] bool write_record(const QByteArray& record);
};

void FileLogger::Impl::sync_loop() {
    std::unique_lock lk(m);
    for (;;) {
        while (!stopping && written == synced) {
            syncer_idle = true;
            work.wait(lk);
            syncer_idle = false;
        }
        if (written == synced)
            return; // stopping, nothing left to make durable
        // A short gap after the previous sync lets one commit carry many
        // records; a close does not wait for it.
        work.wait_until(lk, last_sync + kSyncGap, [this] { return stopping || flush_now; });
        // Everything written up to here goes down with this one sync; records
        // that arrive while it runs wait for the next one.
        const quint64 target = written;
        const int f = fd;
        const bool dir = std::exchange(dir_dirty, false);
        lk.unlock();
        int err = 0;
        if (::fdatasync(f) != 0)
            err = errno;
        if (dir && err == 0) {
            // The new file's name lives in the folder: make that durable too.
            const int dfd = ::open(dir_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dfd >= 0) {
                ::fsync(dfd);
                ::close(dfd);
            }
        }
        lk.lock();
        last_sync = std::chrono::steady_clock::now();
        if (err != 0 && !sync_failed) {
            sync_failed = true;
            logger().error(QStringLiteral("fdatasync %1 failed: %2").arg(path, errno_text(err)));
        }
        synced = target;
        done.notify_all();
    }
}

void FileLogger::Impl::close_file(std::unique_lock<std::mutex>& lk) {
    enabled = false;
    if (fd < 0)
        return;
    if (fsync && synced != written) {
        flush_now = true;
        work.notify_one();
        done.wait(lk, [this] { return synced == written; });
        flush_now = false;
    }
    ::close(fd);
    fd = -1;
    written = synced = 0;
    dir_dirty = false;
}

void FileLogger::Impl::open_new_file(std::unique_lock<std::mutex>& lk) {
    close_file(lk);
    if (!QDir().mkpath(directory))
        throw std::runtime_error(QStringLiteral("FileLogger: cannot create folder %1").arg(directory).toStdString());
    const QDateTime started = QDateTime::currentDateTime();
    const QString stem = prefix + started.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QDir dir(directory);
    for (int n = 0; n <= kMaxNameSuffix; ++n) {
        const QString name =
            n == 0 ? stem + QStringLiteral(".log") : stem + u'-' + QString::number(n) + QStringLiteral(".log");
        const QString candidate = dir.filePath(name);
        // O_EXCL: two recorders starting in the same second, even in two
        // processes, can never end up sharing or truncating one file.
        const int f = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (f < 0) {
            const int err = errno;
            if (err == EEXIST || err == EISDIR)
                continue;
            throw std::runtime_error(
                QStringLiteral("FileLogger: cannot create %1: %2").arg(candidate, errno_text(err)).toStdString());
        }
        fd = f;
        path = candidate;
        dir_path = QFile::encodeName(QFileInfo(candidate).absolutePath());
        written = synced = 0;
        dir_dirty = fsync;
        sync_failed = false;
        last_det.reset();
        enabled = true;
        if (fsync && !syncer.joinable())
            syncer = std::thread([this] { sync_loop(); });
        if (write_header) {
            const QString header = QStringLiteral("# halvix recorder %1\n# started %2\n")
                                       .arg(QFileInfo(candidate).fileName(), started.toString(Qt::ISODateWithMs));
            try {
                if (write_record(header.toUtf8()))
                    work.notify_one();
            } catch (...) {
                close_file(lk);
                throw;
            }
        }
        return;
    }
    throw std::runtime_error(QStringLiteral("FileLogger: no free file name for %1 in %2 (tried %3 suffixes)")
                                 .arg(stem, directory, QString::number(kMaxNameSuffix))
                                 .toStdString());
}

// Called with the lock held and a file open.
bool FileLogger::Impl::write_record(const QByteArray& record) {
    if (!write_all(fd, record.constData(), record.size()))
        throw std::runtime_error(
            QStringLiteral("FileLogger: write to %1 failed: %2").arg(path, errno_text(errno)).toStdString());
    if (!fsync)
        return false;
    ++written;
    return syncer_idle;
}

FileLogger::FileLogger(const QString& prefix, const QString& directory, bool fsync, bool write_header)
    : d(std::make_unique<Impl>()) {
    d->prefix = prefix;
    d->directory = directory;
    d->fsync = fsync;
    d->write_header = write_header;
}

FileLogger::~FileLogger() {
    {
        std::unique_lock lk(d->m);
        d->close_file(lk);
        d->stopping = true;
        d->work.notify_all();
    }
    if (d->syncer.joinable())
        d->syncer.join();
}

void FileLogger::enable() {
    std::unique_lock lk(d->m);
    d->open_new_file(lk);
}

void FileLogger::disable() {
    std::lock_guard lk(d->m);
    d->enabled = false;
}

bool FileLogger::is_enabled() const {
    std::lock_guard lk(d->m);
    return d->enabled;
}

void FileLogger::close() {
    std::unique_lock lk(d->m);
    d->close_file(lk);
}

void FileLogger::append_raw(const QString& text) { append_raw(text.toUtf8()); }

void FileLogger::append_raw(const QByteArray& utf8) {
    std::unique_lock lk(d->m);
    if (!d->enabled)
        return;
    const bool wake = d->write_record(as_record(utf8));
    lk.unlock();
    // Woken outside the lock, so the syncer does not wake only to block on it.
    if (wake)
        d->work.notify_one();
}

void FileLogger::log_if_DetChanged(bool v) {
    std::unique_lock lk(d->m);
    if (!d->enabled || d->last_det == v)
        return;
    const QString line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + (v ? QStringLiteral(",1\n") : QStringLiteral(",0\n"));
    const bool wake = d->write_record(line.toUtf8());
    d->last_det = v;
    lk.unlock();
    if (wake)
        d->work.notify_one();
}

QString FileLogger::current_path() const {
    std::lock_guard lk(d->m);
    return d->path;
}

QString FileLogger::prefix() const { return d->prefix; }
QString FileLogger::directory() const { return d->directory; }

} // namespace zazarude::log_utils
