/*
 * Builds the live harness: a temporary working directory with its config, the main window
 * controller, and a probe. The probe gets every routed line through a logging sink, and a counter
 * bumped directly in the serial worker's thread. The probe classifies each line with the routing's
 * own parsers, so its location, FIFO and detection-change counts can be compared with what
 * read_recordings finds in the recorder folders. connect_to has to come before open_views and
 * recorders_on, since recorders_on needs the views already open. wait and settle keep events
 * flowing while the tests poll.
 */
#include "tests/faults/live_rig.h"

#include "libs/dodaz/AppCore.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/parseTools.h"
#include "libs/zazarude/serialWorker.h"
#include "tests/support/time_scale.h"
#include "views/stirLamp.h"
#include "views/waveBench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QThread>

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>
#include <mutex>

namespace faults {

namespace {

// Takes the first space-separated number after the key, so "VmRSS:   123456 kB" gives 123456.
// Returns -1 when the file cannot be opened or no line starts with the key.
qint64 status_field(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& l : lines)
        if (l.startsWith(key))
            return l.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

qint64 rss_kib() { return status_field("VmRSS:"); }
qint64 peak_rss_kib() { return status_field("VmHWM:"); }

namespace {

// Hands every line the main window logs as routed to the probe.
class RoutedLineSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit RoutedLineSink(LineProbe* p) : probe_(p) { set_level(spdlog::level::info); }

protected:
    // Only info-level messages from the "ConsoleHub" logger reach the probe. The payload is a view
    // with a length, so that size is passed.
    void sink_it_(const spdlog::details::log_msg& m) override {
        if (m.level == spdlog::level::info && m.logger_name == "ConsoleHub")
            probe_->on_line(QString::fromUtf8(m.payload.data(), qsizetype(m.payload.size())));
    }
    void flush_() override {}

private:
    LineProbe* probe_;
};

} // namespace

void LineProbe::listen() {
    auto sink = std::make_shared<RoutedLineSink>(this);
    zazarude::app_logging::add_sink(sink);
    sink_ = sink;
}

void LineProbe::stop_listening() {
    if (sink_)
        zazarude::app_logging::remove_sink(std::static_pointer_cast<spdlog::sinks::sink>(sink_));
    sink_.reset();
}

void LineProbe::attach(zazarude::serialWorker::SerialWorker* worker) {
    auto counter = emitted;
    // A direct connection runs the lambda in the worker's thread at emission. The copied shared
    // pointer keeps the counter alive as long as the connection.
    connect(
        worker, &zazarude::serialWorker::SerialWorker::line_arrived, worker,
        [counter](const QString&) { counter->fetch_add(1, std::memory_order_relaxed); }, Qt::DirectConnection);
}

void LineProbe::on_line(const QString& s) {
    ++lines;
    // Emitted minus handed over is the number of lines in flight: 1200 emitted and 1000 handed
    // gives 200.
    max_in_flight = std::max(max_in_flight, emitted->load() - lines);
    last = s;
    if (keep)
        all_lines << s;
    // The same tests the routing applies before a line reaches a recorder.
    const auto res = zazarude::parseTools::paresLine_mcuLog(s, QStringLiteral("ap0"));
    // A location line counts only when it parses with a non-empty type.
    if (res && !res->typ.isEmpty()) {
        ++loc;
        if (keep)
            loc_lines << s;
    }
    if (const auto f = zazarude::parseTools::parseLine_fifoData(QStringView(s))) {
        ++fifo;
        if (keep)
            fifo_lines << f->text();
    }
    // Only a change counts. last_det_ starts empty, so the first value always counts, and true,
    // true, false gives 2.
    if (const auto d = zazarude::parseTools::parseLine_mcuDETOUT(s)) {
        if (last_det_ != *d)
            ++detout_changes;
        last_det_ = *d;
    }
}

Recorded read_recordings(const QString& folder, bool keep_texts) {
    Recorded r;
    const QDir dir(folder);
    // Sorting by name gives a fixed file order for the text comparison.
    const QStringList files = dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
    r.files = int(files.size());
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Line by line: a long run's recording is larger than the tool's memory.
        while (!f.atEnd()) {
            QByteArray l = f.readLine();
            // Only '\n' is removed; empty lines and '#' header lines are skipped.
            if (l.endsWith('\n'))
                l.chop(1);
            if (l.isEmpty() || l.startsWith('#'))
                continue;
            ++r.lines;
            if (keep_texts)
                r.texts << QString::fromUtf8(l);
        }
    }
    return r;
}

