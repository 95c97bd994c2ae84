#pragma once
// Named loggers for every module of the tool. Thread-safe; each line reads
// "time [level] name: text" on stderr. Debug lines are off unless
// HALVIX_LOG_LEVEL=debug, or a capture sink asks for them.
#include <QString>
#include <memory>
#include <string>
#include <string_view>

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
} // namespace spdlog

namespace zazarude::app_logging {

class Logger {
public:
    explicit Logger(std::shared_ptr<spdlog::logger> impl);

    void debug(const QString& text) const;
    void info(const QString& text) const;
    void warning(const QString& text) const;
    void error(const QString& text) const;

    // Callers on a hot path check this before building a debug text.
    bool debug_enabled() const;
    bool info_enabled() const;
    const std::string& name() const;
    const std::shared_ptr<spdlog::logger>& backend() const { return impl_; }

private:
    std::shared_ptr<spdlog::logger> impl_;
};

// The logger of that name, made on first use and kept for the whole run.
Logger& lazy_logger(const std::string& name);

// Extra sinks (tests read log lines through one). Every logger is re-levelled
// so that a sink asking for debug gets debug lines.
void add_sink(std::shared_ptr<spdlog::sinks::sink> sink);
void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink);

} // namespace zazarude::app_logging
