#pragma once
// Runs a test in a fresh temporary working directory, restored afterwards.
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class TempCwd {
public:
    TempCwd();
    ~TempCwd();
    QString path() const { return dir_.path(); }
    // Writes a file (relative to the temporary directory) and returns its path.
    QString write(const QString& name, const QByteArray& content) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};

} // namespace testsupport
