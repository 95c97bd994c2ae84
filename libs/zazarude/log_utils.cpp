#include "libs/zazarude/log_utils.h"
// Interim recorder: the naming, header, no-overwrite and change-filter rules
// of the real one, with a plain synchronous sync instead of the writer thread.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <stdexcept>
#include <unistd.h>

namespace zazarude::log_utils {

struct FileLogger::Impl {
    QString prefix;
    QString directory;
    bool fsync = false;
    bool write_header = true;
    bool enabled = false;
    QFile file;
    QString path;
    std::optional<bool> last_det;

    void write_line(QByteArray bytes) {
        if (!bytes.endsWith('\n'))
            bytes.append('\n');
        if (file.write(bytes) != bytes.size())
            throw std::runtime_error(("write failed: " + path).toStdString());
        if (fsync)
            ::fdatasync(file.handle());
    }
};

FileLogger::FileLogger(const QString& prefix, const QString& directory, bool fsync, bool write_header)
    : d(std::make_unique<Impl>()) {
    d->prefix = prefix;
    d->directory = directory;
    d->fsync = fsync;
    d->write_header = write_header;
}

FileLogger::~FileLogger() { close(); }

void FileLogger::enable() {
    close();
    if (!QDir().mkpath(d->directory))
        throw std::runtime_error(("cannot create folder: " + d->directory).toStdString());
    const QDateTime now = QDateTime::currentDateTime();
    const QString base = QDir(d->directory).filePath(d->prefix + now.toString(QStringLiteral("yyyyMMdd_HHmmss")));
    for (int n = 0;; ++n) {
        const QString candidate = n == 0 ? base + QStringLiteral(".log") : base + QStringLiteral("-%1.log").arg(n);
        d->file.setFileName(candidate);
        if (d->file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            d->path = candidate;
            break;
        }
        if (!QFile::exists(candidate))
            throw std::runtime_error(("cannot create file: " + candidate).toStdString());
    }
    d->last_det.reset();
    if (d->write_header)
        d->write_line(("# " + d->prefix + " recorder, started " + now.toString(Qt::ISODateWithMs)).toUtf8());
    d->enabled = true;
}

void FileLogger::disable() { d->enabled = false; }

bool FileLogger::is_enabled() const { return d->enabled; }

void FileLogger::close() {
    d->enabled = false;
    if (d->file.isOpen())
        d->file.close();
}

void FileLogger::append_raw(const QString& text) { append_raw(text.toUtf8()); }

void FileLogger::append_raw(const QByteArray& utf8) {
    if (!d->enabled || !d->file.isOpen())
        return;
    d->write_line(utf8);
}

void FileLogger::log_if_DetChanged(bool v) {
    if (!d->enabled || !d->file.isOpen())
        return;
    if (d->last_det && *d->last_det == v)
        return;
    d->write_line((QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + (v ? ",1" : ",0")).toUtf8());
    d->last_det = v;
}

QString FileLogger::current_path() const { return d->path; }
QString FileLogger::prefix() const { return d->prefix; }
QString FileLogger::directory() const { return d->directory; }

} // namespace zazarude::log_utils
