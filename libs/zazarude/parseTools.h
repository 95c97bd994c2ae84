#pragma once
// Parsers of the module's text lines. None of them throws: a line that is
// not of the parser's kind, or is malformed, gives no result.
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVarLengthArray>
#include <optional>
#include <utility>
#include <vector>

namespace zazarude::parseTools {

// One group of a location line: (x, z, r[, pow]) or (x, y, z, r[, pow]);
// an empty position is an empty value.
using Entry = QVarLengthArray<std::optional<double>, 5>;

// The result of one location line. `typ` is "org" or "asmt" ("" for a frame
// without result). The counts are the module's own, kept as written even
// when fewer or more groups follow.
struct DetectionResult {
    QString typ;
    std::optional<double> raw_n;
    std::vector<Entry> raw_data;
    std::optional<double> clst_n;
    std::vector<Entry> clst_data;
};

// ---- location lines ----
std::optional<DetectionResult> paresLine_mcuLog(QStringView line, QStringView ap);
std::optional<DetectionResult> paresLine_mcuLog_3D(QStringView line, QStringView ap);

// ---- DETOUT, FFT and FIFO lines ----
//
// "[DETOUT] 1" / "[DETOUT] 0"            motion detected or not
// "[FFT] <start> <v0> <v1> ..."          a piece of an FFT frame from bin <start>
// "[FIFO] H <number> <size>"             a FIFO frame header: device frame number
//                                        (8 hex digits), size in 32-bit words (decimal)
// "[FIFO] D <w0> ... <w15>"              1 to 16 data words (8 hex digits each)
// Tokens are separated by blanks; blanks around the line are ignored.

// True or false for a DETOUT line, nothing for any other line.
std::optional<bool> parseLine_mcuDETOUT(QStringView line);

// (start, values) of an FFT piece; (nothing, empty) for any other or
// malformed line. Values are decimal numbers; one that is not finite makes
// the line malformed.
std::pair<std::optional<qint64>, std::vector<double>> paresLine_fftData(QStringView line);

// One parsed FIFO line. Its text() is the canonical form written to FIFO
// recordings, which reads back to the same line.
struct FifoLine {
    enum class Kind { Header, Data };
    Kind kind = Kind::Data;
    quint32 number = 0;                 // header: the device frame number
    quint32 size = 0;                   // header: ReadDataSize, words in the frame (>= 1)
    QVarLengthArray<quint32, 16> words; // data: 1 to 16 words

    static constexpr int kMaxWordsPerLine = 16;
    bool is_header() const { return kind == Kind::Header; }
    // "[FIFO] H 0000012C 256" / "[FIFO] D 0001FFFF 7FFF8000"
    QString text() const;
};

// The parsed line, or nothing for any line that is not a well-formed FIFO line.
std::optional<FifoLine> parseLine_fifoData(QStringView line);
// The same for the raw bytes of a line (recordings are read without decoding).
std::optional<FifoLine> parseLine_fifoData(QByteArrayView line);

} // namespace zazarude::parseTools

Q_DECLARE_METATYPE(zazarude::parseTools::DetectionResult)
