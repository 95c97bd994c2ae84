#pragma once
// Starts one of the test driver programs (built beside the test) as the
// operator would run the tool: offscreen, logging warnings and worse only.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

// Starts it in work_dir; the caller waits for it to start and to finish.
inline void start_driver(QProcess& p, const QString& name, const QStringList& args, const QString& work_dir) {
    p.setWorkingDirectory(work_dir);
    p.setProgram(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
    p.setArguments(args);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HALVIX_LOG_LEVEL"), QStringLiteral("warn"));
    p.setProcessEnvironment(env);
    p.start();
}

} // namespace testsupport
