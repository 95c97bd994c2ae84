/*
 * Writes one frame of a parsed capture to a CSV file beside the capture. write_frame_csv checks
 * the frame position and parses that frame's spectra with fftData_parser. It then builds a table
 * with a Sample_Idx index, one text column of the frame's raw words in hex, and three numeric
 * columns for each chirp and antenna spectrum found. The table is written under the name
 * frame_csv_path derives from the capture path and the frame's stored number.
 */
#include "analyzers/frameCsv.h"

#include "libs/zazarude/radarSP.h"
#include "libs/zazarude/table.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <stdexcept>

namespace frameCsv {

namespace {

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

// Eight upper-case hex digits, zero padded: the word 0xAB becomes 000000AB.
QString hex_word(std::uint32_t w) {
    return QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString frame_csv_path(const QString& capture_path, std::uint32_t number) {
    const QFileInfo fi(capture_path);
    // completeBaseName drops only the last extension: /d/run.x.fifo with number 7 gives
    // /d/run.x_frame_7.csv.
    return QDir(fi.path()).filePath(fi.completeBaseName() + QStringLiteral("_frame_") + QString::number(number) +
                                    QStringLiteral(".csv"));
}

QString write_frame_csv(const zazarude::radarIO::FifoDict& fifo, std::int64_t t, std::int64_t chirps,
                        std::int64_t antennas, const QString& capture_path) {
    // Both lists must hold position t. The file is named by the number stored at that position,
    // which need not equal t.
    if (t < 0 || t >= std::int64_t(fifo.number.size()) || t >= std::int64_t(fifo.frameData.size()))
        fail(QStringLiteral("frame %1 is not in the capture (%2 frames)").arg(t).arg(fifo.number.size()));
    const auto& words = fifo.frameData[std::size_t(t)];
    const std::uint32_t number = fifo.number[std::size_t(t)];
    const auto spectra = zazarude::radarSP::fftData_parser(fifo, t, chirps, antennas);

    zazarude::Table table;
    table.set_index_header(QStringLiteral("Sample_Idx"));
    QStringList raw;
    raw.reserve(qsizetype(words.size()));
    for (std::uint32_t w : words)
        raw.append(hex_word(w));
    table.set_text_column(QStringLiteral("Raw_Frame_Hex"), std::move(raw));
    // Chirps and antennas count from 1 in the keys, as chirp1_ant1. A key the parser did not
    // produce is skipped, so it just gives fewer columns.
    for (std::int64_t c = 1; c <= chirps; ++c)
        for (std::int64_t a = 1; a <= antennas; ++a) {
            const QString key = QStringLiteral("chirp%1_ant%2").arg(c).arg(a);
            const auto it = spectra.find(key);
            if (it == spectra.end())
                continue;
            if (it->second.empty())
                fail(QStringLiteral("spectrum %1 holds no row").arg(key));
            // Only the first row of each spectrum is written; any later rows are ignored.
            const auto& row = it->second.front();
            zazarude::Table::Values re(row.size()), im(row.size()), mag(row.size());
            for (std::size_t k = 0; k < row.size(); ++k) {
                re[k] = row[k].real();
                im[k] = row[k].imag();
                mag[k] = std::abs(row[k]);
            }
            table.set_column(key + QStringLiteral("_Real"), std::move(re));
            table.set_column(key + QStringLiteral("_Imag"), std::move(im));
            table.set_column(key + QStringLiteral("_Mag"), std::move(mag));
        }
    const QString path = frame_csv_path(capture_path, number);
    table.write_csv(path);
    return path;
}

} // namespace frameCsv
