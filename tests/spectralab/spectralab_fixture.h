#pragma once
// Shared helpers of the FFT file analyzer's tests: a window in a fresh
// working folder, its log lines captured, message boxes answered and
// recorded, and captures written through the test support.
#include "analyzers/spectraLab.h"
#include "libs/dodaz/seams.h"
#include "tests/support/box_recorder.h"
#include "tests/support/fifo_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_cwd.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <complex>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace spectest {

using BinFn = std::function<std::complex<int>(int frame, int c, int a, int k)>;

// `count` frames numbered first, first + 1, ... of 2 chirps x 2 antennas of
// `bins` bins each, bin k of frame i given by fn.
inline std::vector<testsupport::FifoFrame> frames(int count, std::uint32_t first, int bins, const BinFn& fn,
                                                  int chirps = 2, int antennas = 2) {
    std::vector<testsupport::FifoFrame> out;
    for (int i = 0; i < count; ++i)
        out.push_back({first + std::uint32_t(i),
                       testsupport::fifo_spectrum_words(chirps, antennas, bins,
                                                        [&](int c, int a, int k) { return fn(i, c, a, k); }),
                       testsupport::FifoFault::None});
    return out;
}

// A peak that moves with the frame over a flat floor, so every frame's lines differ.
inline std::complex<int> moving_peak(int i, int c, int a, int k) {
    if (k == 2 + i % 20)
        return {100 * a + 10 * i + c, 50};
    return {3 + (k + i) % 3, 4};
}

inline std::pair<double, double> range(const QValueAxis* ax) {
    return {ax->min(), ax->max()};
}

inline QList<double> ys(const QXYSeries* s) {
    QList<double> out;
    for (const QPointF& p : s->points())
        out.append(p.y());
    return out;
}

struct Fixture {
    testsupport::TempCwd cwd;
    testsupport::LogCapture log;
    testsupport::Boxes boxes;
    std::unique_ptr<SpectraLab> w = std::make_unique<SpectraLab>();

    QString write_capture(const QString& name, const std::vector<testsupport::FifoFrame>& fr) const {
        const QString path = QDir(cwd.path()).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!testsupport::write_fifo_capture(path, testsupport::fifo_capture_lines(fr)))
            return {};
        return path;
    }
    // Fields for a Run: chirps, antennas, next frame, remove-DC, guard cells.
    void fields(const QString& chirps, const QString& ants, const QString& next,
                const QString& dc = QStringLiteral("0"), const QString& guard = QStringLiteral("0")) {
        w->lineE_chirpNum->setText(chirps);
        w->lineE_antNum->setText(ants);
        w->lineE_nextFrameIdx->setText(next);
        w->lineE_removeDC->setText(dc);
        w->lineE_guardCells->setText(guard);
    }
    // Loads a capture with one step-mode Run of frame `first`.
    void step(const QString& path, const QString& next) {
        w->lineE_path->setText(path);
        w->chk_frameByFrame->setChecked(true);
        w->lineE_nextFrameIdx->setText(next);
        w->_on_run_clicked();
    }
    QStringList logs(const QString& level = {}) const { return log.texts(QStringLiteral("spectraLab"), level); }
    QStringList snr_lines() const { return logs(QStringLiteral("info")).filter(QStringLiteral(" SNR: ")); }
};

} // namespace spectest
