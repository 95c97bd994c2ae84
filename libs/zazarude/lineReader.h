#pragma once
// Lines of a file of any size, read in large chunks and never held whole.
#include <QByteArrayView>
#include <cstdint>
#include <vector>

class QIODevice;

namespace zazarude {

class LineReader {
public:
    // Lines longer than this, not counting their line end, are skipped whole
    // and counted (a log line is far shorter), so one endless line cannot
    // grow memory; a line of exactly this length is read.
    static constexpr std::size_t kMaxLine = std::size_t(1) << 20;

    explicit LineReader(QIODevice& in);

    // The next line without its LF and one trailing CR; false at the end.
    // The view is valid until the next call. Throws std::runtime_error when
    // the device fails to read.
    bool next(QByteArrayView& line);

    std::int64_t skipped_long_lines() const { return skipped_; }

private:
    bool fill();

    QIODevice& in_;
    std::vector<char> buf_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool skipping_ = false;
    std::int64_t skipped_ = 0;
};

} // namespace zazarude
