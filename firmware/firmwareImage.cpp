#include "firmware/firmwareImage.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace flashimage {
namespace {

[[noreturn]] void fail(const QString& text) {
    throw ImageError(text.toStdString());
}

QString too_large(qint64 bytes) {
    return QStringLiteral("image of %1 bytes is over the limit of %2 bytes").arg(bytes).arg(MAX_IMAGE_BYTES);
}

// The image's bytes as the records put them, page by page, so memory follows
// the bytes written, and a second record for an address can be checked
// against the first.
class SparseImage {
public:
    // Writes one byte; false when the address already holds a different one.
    bool put(quint64 addr, char value) {
        Page& p = pages_[addr / kPage];
        const quint64 off = addr % kPage;
        if (p.written[off])
            return p.bytes[off] == value;
        if (p.bytes.isEmpty())
            p.bytes = QByteArray(kPage, FILL);
        p.bytes[off] = value;
        p.written[off] = true;
        return true;
    }

    // The bytes from first to end (exclusive), gaps filled.
    QByteArray flatten(quint64 first, quint64 end) const {
        QByteArray out(qsizetype(end - first), FILL);
        for (const auto& [index, page] : pages_) {
            const quint64 base = index * kPage;
            const quint64 from = std::max(base, first), to = std::min(base + kPage, end);
            for (quint64 a = from; a < to; ++a)
                if (page.written[a - base])
                    out[qsizetype(a - first)] = page.bytes[qsizetype(a - base)];
        }
        return out;
    }

private:
    static constexpr quint64 kPage = 4096;
    struct Page {
        QByteArray bytes;
        std::array<bool, kPage> written{};
    };
    std::map<quint64, Page> pages_;
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads records one at a time and keeps what they write.
class HexReader {
public:
    explicit HexReader(QString name) : name_(std::move(name)) {}

    // One line without its line end. False once the end-of-file record is read.
    bool line(const QByteArray& raw) {
        ++line_no_;
        const QByteArray text = raw.trimmed();
        if (!text.startsWith(':'))
            return true;
        const QByteArray rec = decode(text.mid(1));
        const int count = quint8(rec[0]);
        if (rec.size() != count + 5)
            bad(QStringLiteral("record length does not match its byte count %1").arg(count));
        quint8 sum = 0;
        for (char b : rec)
            sum = quint8(sum + quint8(b));
        if (sum != 0)
            bad(QStringLiteral("bad checksum"));
        const quint64 offset = (quint64(quint8(rec[1])) << 8) | quint8(rec[2]);
        const int type = quint8(rec[3]);
        const auto word = [&] { return (quint64(quint8(rec[4])) << 8) | quint8(rec[5]); };
        switch (type) {
        case 0x00:
            data(base_ + offset, rec.mid(4, count));
            return true;
        case 0x01:
            return false;
        case 0x02:
            need_count(count, 2);
            base_ = word() << 4;
            return true;
        case 0x04:
            need_count(count, 2);
            base_ = word() << 16;
            return true;
        case 0x03:
        case 0x05:
            need_count(count, 4);
            return true;
        default:
            bad(QStringLiteral("unknown record type %1").arg(type, 2, 16, QLatin1Char('0')));
        }
    }

    // The line that is too long to be a record (or the rest of a long comment).
    void long_line(bool is_record) {
        ++line_no_;
        if (is_record)
            bad(QStringLiteral("record too long"));
    }

    QList<QByteArray> parts() const {
        if (!first_)
            return {};
        return split_parts(image_.flatten(*first_, end_));
    }

private:
    [[noreturn]] void bad(const QString& why) const {
        fail(QStringLiteral("%1 line %2: %3").arg(name_, QString::number(line_no_), why));
    }

