/*
 * Moves the process's working directory into a new temporary directory for as long as a TempCwd
 * lives, and restores the previous one on destruction.
 */
#include "tests/support/temp_cwd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace testsupport {

// previous_ is read in the initializer, before any change. An invalid directory throws before the
// working directory is touched.
TempCwd::TempCwd() : previous_(QDir::currentPath()) {
    if (!dir_.isValid())
        throw std::runtime_error("cannot make a temporary directory");
    QDir::setCurrent(dir_.path());
}

TempCwd::~TempCwd() { QDir::setCurrent(previous_); }

QString TempCwd::write(const QString& name, const QByteArray& content) const {
    const QString p = QDir(dir_.path()).filePath(name);
    // Makes any parent folders first, so nested names such as "a/b.txt" work.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + p.toStdString());
    f.write(content);
    return p;
}

} // namespace testsupport
