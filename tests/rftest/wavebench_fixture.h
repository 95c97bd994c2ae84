#pragma once
// Shared helpers of the RF test view's tests: a window in a fresh working
// folder with a configuration, message boxes answered and recorded, and
// FIFO frames shaped like the simulated module's.
#include "libs/dodaz/seams.h"
#include "tests/support/box_recorder.h"
#include "tests/support/fake_host.h"
#include "tests/support/fifo_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_cwd.h"
#include "libs/zazarude/log_utils.h"
#include "views/waveBench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QList>
#include <QStringList>
#include <memory>

namespace rftest {

// Frames as the simulated module streams them: every bin of magnitude 5
// except the peak at bin N/4, 500 on antenna 1 and 250 on antenna 2.
inline std::vector<std::uint32_t> sim_words(int bins, int chirps = 2, int antennas = 2) {
    static const int noise[4][2] = {{3, 4}, {-4, 3}, {-3, -4}, {4, -3}};
    return testsupport::fifo_spectrum_words(chirps, antennas, bins, [bins](int, int a, int k) {
        if (k == bins / 4)
            return a == 1 ? std::complex<int>(300, 400) : std::complex<int>(150, 200);
        return std::complex<int>(noise[k % 4][0], noise[k % 4][1]);
    });
}

inline QStringList sim_frame(std::uint32_t number, int bins = 256) {
    return testsupport::fifo_frame_lines({number, sim_words(bins), testsupport::FifoFault::None});
}

using testsupport::Boxes;

inline const QByteArray kConfig = R"({"waveBench": {"cmd": "rftest ", "value": "never sent"}})";

struct Fixture {
    testsupport::TempCwd cwd;
    testsupport::LogCapture log;
    Boxes boxes;
    testsupport::FakeHost host;
    std::unique_ptr<WaveBench> w;

    explicit Fixture(const QByteArray& config = kConfig) {
        if (!config.isEmpty())
            cwd.write(QStringLiteral("config_halvix.json"), config);
        w = std::make_unique<WaveBench>();
        QObject::connect(w.get(), &WaveBench::sig_send_reset, &host, &testsupport::FakeHost::on_request_reset);
        QObject::connect(w.get(), &WaveBench::sig_send_cmd, &host, &testsupport::FakeHost::send_cmd);
    }
    void feed(const QStringList& lines) {
        for (const auto& l : lines)
            w->on_uart_line(l);
    }
    QStringList wb_logs(const QString& level = {}) const { return log.texts(QStringLiteral("waveBench"), level); }
    QStringList snr_lines() const { return wb_logs(QStringLiteral("info")).filter(QStringLiteral("] C1-Ant")); }
};

} // namespace rftest
