#pragma once
// Firmware image files turned into the 2048-byte parts that the flash
// protocol sends, one block frame each. Both readers refuse what they cannot
// read faithfully: a part that went out wrong would be written into flash.
#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

namespace flashimage {

// Bytes per part (and per block frame's data).
constexpr qsizetype PART_SIZE = 2048;
// The largest image either reader accepts, in bytes.
constexpr qint64 MAX_IMAGE_BYTES = 4 * 1024 * 1024;
// What fills the rest of a short last part, and the gaps of a HEX image:
// erased flash.
constexpr char FILL = char(0xFF);

// A file that cannot be read, or that holds no faithful image.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Consecutive PART_SIZE pieces from offset 0, the last one filled up with
// FILL; no part for an empty image.
QList<QByteArray> split_parts(const QByteArray& image);

// The whole raw file as parts. Throws ImageError for a file that cannot be
// read or is larger than MAX_IMAGE_BYTES (checked before reading).
QList<QByteArray> parse_bin(const QString& path);

// An Intel HEX file as parts. Data records (00) are placed at their address,
// with extended segment (02) and extended linear (04) records setting the
// base; the image runs from the lowest address written to the end of the
// highest, gaps filled with FILL. Start address records (03, 05) are
// ignored, the end-of-file record (01) ends the reading. Lines that do not
// start with ':' (after surrounding blanks) are skipped. Throws ImageError
// for a file that cannot be read, a record that is not hexadecimal, whose
// length or checksum is wrong, whose type is unknown, two records giving one
// address different bytes, and an image over MAX_IMAGE_BYTES.
QList<QByteArray> parse_hex(const QString& path);

} // namespace flashimage
