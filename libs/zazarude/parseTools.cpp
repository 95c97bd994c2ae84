#include "libs/zazarude/parseTools.h"

namespace zazarude::parseTools {

// ---- location lines ----

// ---- DETOUT, FFT and FIFO lines ----

std::pair<std::optional<qint64>, std::vector<double>> paresLine_fftData(QStringView line) {
    const auto tokens = line.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (tokens.size() < 2 || tokens.front() != u"[FFT]")
        return {};
    bool ok = false;
    const qint64 start = tokens[1].toLongLong(&ok);
    if (!ok || start < 0)
        return {};
    std::vector<double> values;
    values.reserve(tokens.size() - 2);
    for (qsizetype i = 2; i < tokens.size(); ++i) {
        const double v = tokens[i].toDouble(&ok);
        if (!ok)
            return {};
        values.push_back(v);
    }
    return {start, std::move(values)};
}

} // namespace zazarude::parseTools
