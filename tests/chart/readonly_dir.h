#pragma once
// Makes a folder unwritable for the length of a test, also for root: the
// mode bits first, and where they do not hold (root) the immutable flag.
// writable() tells whether it worked, so a test can skip where neither does.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace charttest {

class ReadOnlyDir {
public:
    explicit ReadOnlyDir(QString path) : path_(std::move(path)) {
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        if (probe_writable())
            immutable_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
    }
    ~ReadOnlyDir() {
        if (immutable_)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ReadOnlyDir(const ReadOnlyDir&) = delete;
    ReadOnlyDir& operator=(const ReadOnlyDir&) = delete;

    bool writable() const { return probe_writable(); }

private:
    bool probe_writable() const {
        const QString probe = QDir(path_).filePath(QStringLiteral(".probe"));
        QFile f(probe);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.close();
        QFile::remove(probe);
        return true;
    }

    QString path_;
    bool immutable_ = false;
};

} // namespace charttest