    QByteArray decode(const QByteArray& digits) const {
        if (digits.size() % 2 != 0)
            bad(QStringLiteral("odd number of hexadecimal digits"));
        if (digits.size() < 10)
            bad(QStringLiteral("record too short"));
        QByteArray out(digits.size() / 2, '\0');
        for (qsizetype i = 0; i < out.size(); ++i) {
            const int hi = hex_digit(digits[2 * i]), lo = hex_digit(digits[2 * i + 1]);
            if (hi < 0 || lo < 0)
                bad(QStringLiteral("not hexadecimal"));
            out[i] = char(hi << 4 | lo);
        }
        return out;
    }

    void need_count(int count, int want) const {
        if (count != want)
            bad(QStringLiteral("byte count %1 where %2 belongs").arg(count).arg(want));
    }

    void data(quint64 addr, const QByteArray& bytes) {
        if (bytes.isEmpty())
            return;
        const quint64 first = first_ ? std::min(*first_, addr) : addr;
        const quint64 end = std::max(end_, addr + quint64(bytes.size()));
        // Checked before anything is kept, so memory stays bounded.
        if (end - first > quint64(MAX_IMAGE_BYTES))
            bad(too_large(qint64(end - first)));
        first_ = first;
        end_ = end;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            if (!image_.put(addr + quint64(i), bytes[i]))
                bad(QStringLiteral("address 0x%1 already holds a different byte")
                        .arg(addr + quint64(i), 8, 16, QLatin1Char('0')));
    }

    QString name_;
    int line_no_ = 0;
    quint64 base_ = 0;
    std::optional<quint64> first_;
    quint64 end_ = 0;
    SparseImage image_;
};

} // namespace

QList<QByteArray> split_parts(const QByteArray& image) {
    QList<QByteArray> parts;
    parts.reserve((image.size() + PART_SIZE - 1) / PART_SIZE);
    for (qsizetype off = 0; off < image.size(); off += PART_SIZE) {
        QByteArray part = image.mid(off, PART_SIZE);
        if (part.size() < PART_SIZE)
            part.append(PART_SIZE - part.size(), FILL);
        parts.append(part);
    }
    return parts;
}

QList<QByteArray> parse_bin(const QString& path) {
    const QFileInfo info(path);
    if (info.exists() && info.size() > MAX_IMAGE_BYTES)
        fail(too_large(info.size()));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot open %1: %2").arg(path, f.errorString()));
    // At most one byte over the limit, in case the file grew meanwhile.
    const QByteArray all = f.read(MAX_IMAGE_BYTES + 1);
    if (f.error() != QFileDevice::NoError)
        fail(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    if (all.size() > MAX_IMAGE_BYTES)
        fail(too_large(all.size()));
    return split_parts(all);
}

QList<QByteArray> parse_hex(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot open %1: %2").arg(path, f.errorString()));
    HexReader reader(QFileInfo(path).fileName());
    // Lines end at LF, CR or CRLF, and every line counts, blank ones too, so
    // an error names the line an editor shows. A line too long for any record
    // is skipped unless it claims to be one.
    constexpr qsizetype kMaxLine = 1024;
    QByteArray line;
    bool overlong = false;
    bool going = true;
    bool after_cr = false; // the LF of a CRLF ends no second line
    const auto end_line = [&] {
        if (overlong)
            reader.long_line(line.trimmed().startsWith(':'));
        else
            going = reader.line(line);
        line.clear();
        overlong = false;
    };
    while (going && !f.atEnd()) {
        const QByteArray chunk = f.read(64 * 1024);
        if (f.error() != QFileDevice::NoError)
            fail(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
        for (qsizetype i = 0; i < chunk.size() && going; ++i) {
            const char c = chunk[i];
            const bool lf_of_crlf = after_cr && c == '\n';
            after_cr = c == '\r';
            if (lf_of_crlf)
                continue;
            if (c == '\n' || c == '\r') {
                end_line();
            } else if (line.size() < kMaxLine) {
                line.append(c);
            } else {
                overlong = true; // keep the head only: it tells a record from a comment
            }
        }
    }
    if (going && !line.isEmpty())
        end_line();
    return reader.parts();
}

} // namespace flashimage
