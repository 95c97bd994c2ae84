/*
 * Keeps one registry of named loggers that all write into a single fan-out sink. The fan-out
 * starts with a stderr console sink and takes any extra sinks added later. Each logger's level is
 * kept at the lowest level any sink accepts, so a line is formatted only when some sink might take
 * it. Adding or removing a sink re-levels every logger, and the registry's mutex guards the logger
 * map and the sink list.
 */
#include "libs/zazarude/app_logging.h"

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace zazarude::app_logging {
namespace {

struct Registry {
    std::mutex mutex;
    // Every logger writes here, and it passes each line to the console and the extra sinks, each
    // of which filters by its own level.
    std::shared_ptr<spdlog::sinks::dist_sink_mt> fanout = std::make_shared<spdlog::sinks::dist_sink_mt>();
    std::shared_ptr<spdlog::sinks::stderr_sink_mt> console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    std::vector<std::shared_ptr<spdlog::sinks::sink>> extra;
    std::map<std::string, std::unique_ptr<Logger>> loggers;

    Registry() {
        const char* env = std::getenv("HALVIX_LOG_LEVEL");
        spdlog::level::level_enum lvl = spdlog::level::info;
        if (env) {
            auto parsed = spdlog::level::from_str(env);
            // A parse result of off is taken only when the variable literally says "off", so an
            // unrecognised value leaves the level at info.
            if (parsed != spdlog::level::off || std::string_view(env) == "off")
                lvl = parsed;
        }
        console->set_level(lvl);
        console->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %n: %v");
        fanout->add_sink(console);
    }

    // The loggers only format what some sink will take.
    spdlog::level::level_enum lowest() const {
        // Example: console at info and one extra sink at debug gives debug; with no extra sinks it
        // is the console's own level.
        auto lvl = console->level();
        for (const auto& s : extra)
            lvl = std::min(lvl, s->level());
        return lvl;
    }
    void relevel() {
        auto lvl = lowest();
        for (auto& [n, l] : loggers)
            l->backend()->set_level(lvl);
    }
};

Registry& registry() {
    static Registry* r = new Registry; // lives past static destruction: loggers run in late threads
    return *r;
}

} // namespace

Logger::Logger(std::shared_ptr<spdlog::logger> impl) : impl_(std::move(impl)) {}

void Logger::debug(const QString& text) const {
    // Checking should_log first skips the toStdString conversion for lines no sink would take.
    if (impl_->should_log(spdlog::level::debug))
        impl_->debug(text.toStdString());
}
void Logger::info(const QString& text) const {
    if (impl_->should_log(spdlog::level::info))
        impl_->info(text.toStdString());
}
void Logger::warning(const QString& text) const {
    if (impl_->should_log(spdlog::level::warn))
        impl_->warn(text.toStdString());
}
void Logger::error(const QString& text) const {
    if (impl_->should_log(spdlog::level::err))
        impl_->error(text.toStdString());
}
bool Logger::debug_enabled() const { return impl_->should_log(spdlog::level::debug); }
bool Logger::info_enabled() const { return impl_->should_log(spdlog::level::info); }
const std::string& Logger::name() const { return impl_->name(); }

// Returns the same Logger object for the same name on each call; the reference stays valid because
// the map holds it by unique_ptr and entries are never erased.
Logger& lazy_logger(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.loggers.find(name);
    if (it != r.loggers.end())
        return *it->second;
    auto impl = std::make_shared<spdlog::logger>(name, r.fanout);
    // A new logger starts at the current lowest sink level, matching the loggers made before it.
    impl->set_level(r.lowest());
    // Lines at warn and above are flushed at once.
    impl->flush_on(spdlog::level::warn);
    auto& slot = r.loggers[name];
    slot = std::make_unique<Logger>(impl);
    return *slot;
}

void add_sink(std::shared_ptr<spdlog::sinks::sink> sink) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.fanout->add_sink(sink);
    // extra mirrors the fan-out's added sinks so lowest() can read their levels; remove_sink takes
    // the sink out of both.
    r.extra.push_back(std::move(sink));
    r.relevel();
}

void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.fanout->remove_sink(sink);
    std::erase(r.extra, sink);
    r.relevel();
}

} // namespace zazarude::app_logging