LiveRig::LiveRig() {
    // The config is written into the temporary directory before the controller is built.
    cwd.write(QStringLiteral("config_halvix.json"),
              R"({"waveBench": {"cmd": "rftest ", "value": ""}, "location2D_det": {"cmd": "det ", "value": "loc2d"}})");
    hub = std::make_unique<ConsoleHub>();
    hub->ui->show();
    probe.listen();
}

LiveRig::~LiveRig() {
    // Removing the sink first means no log line reaches the probe while the window is being torn
    // down.
    probe.stop_listening();
    if (hub) {
        QMainWindow* form = hub->ui;
        form->close();
        // A few ms of events let the close handlers run before the controller is destroyed. The
        // form pointer is taken beforehand and deleted last.
        settle(10);
        hub.reset();
        delete form;
    }
}

bool LiveRig::connect_to(const QString& port, int timeout_ms) {
    hub->comb_comPort->setEditText(port);
    hub->btn_connect->click();
    // No worker after Connect means the link could not start, so there is nothing to attach.
    if (!hub->worker())
        return false;
    // The probe binds only this worker, so a reconnect needs another attach.
    probe.attach(hub->worker());
    return wait([&] { return hub->connected; }, timeout_ms);
}

void LiveRig::disconnect() { hub->btn_disconnect->click(); }

void LiveRig::open_views() {
    for (QPushButton* b : {hub->btn_planeFix, hub->btn_rangeBearing, hub->btn_rangeBearingAudit, hub->btn_stirLamp,
                           hub->btn_binTally, hub->btn_waveBench})
        b->click();
}

bool LiveRig::recorders_on(testsupport::SimModule& sim) {
    hub->chk_locationLog->setChecked(true);
    auto* lamp = hub->core()->get_dialog_as<StirLamp>(QStringLiteral("StirLamp"));
    auto* bench = hub->core()->get_dialog_as<WaveBench>(QStringLiteral("WaveBench"));
    if (!lamp || !bench)
        return false;
    lamp->chk_logEnable->setChecked(true);
    bench->chk_logRec->setChecked(true);
    bench->btn_start->click();
    // The RF test command reaches the module about 0.7 s later; its own
    // stream is not wanted here.
    const bool started = wait([&] { return sim.commands().join('\n').contains(QStringLiteral("rftest")); }, 5000);
    sim.stop_streams();
    // A marker said after the stop arrives after every streamed line, also
    // on a loaded machine where a fixed pause would end too early.
    sim.say(QStringLiteral("STREAMS STOPPED"));
    const bool quiet = wait([&] { return probe.last == QStringLiteral("STREAMS STOPPED"); }, 15000);
    settle(50);
    // Succeeds only when the command went out, the marker came back, and all three recorders
    // report enabled.
    return started && quiet && hub->loc_logger->is_enabled() && lamp->det_logger->is_enabled() && bench->det_logger->is_enabled();
}

void LiveRig::send(const QByteArray& bytes) { hub->core()->send_bytes(bytes); }

bool LiveRig::wait(const std::function<bool()>& pred, int timeout_ms) {
    // The timeout is scaled for slower machines. A predicate that already holds returns true
    // without processing any events.
    const int limit = testsupport::scaled_ms(timeout_ms);
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limit)
            return false;
        // Each round processes events for up to 20 ms, then sleeps 200 µs before testing the
        // predicate again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::usleep(200);
    }
    return true;
}

void LiveRig::settle(int ms) {
    QElapsedTimer t;
    t.start();
    // Unlike wait, the pause is not scaled; it runs for exactly the given milliseconds of event
    // processing.
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace faults
