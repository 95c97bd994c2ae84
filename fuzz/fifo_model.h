#pragma once
// A plain model of the FIFO frame rule, written apart from the assembler so
// the fuzzers can compare the two: a header opens a frame (a frame still
// open is then bad); data lines fill it; exactly `size` words complete it,
// one word more makes it bad; data with no open frame is ignored. A header
// asking for more than the assembler's limit is bad at once.
#include "libs/zazarude/parseTools.h"
#include "libs/zazarude/radarIO.h"

#include <cstdint>
#include <vector>

namespace fuzzsupport {

struct FifoModel {
    std::vector<std::uint32_t> numbers, sizes;
    std::vector<std::vector<std::uint32_t>> data;
    std::vector<std::uint32_t> bad_numbers;
    std::int64_t headers = 0;

    bool open = false;
    std::uint32_t number = 0, size = 0;
    std::vector<std::uint32_t> words;

    // True when the line completed a frame.
    bool line(const zazarude::parseTools::FifoLine& l) {
        if (l.is_header()) {
            ++headers;
            if (open)
                bad_numbers.push_back(number);
            open = true;
            number = l.number;
            size = l.size;
            words.clear();
            if (size > zazarude::radarIO::kMaxFrameWords) {
                bad_numbers.push_back(number);
                open = false;
            }
            return false;
        }
        if (!open)
            return false;
        for (quint32 w : l.words)
            words.push_back(w);
        if (words.size() > size) {
            bad_numbers.push_back(number);
            open = false;
            return false;
        }
        if (words.size() < size)
            return false;
        numbers.push_back(number);
        sizes.push_back(size);
        data.push_back(words);
        open = false;
        return true;
    }

    // The end of a file cuts a frame still open.
    void end_of_file() {
        if (open)
            bad_numbers.push_back(number);
        open = false;
    }
};

inline bool same_line(const zazarude::parseTools::FifoLine& a, const zazarude::parseTools::FifoLine& b) {
    if (a.kind != b.kind)
        return false;
    if (a.is_header())
        return a.number == b.number && a.size == b.size;
    return a.words == b.words;
}

} // namespace fuzzsupport
