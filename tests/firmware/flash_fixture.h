#pragma once
// Helpers shared by the firmware tests: HEX records with their checksum, the
// bytes an update must put on the wire, image files in a temporary folder.
#include "firmware/firmwareImage.h"
#include "firmware/flashProtocol.h"
#include "tests/support/hex_record.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <stdexcept>

namespace flashtest {

// One Intel HEX record line, checksum included (no line end).
inline QByteArray hex_record(int type, quint16 addr, const QByteArray& data) {
    return testsupport::hex_record_line(type, addr, data);
}

inline QByteArray hex_data(quint16 addr, const QByteArray& data) {
    return hex_record(0x00, addr, data);
}
inline QByteArray hex_linear(quint16 upper) {
    return hex_record(0x04, 0, QByteArray::fromHex(QByteArray::number(upper, 16).rightJustified(4, '0')));
}
inline QByteArray hex_segment(quint16 segment) {
    return hex_record(0x02, 0, QByteArray::fromHex(QByteArray::number(segment, 16).rightJustified(4, '0')));
}
inline QByteArray hex_eof() {
    return hex_record(0x01, 0, {});
}

// n bytes counting up from seed, wrapping at 256.
inline QByteArray counting(int n, int seed = 0) {
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[i] = char((seed + i) & 0xFF);
    return out;
}

inline QByteArray joined(const QList<QByteArray>& parts) {
    QByteArray all;
    for (const auto& p : parts)
        all += p;
    return all;
}

// Every frame of a whole update, in order.
inline QByteArray update_wire(quint64 start, const QList<QByteArray>& parts) {
    QByteArray w = flashprotocol::handshake_frame() + flashprotocol::start_frame();
    for (qsizetype i = 0; i < parts.size(); ++i)
        w += flashprotocol::block_frame(flashprotocol::block_address(start, i), parts[i]).bytes;
    return w + flashprotocol::finish_frame();
}

inline QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(content);
    return path;
}

inline QByteArray read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace flashtest
