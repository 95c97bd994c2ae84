/*
 * Captures log lines in tests by adding an spdlog sink to the application's logging for as long as
 * a LogCapture lives. The sink turns each message into a LogLine with the logger name, one of four
 * level names and the text. The query methods copy the list under the sink's own mutex and then
 * filter the copy, so they can run while other threads log.
 */
#include "tests/support/log_capture.h"

#include "libs/zazarude/app_logging.h"
#include "tests/support/time_scale.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <mutex>
#include <spdlog/sinks/base_sink.h>

namespace testsupport {

// base_sink locks its own mutex around sink_it_. lines_mutex guards captured separately, against
// lines() and clear() called from the test's thread.
struct LogCapture::Impl : spdlog::sinks::base_sink<std::mutex> {
    mutable std::mutex lines_mutex;
    QList<LogLine> captured;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        QString level;
        // trace folds into "debug". critical and every other level fall into "error".
        switch (msg.level) {
        case spdlog::level::trace:
        case spdlog::level::debug: level = QStringLiteral("debug"); break;
        case spdlog::level::info: level = QStringLiteral("info"); break;
        case spdlog::level::warn: level = QStringLiteral("warning"); break;
        default: level = QStringLiteral("error"); break;
        }
        std::lock_guard lock(lines_mutex);
        captured.append({QString::fromUtf8(msg.logger_name.data(), qsizetype(msg.logger_name.size())), level,
                         QString::fromUtf8(msg.payload.data(), qsizetype(msg.payload.size()))});
    }
    void flush_() override {}
};

LogCapture::LogCapture() : d(std::make_shared<Impl>()) {
    // The sink takes debug and above, whatever level the loggers themselves use.
    d->set_level(spdlog::level::debug);
    zazarude::app_logging::add_sink(d);
}

// Removes the same sink that was added, so no line is captured after destruction.
LogCapture::~LogCapture() { zazarude::app_logging::remove_sink(d); }

QList<LogLine> LogCapture::lines() const {
    std::lock_guard lock(d->lines_mutex);
    return d->captured;
}

QStringList LogCapture::texts(const QString& logger, const QString& level) const {
    QStringList out;
    for (const auto& l : lines())
        if ((logger.isEmpty() || l.logger == logger) && (level.isEmpty() || l.level == level))
            out << l.text;
    return out;
}

bool LogCapture::contains(const QString& text, const QString& level) const { return count(text, level) > 0; }

int LogCapture::count(const QString& text, const QString& level) const {
    int n = 0;
    for (const auto& l : lines())
        if (l.text == text && (level.isEmpty() || l.level == level))
            ++n;
    return n;
}

bool LogCapture::wait_for(const QString& text, int timeout_ms) const {
    // The limit is stretched by the test time scale. Events are processed between checks so that
    // queued slots which log can run. One last check after the deadline catches a line that came
    // at the very end.
    QDeadlineTimer dl(scaled_ms(timeout_ms));
    while (!dl.hasExpired()) {
        if (contains(text))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return contains(text);
}

void LogCapture::clear() {
    std::lock_guard lock(d->lines_mutex);
    d->captured.clear();
}

} // namespace testsupport
