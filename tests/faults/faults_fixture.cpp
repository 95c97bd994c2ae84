/*
 * Collects Qt messages that mention threads or timers into a list guarded by a mutex, so a test
 * can read them afterwards, while every message still reaches the handler that was installed
 * before.
 */
#include "tests/faults/faults_fixture.h"

#include <QMutex>

namespace faults {
namespace {

QMutex g_mutex;
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (msg.contains(QStringLiteral("QThread")) || msg.contains(QStringLiteral("thread is still running")) ||
        msg.contains(QStringLiteral("Timers cannot")) || msg.contains(QStringLiteral("different thread"))) {
        QMutexLocker lock(&g_mutex);
        g_warnings << msg;
    }
    // Chaining keeps the earlier handler seeing every message, filtered or not.
    if (g_previous)
        g_previous(type, ctx, msg);
}

} // namespace

void watch_qt_warnings() { g_previous = qInstallMessageHandler(handler); }

QStringList qt_warnings() {
    QMutexLocker lock(&g_mutex);
    return g_warnings;
}

} // namespace faults
