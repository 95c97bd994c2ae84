// Reading the largest firmware image the update takes, 4 MiB, from a raw
// .bin file and from an Intel HEX file (16 data bytes a record, extended
// linear records at each 64 KiB), into the 2048-byte parts the update
// sends: time and peak memory (VmHWM) of each, and how soon an image one
// byte too large is refused.
//   bench_firmware_image [repeats, default 3]
#include "bench/peak_memory.h"
#include "firmware/firmwareImage.h"
#include "tests/support/hex_record.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QByteArray image(qint64 n) {
    QByteArray out(n, '\0');
    for (qint64 i = 0; i < n; ++i)
        out[i] = char((i * 131 + (i >> 11)) & 0xFF);
    return out;
}

QByteArray record(int type, quint16 addr, const QByteArray& data) {
    return testsupport::hex_record_line(type, addr, data) + "\r\n";
}

// Written record by record, so that making the file does not raise the
// peak that the reading is measured by.
bool write_hex(const QString& path, const QByteArray& img) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (qint64 at = 0; at < img.size(); at += 16) {
        if (at % 0x10000 == 0)
            f.write(record(0x04, 0, QByteArray::fromHex(QByteArray::number(at >> 16, 16).rightJustified(4, '0'))));
        f.write(record(0x00, quint16(at & 0xFFFF), img.mid(at, 16)));
    }
    return f.write(record(0x01, 0, {})) > 0;
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool append_byte(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::Append) && f.write("x", 1) == 1;
}

// Median milliseconds of `repeats` runs of fn, which returns the part count.
double median_ms(int repeats, const std::function<qsizetype()>& fn, qsizetype* parts) {
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        *parts = fn();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int repeats = std::max(1, argc > 1 ? QByteArray(argv[1]).toInt() : 3);
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("fw.bin"));
    const QString hex = dir.filePath(QStringLiteral("fw.hex"));
    const QString over = dir.filePath(QStringLiteral("over.bin"));
    {
        const QByteArray img = image(flashimage::MAX_IMAGE_BYTES);
        if (!write(bin, img) || !write_hex(hex, img) || !write(over, img) || !append_byte(over))
            return 1;
    }
    std::printf("files: %.1f MiB .bin, %.1f MiB .hex; start RSS %ld KiB, peak %ld KiB\n",
                double(QFile(bin).size()) / (1 << 20), double(QFile(hex).size()) / (1 << 20), benchmem::rss_kib(),
                benchmem::peak_kib());

    qsizetype parts = 0;
    double ms = median_ms(
        repeats, [&] { return flashimage::parse_bin(bin).size(); }, &parts);
    std::printf("bin: %lld parts in %.1f ms (median of %d); peak RSS %ld KiB\n", static_cast<long long>(parts), ms,
                repeats, benchmem::peak_kib());
    ms = median_ms(
        repeats, [&] { return flashimage::parse_hex(hex).size(); }, &parts);
    std::printf("hex: %lld parts in %.1f ms (median of %d); peak RSS %ld KiB\n", static_cast<long long>(parts), ms,
                repeats, benchmem::peak_kib());
    ms = median_ms(
        repeats,
        [&]() -> qsizetype {
            try {
                return flashimage::parse_bin(over).size();
            } catch (const flashimage::ImageError&) {
                return -1;
            }
        },
        &parts);
    std::printf("bin one byte over 4 MiB: %s in %.3f ms; peak RSS %ld KiB\n", parts < 0 ? "refused" : "ACCEPTED", ms,
                benchmem::peak_kib());
    return parts < 0 ? 0 : 1;
}
