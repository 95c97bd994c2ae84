#include "libs/zazarude/rowWindow.h"

#include <algorithm>

namespace zazarude {
namespace {

// A position from the window against `rows` rows: negative counts from the
// end, then clipped to [0, rows]. `rows` is never negative, so pos + rows
// cannot overflow for a negative pos.
std::int64_t place(std::int64_t pos, std::int64_t rows) {
    if (pos < 0)
        pos = std::max<std::int64_t>(pos + rows, 0);
    return std::min(pos, rows);
}

} // namespace

RowWindow::Span RowWindow::resolve(std::int64_t rows) const {
    rows = std::max<std::int64_t>(rows, 0);
    if (all_)
        return {0, rows};
    const std::int64_t b = place(start_, rows);
    const std::int64_t e = place(end_, rows);
    if (b >= e)
        return {b, b};
    return {b, e};
}

QString RowWindow::text() const {
    if (all_)
        return QStringLiteral("all");
    return QStringLiteral("%1:%2").arg(start_).arg(end_);
}

} // namespace zazarude
