#pragma once
// One Intel HEX record for the test, fuzz and benchmark image writers:
// header only and QtCore only, so the fuzz build can take it without a library.
#include <QByteArray>

namespace testsupport {

// The record's bytes: count, address, type, data and checksum. checksum_skew
// is added to the checksum, to write a record a reader must refuse.
inline QByteArray hex_record_bytes(int type, quint16 addr, const QByteArray& data, int checksum_skew = 0) {
    QByteArray rec;
    rec.append(char(data.size()));
    rec.append(char(addr >> 8));
    rec.append(char(addr & 0xFF));
    rec.append(char(type));
    rec.append(data);
    quint8 sum = 0;
    for (char b : rec)
        sum = quint8(sum + quint8(b));
    rec.append(char(quint8(0x100 - sum + checksum_skew)));
    return rec;
}

// The record as a text line, ':' and upper-case digits, without a line end.
inline QByteArray hex_record_line(int type, quint16 addr, const QByteArray& data, int checksum_skew = 0) {
    return ':' + hex_record_bytes(type, addr, data, checksum_skew).toHex().toUpper();
}

} // namespace testsupport
