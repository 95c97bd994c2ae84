#pragma once
// Input files of the offline tests, written into a given folder: FIFO
// captures and firmware images of known content.
#include "tests/support/fifo_capture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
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

} // namespace offlinetest
