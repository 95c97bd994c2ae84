#include "libs/zazarude/lineReader.h"

#include <QIODevice>
#include <cstring>
#include <stdexcept>

namespace zazarude {

LineReader::LineReader(QIODevice& in) : in_(in), buf_(2 * kMaxLine) {}

bool LineReader::fill() {
    if (begin_ > 0) {
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ > kMaxLine + 1) {
        // Too long even if a CR and LF follow: drop it and the rest of that line.
        if (!skipping_)
            ++skipped_;
        skipping_ = true;
        end_ = 0;
    }
    const qint64 n = in_.read(buf_.data() + end_, qint64(buf_.size() - end_));
    if (n < 0)
        throw std::runtime_error("read failed: " + in_.errorString().toStdString());
    if (n == 0)
        eof_ = true;
    end_ += std::size_t(n);
    return n > 0;
}

bool LineReader::next(QByteArrayView& line) {
    for (;;) {
        const char* b = buf_.data() + begin_;
        const void* nl = std::memchr(b, '\n', end_ - begin_);
        if (!nl && !eof_) {
            fill();
            continue;
        }
        if (!nl && begin_ == end_)
            return false;
        const char* e = nl ? static_cast<const char*>(nl) : buf_.data() + end_;
        begin_ = nl ? std::size_t(e - buf_.data()) + 1 : end_;
        if (skipping_) {
            skipping_ = false;
            continue;
        }
        if (e > b && e[-1] == '\r')
            --e;
        // A line longer than the limit but within the buffer arrives here whole.
        if (std::size_t(e - b) > kMaxLine) {
            ++skipped_;
            continue;
        }
        line = QByteArrayView(b, e - b);
        return true;
    }
}

} // namespace zazarude
