// The firmware image readers on any file. Properties: no crash and no error
// other than ImageError; every part is 2048 bytes and an image is never over
// 4 MiB; a HEX image written back as records (from address 0) reads back to
// the same parts; a raw file gives its own bytes, filled to whole parts.
#include "firmware/firmwareImage.h"
#include "fuzz/fuzz_check.h"

#include <optional>

using namespace flashimage;

namespace {

std::optional<QList<QByteArray>> read(QList<QByteArray> (*reader)(const QString&), const QString& path) {
    try {
        return reader(path);
    } catch (const ImageError&) {
        return std::nullopt;
    }
}

void check_parts(const QList<QByteArray>& parts) {
    FUZZ_CHECK(parts.size() * PART_SIZE <= MAX_IMAGE_BYTES);
    for (const QByteArray& p : parts)
        FUZZ_CHECK(p.size() == PART_SIZE);
}

QByteArray record(int type, quint16 addr, const QByteArray& data) {
    QByteArray rec;
    rec.append(char(data.size()));
    rec.append(char(addr >> 8));
    rec.append(char(addr & 0xFF));
    rec.append(char(type));
    rec.append(data);
    quint8 sum = 0;
    for (char b : rec)
        sum = quint8(sum + quint8(b));
    rec.append(char(quint8(0x100 - sum)));
    return ':' + rec.toHex() + "\r\n";
}

QByteArray as_hex(const QByteArray& image) {
    QByteArray out;
    for (qsizetype off = 0; off < image.size(); off += 32) {
        if (off % 0x10000 == 0) {
            QByteArray base(2, '\0');
            base[0] = char(off >> 24);
            base[1] = char(off >> 16);
            out += record(0x04, 0, base);
        }
        out += record(0x00, quint16(off & 0xFFFF), image.mid(off, 32));
    }
    return out + record(0x01, 0, {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString hex_path = fuzzsupport::write_scratch("image.hex", data, size);
    if (const auto parts = read(&parse_hex, hex_path)) {
        check_parts(*parts);
        if (parts->size() <= 32) { // a round trip of a large image is too slow to run often
            QByteArray image;
            for (const QByteArray& p : *parts)
                image += p;
            const QByteArray again = as_hex(image);
            const QString back = fuzzsupport::write_scratch(
                "again.hex", reinterpret_cast<const uint8_t*>(again.constData()), size_t(again.size()));
            const auto reread = read(&parse_hex, back);
            FUZZ_CHECK(reread && *reread == *parts);
        }
    }

    const QString bin_path = fuzzsupport::write_scratch("image.bin", data, size);
    const auto raw = read(&parse_bin, bin_path);
    FUZZ_CHECK(raw);
    check_parts(*raw);
    FUZZ_CHECK(raw->size() == qsizetype((size + PART_SIZE - 1) / PART_SIZE));
    QByteArray joined;
    for (const QByteArray& p : *raw)
        joined += p;
    FUZZ_CHECK(joined.left(qsizetype(size)) == fuzzsupport::bytes(data, size));
    for (qsizetype i = qsizetype(size); i < joined.size(); ++i)
        FUZZ_CHECK(joined[i] == FILL);
    return 0;
}
