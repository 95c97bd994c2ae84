#pragma once
// Input files of the offline tests, written into a given folder: FIFO
// captures, location logs and tables of known content.
#include "libs/zazarude/table.h"
#include "tests/support/fifo_capture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cmath>
#include <vector>

namespace offlinetest {

// A capture of `count` frames of 2 chirps x 2 antennas of `bins` bins, with
// a peak that moves with the frame.
inline bool write_capture(const QString& path, int count, int bins = 64, std::uint32_t first = 100) {
    std::vector<testsupport::FifoFrame> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back({first + std::uint32_t(i),
                          testsupport::fifo_spectrum_words(2, 2, bins,
                                                           [i](int c, int a, int k) {
                                                               return k == 3 + i % 7
                                                                          ? std::complex<int>(900 * a + i, 40 * c)
                                                                          : std::complex<int>(2, k % 3);
                                                           }),
                          testsupport::FifoFault::None});
    QDir().mkpath(QFileInfo(path).absolutePath());
    return testsupport::write_fifo_capture(path, testsupport::fifo_capture_lines(frames));
}

inline bool write_bytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A location log of `frames` frames of both APs, org and asmt lines.
inline QByteArray location_log(int frames, int seed) {
    QByteArray out("# LOC log\n");
    for (int f = 0; f < frames; ++f)
        for (const char* kind : {"org", "asmt"})
            for (int ap = 0; ap < 2; ++ap)
                out += QStringLiteral("[LOC2D] ap%1 %2 fn=%3 raw=2 (%4,%5,%6,%7) (%8,900,905,11) clst=1 (%9,%10,%11)\n")
                           .arg(ap)
                           .arg(QLatin1String(kind))
                           .arg(f)
                           .arg(-300 + (f * 7 + seed) % 600)
                           .arg(400 + f % 900)
                           .arg(500 + f % 700)
                           .arg(20 + f % 13)
                           .arg(-40 + f % 80)
                           .arg(-250 + (f * 3 + seed) % 500)
                           .arg(450 + f % 800)
                           .arg(520 + f % 600)
                           .toLatin1();
    return out;
}

// A location table of `rows` rows with the columns the compare and chart
// jobs read.
inline QByteArray location_table(int rows, int seed) {
    zazarude::Table t;
    std::vector<double> frame;
    for (int i = 0; i < rows; ++i)
        frame.push_back(i);
    t.set_column(QStringLiteral("frame"), frame);
    for (const char* ap : {"ap0", "ap1"})
        for (const char* col : {"_raw_x0", "_raw_z0", "_clst_x0", "_clst_z0", "_clst_r0", "_clst_a0", "_raw_r0",
                                "_raw_a0", "_raw_pow_r0"}) {
            std::vector<double> v;
            for (int i = 0; i < rows; ++i)
                v.push_back(QByteArray(col).endsWith("a0") ? std::sin(i * 0.01 + seed) * 40
                                                           : 500 + (i * 13 + seed) % 400);
            t.set_column(QLatin1String(ap) + QLatin1String(col), v);
        }
    return t.to_csv();
}

} // namespace offlinetest
