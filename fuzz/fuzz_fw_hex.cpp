// The Intel HEX firmware reader, two ways per input.
// 1. The input as a file. Properties: no crash, no error but ImageError
//    (which names the file); a result is whole parts of PART_SIZE bytes and
//    never more than MAX_IMAGE_BYTES; what it read (up to 16 KiB), written
//    out again as HEX records of 16 bytes, reads back to the same parts.
// 2. The input as an image: its first bytes choose a load address, a record
//    length and the record style (segment or linear bases, CR LF, lower case,
//    comment lines), the rest is the image; written as HEX it must read back
//    as exactly that image in parts.
#include "firmware/firmwareImage.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/hex_record.h"

#include <QString>

#include <algorithm>
#include <optional>

using namespace flashimage;

namespace {

QByteArray two_bytes(quint16 v) {
    const char pair[2] = {char(v >> 8), char(v & 0xFF)};
    return QByteArray(pair, 2);
}

QByteArray record(quint8 type, quint16 offset, const QByteArray& payload, bool lower) {
    const QByteArray digits = testsupport::hex_record_bytes(type, offset, payload).toHex();
    return ':' + (lower ? digits : digits.toUpper());
}

struct Style {
    int per_record = 16;  // 1 to 255
    bool segment = false; // 02 records instead of 04
    bool lower = false;
    bool crlf = false;
    bool comments = false;
};

// Intel HEX text for `image` loaded at `addr`.
QByteArray write_hex(quint64 addr, const QByteArray& image, const Style& s) {
    const QByteArray eol = s.crlf ? "\r\n" : "\n";
    QByteArray out;
    if (s.comments)
        out += "; firmware" + eol;
    std::optional<quint64> base;
    for (qsizetype at = 0; at < image.size();) {
        const quint64 a = addr + quint64(at);
        // A new base when the address is out of the current one's 64 KiB.
        if (!base || a < *base || a - *base > 0xFFFF) {
            const quint64 b = s.segment ? (a >> 4) : (a >> 16);
            out += record(s.segment ? 0x02 : 0x04, 0, two_bytes(quint16(b)), s.lower) + eol;
            base = s.segment ? (b << 4) : (b << 16);
        }
        const quint64 off = a - *base;
        const qsizetype room = qsizetype(std::min<quint64>(0x10000 - off, quint64(s.per_record)));
        const qsizetype n = std::min(room, image.size() - at);
        out += record(0x00, quint16(off), image.mid(at, n), s.lower) + eol;
        at += n;
        if (s.comments && at % 97 == 0)
            out += "  " + eol;
    }
    out += record(0x01, 0, {}, s.lower) + eol;
    out += ":garbage after the end" + eol;
    return out;
}

QString scratch(const char* name, const QByteArray& bytes) {
    return fuzzsupport::write_scratch(name, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

std::optional<QList<QByteArray>> read(const QString& path) {
    try {
        return parse_hex(path);
    } catch (const ImageError& e) {
        FUZZ_CHECK(QString::fromUtf8(e.what()).contains(QStringLiteral("image.hex")));
        return std::nullopt;
    }
}

QByteArray joined(const QList<QByteArray>& parts) {
    QByteArray all;
    for (const QByteArray& p : parts) {
        FUZZ_CHECK(p.size() == PART_SIZE);
        all += p;
    }
    FUZZ_CHECK(all.size() <= MAX_IMAGE_BYTES);
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));

    // 1. Any file.
    if (const auto parts = read(scratch("image.hex", input))) {
        const QByteArray image = joined(*parts);
        // Sparse records may span megabytes; writing those out costs more
        // than it tells.
        if (image.size() > 16 * 1024)
            return 0;
        const auto again = read(scratch("image.hex", write_hex(0, image, Style{})));
        FUZZ_CHECK(again && *again == *parts);
    }

    // 2. A written image.
    if (size < 6)
        return 0;
    const quint64 addr = (quint64(data[0]) << 24 | quint64(data[1]) << 16 | quint64(data[2]) << 8 | data[3]) & 0xFFFFF;
    Style s;
    s.per_record = 1 + data[4] % 255;
    s.segment = data[5] & 1;
    s.lower = data[5] & 2;
    s.crlf = data[5] & 4;
    s.comments = data[5] & 8;
    const QByteArray image = input.mid(6);
    const auto parts = read(scratch("image.hex", write_hex(addr, image, s)));
    FUZZ_CHECK(parts);
    FUZZ_CHECK(*parts == split_parts(image));
    return 0;
}
