#pragma once
// Collects every log line of every logger (debug included) while it lives.
#include <QString>
#include <QStringList>
#include <memory>

namespace testsupport {

struct LogLine {
    QString logger;
    QString level; // "debug", "info", "warning", "error"
    QString text;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QList<LogLine> lines() const;
    // Texts only, optionally of one logger and/or level.
    QStringList texts(const QString& logger = {}, const QString& level = {}) const;
    bool contains(const QString& text, const QString& level = {}) const;
    int count(const QString& text, const QString& level = {}) const;
    // Waits (processing events) until a line with that text is seen.
    bool wait_for(const QString& text, int timeout_ms = 5000) const;
    void clear();

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace testsupport
