#pragma once
// Parsers of the module's text lines. None of them throws: a line that is
// not of the parser's kind, or is malformed, gives no result.
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVarLengthArray>
#include <cstdint>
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

// A location line of either tag and either AP, with its frame number: what
// a recorded log is converted from. Read from the raw bytes of the line, as
// strictly as the two parsers above; false for any other line. `out` may be
// reused from line to line (its lists keep their room).
struct LocationLine {
    bool three_d = false;
    int ap = 0; // 0 for "ap0", 1 for "ap1"
    std::uint64_t frame = 0;
    DetectionResult result;
};
bool parseLine_location(QByteArrayView line, LocationLine& out);

// ---- recorded location logs ----

// What one conversion wrote.
struct LogTables {
    std::int64_t org_rows = 0;
    std::int64_t asmt_rows = 0;
    bool asmt_written = false; // the asmt table had rows and was asked for
};

// Converts a location log into its "org" table at `org_csv` and, with
// `asmt`, its "asmt" table at `asmt_csv` (written only when it has rows).
// The log is read line by line and the rows go straight to the files, so
// memory does not grow with the log. Each file is replaced whole or left as
// it was. Throws std::runtime_error naming the file when the log cannot be
// read or a table cannot be written.
LogTables parseFile_mcuLog_toCSV(const QString& path, bool asmt, const QString& org_csv, const QString& asmt_csv);

// The "MMdd_HHmmss" of the first yyyyMMdd_HHmmss or MMdd_HHmmss field pair
// of a file name ("LOC_20251110_142855-1.log" gives "1110_142855"); nothing
// when the name has none. Folders in the path are not looked at.
std::optional<QString> parseEVK_fileNameTime(const QString& path);

// The date code behind parseEVK_fileNameTime, for ordering files by it:
// year 0 when the name gives none.
struct FileDateCode {
    int year = 0;
    int mmdd = 0;
    int hhmmss = 0;
    auto operator<=>(const FileDateCode&) const = default;
};
std::optional<FileDateCode> fileName_dateCode(const QString& path);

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
