#include "libs/zazarude/locationTable.h"

#include "libs/zazarude/fileMg.h"
#include "libs/zazarude/radarSP.h"
#include "libs/zazarude/table.h"

#include <QIODevice>
#include <cerrno>
#include <charconv>
#include <iterator>
#include <stdexcept>

namespace zazarude {
namespace {

// Column names within one AP and index, in column order.
const char* const kNames2D[] = {"raw_x",  "raw_z",  "raw_r",  "raw_pow_r", "raw_a",
                                "clst_x", "clst_z", "clst_r", "clst_a"};
const char* const kNames3D[] = {"raw_x",  "raw_y",  "raw_z",  "raw_r",  "raw_pow_r", "raw_a",
                                "clst_x", "clst_y", "clst_z", "clst_r", "clst_a"};

// Where each value goes within one AP and index; -1: the table has no such column.
struct Layout {
    int rx, ry, rz, rr, rpow, ra, cx, cy, cz, cr, ca;
};
constexpr Layout kLayout2D{0, -1, 1, 2, 3, 4, 5, -1, 6, 7, 8};
constexpr Layout kLayout3D{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The buffered text is handed to the device in pieces of about this size.
constexpr std::size_t kFlushBytes = std::size_t(1) << 20;

std::optional<double> at(const parseTools::Entry& e, qsizetype i) {
    return i < e.size() ? e[i] : std::nullopt;
}

std::optional<double> angle(const std::optional<double>& x, const std::optional<double>& z) {
    if (!x || !z)
        return std::nullopt;
    return radarSP::convert_xz2Angle(*x, *z);
}

// Cells for the first min(count, groups, 3) groups of a list.
std::size_t filled(const std::optional<double>& count, const std::vector<parseTools::Entry>& groups) {
    const double n = count.value_or(0.0);
    std::size_t k = std::min<std::size_t>(groups.size(), LocationTableWriter::kIndices);
    if (n < double(k))
        k = n > 0 ? std::size_t(n) : 0;
    return k;
}

} // namespace

QStringList LocationTableWriter::columns(bool three_d) {
    QStringList out{QStringLiteral("frame")};
    for (const char* ap : {"ap0", "ap1"})
        for (int i = 0; i < kIndices; ++i)
            for (int f = 0; f < (three_d ? int(std::size(kNames3D)) : int(std::size(kNames2D))); ++f)
                out << QStringLiteral("%1_%2%3")
                           .arg(QLatin1String(ap), QLatin1String(three_d ? kNames3D[f] : kNames2D[f]))
                           .arg(i);
    return out;
}

LocationTableWriter::LocationTableWriter(QIODevice& out, bool three_d)
    : out_(out), three_d_(three_d), fields_(three_d ? int(std::size(kNames3D)) : int(std::size(kNames2D))),
      cells_(std::size_t(2 * kIndices * fields_)) {
    buf_.reserve(kFlushBytes + 4096);
    buf_ += columns(three_d).join(QLatin1Char(',')).toStdString();
    buf_ += '\n';
}

int LocationTableWriter::column(int ap, int index, int field) const {
    return (ap * kIndices + index) * fields_ + field;
}

void LocationTableWriter::add(const parseTools::LocationLine& line) {
    if (open_ && line.frame != frame_)
        write_row();
    if (!open_) {
        open_ = true;
        frame_ = line.frame;
    }
    fill_ap(line);
}

void LocationTableWriter::fill_ap(const parseTools::LocationLine& line) {
    const int ap = line.ap;
    if (ap_filled_[ap])
        std::fill(cells_.begin() + column(ap, 0, 0), cells_.begin() + column(ap + 1, 0, 0), std::nullopt);
    ap_filled_[ap] = true;
    const parseTools::DetectionResult& r = line.result;
    const Layout& L = three_d_ ? kLayout3D : kLayout2D;
    // Positions within a group: (x, z, r, pow) in 2-D lines, (x, y, z, r, pow) in
    // 3-D ones. A 2-D line in a 3-D table leaves y empty; a 3-D line in a 2-D
    // table has no y column to go to.
    const int yl = line.three_d ? 1 : 0;
    auto put = [&](int c, int field, const std::optional<double>& v) {
        if (field >= 0)
            cells_[std::size_t(c + field)] = v;
    };
    const std::size_t n_raw = filled(r.raw_n, r.raw_data);
    for (std::size_t i = 0; i < n_raw; ++i) {
        const parseTools::Entry& e = r.raw_data[i];
        const auto x = at(e, 0), z = at(e, 1 + yl);
        const int c = column(ap, int(i), 0);
        put(c, L.rx, x);
        put(c, L.ry, yl ? at(e, 1) : std::nullopt);
        put(c, L.rz, z);
        put(c, L.rr, at(e, 2 + yl));
        put(c, L.rpow, at(e, 3 + yl));
        put(c, L.ra, angle(x, z));
    }
    const std::size_t n_clst = filled(r.clst_n, r.clst_data);
    for (std::size_t i = 0; i < n_clst; ++i) {
        const parseTools::Entry& e = r.clst_data[i];
        const auto x = at(e, 0), z = at(e, 1 + yl);
        const int c = column(ap, int(i), 0);
        put(c, L.cx, x);
        put(c, L.cy, yl ? at(e, 1) : std::nullopt);
        put(c, L.cz, z);
        put(c, L.cr, at(e, 2 + yl));
        put(c, L.ca, angle(x, z));
    }
}

void LocationTableWriter::write_row() {
    char num[32];
    const auto fr = std::to_chars(num, num + sizeof num, frame_);
    buf_.append(num, std::size_t(fr.ptr - num));
    // Most cells are empty: their commas go out in runs.
    static constexpr char kCommas[] =
        ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,";
    static_assert(sizeof kCommas > 2 * kIndices * 11);
    int pending = 0;
    for (auto& cell : cells_) {
        ++pending;
        if (cell) {
            buf_.append(kCommas, std::size_t(pending));
            pending = 0;
            char cell_text[kCsvNumberMax];
            buf_.append(cell_text, std::size_t(write_csv_number(cell_text, *cell) - cell_text));
            cell.reset();
        }
    }
    buf_.append(kCommas, std::size_t(pending));
    buf_ += '\n';
    ap_filled_[0] = ap_filled_[1] = false;
    open_ = false;
    ++rows_;
    flush_buffer(false);
}

void LocationTableWriter::flush_buffer(bool force) {
    if (buf_.empty() || (!force && buf_.size() < kFlushBytes))
        return;
    errno = 0;
    if (out_.write(buf_.data(), qint64(buf_.size())) != qint64(buf_.size()))
        throw std::runtime_error(fileMg::write_error_text(out_, errno).toStdString());
    buf_.clear(); // keeps its room for the next rows
}

void LocationTableWriter::finish() {
    if (open_)
        write_row();
    flush_buffer(true);
}

} // namespace zazarude
