#pragma once
// The frames of the flash protocol and the test for the loader's answer.
// Every frame must be answered by one acknowledgement line before the next
// goes out; the loader reads frames by their length, so each frame is handed
// to the link in one piece.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace flashprotocol {

// The loader's codes, shared with the simulated module's loader.
constexpr quint8 HANDSHAKE_CODE[2] = {0xA5, 0x5A};
constexpr quint8 ACK_CODE[2] = {0xAC, 0x4B};
constexpr quint8 BLOCK_MARKER = 0x31;
constexpr char EXIT_BYTE = 0x11;
// 0x31, four address bytes, 2048 data bytes, the checksum.
constexpr qsizetype BLOCK_FRAME_SIZE = 2054;

QByteArray handshake_frame(); // A5 5A
QByteArray start_frame();     // 5A 01
QByteArray finish_frame();    // 5A 02
QByteArray exit_frame();      // 11

// The four upper-case hexadecimal digits of the handshake code ("A55A").
QString handshake_hex();

// The flash address of block idx (counted from 0) of an image that starts at
// start: start + idx * 2048, its lowest 32 bits.
quint32 block_address(quint64 start, qint64 idx);

// Block frame for one part at addr, built in one pass that also sums the
// checksum (address and data bytes, not the marker, modulo 256). The part is
// sent as it is; callers hand in 2048 bytes.
struct BlockFrame {
    QByteArray bytes;
    quint8 checksum = 0;
};
BlockFrame block_frame(quint32 addr, const QByteArray& part);

// A received line is an acknowledgement when, trimmed and upper-cased, it
// holds "AC4B" anywhere or begins with "AC 4B".
bool is_ack(const QString& line);

} // namespace flashprotocol
