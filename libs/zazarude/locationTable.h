#pragma once
// Rows of a location table, assembled from location lines and written out as
// CSV as they complete, so a log of any size converts in bounded memory.
//
// Consecutive lines with the same frame number share one row; a frame number
// different from the previous line's starts a new row, even if it appeared
// earlier (a module reset restarts the numbers). Every column of both APs and
// of the indices 0, 1 and 2 is always written; a cell is empty where the log
// holds no value. A second line of the same AP within one row replaces that
// AP's cells, so a row never mixes the groups of two lines.
#include "libs/zazarude/parseTools.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QIODevice;

namespace zazarude {

class LocationTableWriter {
public:
    // Indices per AP that get columns: 0, 1, 2.
    static constexpr int kIndices = 3;

    // The header of a 2-D or 3-D table: "frame", then per AP and index the
    // raw x[, y], z, r, pow_r, angle and the cluster x[, y], z, r, angle.
    static QStringList columns(bool three_d);

    // Writes the header at once. The device stays the caller's.
    LocationTableWriter(QIODevice& out, bool three_d);

    // Takes one line of this table's kind. Both throw std::runtime_error
    // holding the system's reason when the device takes no more.
    void add(const parseTools::LocationLine& line);
    // Writes the row still open and everything buffered.
    void finish();

    std::int64_t rows() const { return rows_; }

private:
    int column(int ap, int index, int field) const;
    void fill_ap(const parseTools::LocationLine& line);
    void write_row();
    void flush_buffer(bool force);

    QIODevice& out_;
    bool three_d_;
    int fields_;                               // columns per AP and index
    std::vector<std::optional<double>> cells_; // one row without the frame
    std::uint64_t frame_ = 0;
    bool open_ = false;
    bool ap_filled_[2] = {false, false};
    std::int64_t rows_ = 0;
    std::string buf_;
};

} // namespace zazarude
