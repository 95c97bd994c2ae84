#pragma once
// A window of table rows: all rows, or the positions start up to end (end
// excluded), counted from 0. A negative position counts from the end (-1 is
// the last row), a position beyond the table is clipped to it, and a start at
// or past the end gives no rows.
#include <QString>
#include <cstdint>

namespace zazarude {

class RowWindow {
public:
    // All rows.
    RowWindow() = default;
    static RowWindow all() { return RowWindow(); }
    static RowWindow range(std::int64_t start, std::int64_t end) { return RowWindow(start, end); }
    // The analyzers' field pair: an end of 0 means all rows, whatever start is.
    static RowWindow from_fields(std::int64_t start, std::int64_t end) {
        return end == 0 ? RowWindow() : RowWindow(start, end);
    }

    bool is_all() const { return all_; }
    std::int64_t start() const { return start_; }
    std::int64_t end() const { return end_; }

    struct Span {
        std::int64_t begin = 0;
        std::int64_t end = 0; // excluded; begin <= end
        std::int64_t size() const { return end - begin; }
    };
    // The rows this window selects in a table of `rows` rows.
    Span resolve(std::int64_t rows) const;

    // "all" or "start:end".
    QString text() const;

private:
    RowWindow(std::int64_t start, std::int64_t end) : all_(false), start_(start), end_(end) {}

    bool all_ = true;
    std::int64_t start_ = 0;
    std::int64_t end_ = 0;
};

} // namespace zazarude
