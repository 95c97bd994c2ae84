#include "analyzers/frameCsv.h"

#include "libs/dodaz/pytext.h"
#include "libs/zazarude/radarSP.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace frameCsv {

namespace {

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

struct Column {
    QString name;
    QStringList cells;
};

QString hex_word(std::uint32_t w) {
    return QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0')).toUpper();
}

QByteArray csv_text(const QList<Column>& cols) {
    qsizetype rows = 0;
    for (const Column& c : cols)
        rows = std::max(rows, c.cells.size());
    QString out = QStringLiteral("Sample_Idx");
    for (const Column& c : cols)
        out += QLatin1Char(',') + c.name;
    out += QLatin1Char('\n');
    for (qsizetype r = 0; r < rows; ++r) {
        out += QString::number(r);
        for (const Column& c : cols) {
            out += QLatin1Char(',');
            if (r < c.cells.size())
                out += c.cells.at(r);
        }
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

void write_whole(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
    if (f.write(bytes) != bytes.size() || !f.commit())
        fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}

} // namespace

QString frame_csv_path(const QString& capture_path, std::uint32_t number) {
    const QFileInfo fi(capture_path);
    return QDir(fi.path()).filePath(fi.completeBaseName() + QStringLiteral("_frame_") + QString::number(number) +
                                    QStringLiteral(".csv"));
}

QString write_frame_csv(const zazarude::radarIO::FifoDict& fifo, std::int64_t t, std::int64_t chirps,
                        std::int64_t antennas, const QString& capture_path) {
    if (t < 0 || t >= std::int64_t(fifo.number.size()) || t >= std::int64_t(fifo.frameData.size()))
        fail(QStringLiteral("frame %1 is not in the capture (%2 frames)").arg(t).arg(fifo.number.size()));
    const auto& words = fifo.frameData[std::size_t(t)];
    const std::uint32_t number = fifo.number[std::size_t(t)];
    const auto spectra = zazarude::radarSP::fftData_parser(fifo, t, chirps, antennas);

    QList<Column> cols;
    Column raw{QStringLiteral("Raw_Frame_Hex"), {}};
    raw.cells.reserve(qsizetype(words.size()));
    for (std::uint32_t w : words)
        raw.cells.append(hex_word(w));
    cols.append(std::move(raw));
    for (std::int64_t c = 1; c <= chirps; ++c)
        for (std::int64_t a = 1; a <= antennas; ++a) {
            const QString key = QStringLiteral("chirp%1_ant%2").arg(c).arg(a);
            const auto it = spectra.find(key);
            if (it == spectra.end())
                continue;
            if (it->second.empty())
                fail(QStringLiteral("spectrum %1 holds no row").arg(key));
            Column re{key + QStringLiteral("_Real"), {}}, im{key + QStringLiteral("_Imag"), {}},
                mag{key + QStringLiteral("_Mag"), {}};
            for (const auto& v : it->second.front()) {
                re.cells.append(dodaz::pytext::number_text(v.real()));
                im.cells.append(dodaz::pytext::number_text(v.imag()));
                mag.cells.append(dodaz::pytext::number_text(std::abs(v)));
            }
            cols << re << im << mag;
        }
    const QString path = frame_csv_path(capture_path, number);
    write_whole(path, csv_text(cols));
    return path;
}

} // namespace frameCsv
