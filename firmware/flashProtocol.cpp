/*
 * Builds the byte frames of the flash protocol and recognises the loader's acknowledgement. Each
 * frame is assembled whole in memory. The block frame puts its address high byte first ahead of
 * the data, and ends with a checksum summed in the same pass.
 */
#include "firmware/flashProtocol.h"

namespace flashprotocol {
namespace {

QByteArray two(quint8 a, quint8 b) {
    QByteArray out(2, '\0');
    out[0] = char(a);
    out[1] = char(b);
    return out;
}

QString hex2(quint8 b) {
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QByteArray handshake_frame() {
    return two(HANDSHAKE_CODE[0], HANDSHAKE_CODE[1]);
}
QByteArray start_frame() {
    return two(0x5A, 0x01);
}
QByteArray finish_frame() {
    return two(0x5A, 0x02);
}
QByteArray exit_frame() {
    return QByteArray(1, EXIT_BYTE);
}

QString handshake_hex() {
    return hex2(HANDSHAKE_CODE[0]) + hex2(HANDSHAKE_CODE[1]);
}

quint32 block_address(quint64 start, qint64 idx) {
    // Example: start 0x08000000 and idx 3 give 0x08000000 + 3 * 2048 = 0x08001800. The mask keeps
    // only the lowest 32 bits when the sum runs past them.
    return quint32((start + quint64(idx) * 2048u) & 0xFFFFFFFFu);
}

BlockFrame block_frame(quint32 addr, const QByteArray& part) {
    BlockFrame f;
    f.bytes.resize(5 + part.size() + 1);
    char* out = f.bytes.data();
    out[0] = char(BLOCK_MARKER);
    quint64 sum = 0; // wide, reduced once at the end
    for (int i = 0; i < 4; ++i) {
        // Shifts of 24, 16, 8 and 0 write the address high byte first.
        const quint8 b = quint8(addr >> (24 - 8 * i));
        out[1 + i] = char(b);
        sum += b;
    }
    const char* in = part.constData();
    for (qsizetype i = 0; i < part.size(); ++i) {
        out[5 + i] = in[i];
        sum += quint8(in[i]);
    }
    f.checksum = quint8(sum % 256);
    out[5 + part.size()] = char(f.checksum);
    return f;
}

bool is_ack(const QString& line) {
    const QString code = hex2(ACK_CODE[0]) + hex2(ACK_CODE[1]);
    const QString spaced = hex2(ACK_CODE[0]) + QLatin1Char(' ') + hex2(ACK_CODE[1]);
    const QString s = line.trimmed().toUpper();
    return s.contains(code) || s.startsWith(spaced);
}

} // namespace flashprotocol
