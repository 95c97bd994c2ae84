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

// "[FFT] <start> <v0> <v1> ...": the first bin of the piece and the values of
// consecutive bins from there; (nothing, empty) for any other or malformed line.
std::pair<std::optional<qint64>, std::vector<double>> paresLine_fftData(QStringView line);

} // namespace zazarude::parseTools

Q_DECLARE_METATYPE(zazarude::parseTools::DetectionResult)
