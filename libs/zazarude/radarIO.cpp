#include "libs/zazarude/radarIO.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zazarude::radarIO {

using parseTools::FifoLine;

void FifoDict::clear() {
    number.clear();
    ReadDataSize.clear();
    frameData.clear();
}

namespace {

// What one line did to the frame being received. A header can end two frames
// at once: the open one cut short, and itself when it asks for too much.
struct Outcome {
    bool completed = false;
    int bad = 0;
    std::uint32_t bad_numbers[2] = {0, 0};
    void mark_bad(std::uint32_t n) { bad_numbers[bad++] = n; }
};

// The frame rule, in one place for the live assembler and the readers.
Outcome apply_line(detail::OpenFrame& f, const FifoLine& line) {
    Outcome o;
    if (line.is_header()) {
        if (f.open)
            o.mark_bad(f.number);
        f.words.clear();
        f.number = line.number;
        f.size = line.size;
        f.open = line.size <= kMaxFrameWords;
        if (!f.open)
            o.mark_bad(line.number);
        else
            f.words.reserve(std::min<std::size_t>(line.size, 4096));
        return o;
    }
    if (!f.open)
        return o; // no open frame: before any header, or after a complete or bad one
    if (f.words.size() + std::size_t(line.words.size()) > f.size) {
        o.mark_bad(f.number);
        f.open = false;
        f.words.clear();
        return o;
    }
    f.words.insert(f.words.end(), line.words.begin(), line.words.end());
    if (f.words.size() == f.size) {
        f.open = false;
        o.completed = true;
    }
    return o;
}

void push_frame(FifoDict& d, detail::OpenFrame& f) {
    d.number.push_back(f.number);
    d.ReadDataSize.push_back(f.size);
    d.frameData.push_back(std::move(f.words));
    f.words = {};
}

// No FIFO line is anywhere near this long; longer lines are skipped whole
// without being held in memory.
constexpr std::size_t kMaxLineBytes = 64 * 1024;
constexpr qint64 kChunkBytes = 1 << 20;

class FileScan {
public:
    FifoValidation result;

    // False with `error` set when the file cannot be read.
    bool run(const QString& path, QString& error, const ReadProgress& progress = {}) {
        if (QFileInfo(path).isDir()) {
            error = QStringLiteral("is a folder");
            return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = file.errorString();
            return false;
        }
        // A small capture gets a small buffer; size() is only a hint (0 for a
        // pipe or a device), the loop reads until the end whatever it says.
        std::vector<char> buf(static_cast<std::size_t>(std::clamp<qint64>(file.size() + 1, 4096, kChunkBytes)));
        const qint64 total = file.size();
        qint64 done = 0, told = 0;
        for (;;) {
            const qint64 n = file.read(buf.data(), qint64(buf.size()));
            if (n < 0) {
                error = file.errorString();
                return false;
            }
            if (n == 0)
                break;
            feed(buf.data(), std::size_t(n));
            done += n;
            if (progress && done - told >= kProgressStepBytes) {
                told = done;
                progress(done, total);
            }
        }
        if (!carry_.empty() && !skipping_)
            line(carry_.data(), carry_.size());
        if (frame_.open)
            bad(frame_.number); // cut by the end of the file
        return true;
    }

private:
    void feed(const char* p, std::size_t n) {
        const char* end = p + n;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
            const char* stop = nl ? nl : end;
            if (skipping_) {
                // rest of an over-long line
            } else if (!carry_.empty() || !nl) {
                if (carry_.size() + std::size_t(stop - p) > kMaxLineBytes) {
                    carry_.clear();
                    skipping_ = true;
                } else {
                    carry_.insert(carry_.end(), p, stop);
                    if (nl) {
                        line(carry_.data(), carry_.size());
                        carry_.clear();
                    }
                }
            } else if (std::size_t(stop - p) <= kMaxLineBytes) {
                line(p, std::size_t(stop - p));
            }
            if (!nl)
                break;
            skipping_ = false;
            p = nl + 1;
        }
    }

    void line(const char* p, std::size_t n) {
        const auto parsed = parseTools::parseLine_fifoData(QByteArrayView(p, qsizetype(n)));
        if (!parsed)
            return;
        if (parsed->is_header())
            ++result.total_frames_scanned;
        const Outcome o = apply_line(frame_, *parsed);
        for (int i = 0; i < o.bad; ++i)
            bad(o.bad_numbers[i]);
        if (o.completed)
            push_frame(result.valid_data, frame_);
    }

    void bad(std::uint32_t number) {
        ++result.bad_frames_count;
        result.bad_frame_numbers.push_back(number);
    }

    detail::OpenFrame frame_;
    std::vector<char> carry_;
    bool skipping_ = false;
};

} // namespace

void FifoStreamParser::clear() {
    dict_.clear();
    open_ = {};
    bad_ = 0;
}

bool FifoStreamParser::process_fifo_line(const parseTools::FifoLine& line) {
    const Outcome o = apply_line(open_, line);
    bad_ += o.bad;
    if (!o.completed)
        return false;
    push_frame(dict_, open_);
    const std::size_t count = dict_.frameData.size();
    if (count > kKeptFrames) {
        // Release the oldest kept frame, reusing its storage for the next frame.
        auto& old = dict_.frameData[count - kKeptFrames - 1];
        open_.words = std::move(old);
        open_.words.clear();
        old = {};
    }
    return true;
}

std::optional<FifoValidation> read_and_validate_FIFO(const QString& path) {
    return read_and_validate_FIFO(path, ReadProgress{});
}

std::optional<FifoValidation> read_and_validate_FIFO(const QString& path, const ReadProgress& progress) {
    FileScan scan;
    QString error;
    if (!scan.run(path, error, progress))
        return std::nullopt;
    return std::move(scan.result);
}

std::optional<FifoDict> read_FIFO_data(const QString& path) {
    FileScan scan;
    QString error;
    if (!scan.run(path, error))
        throw std::runtime_error(("cannot read FIFO file " + path + ": " + error).toStdString());
    if (scan.result.valid_data.frame_count() == 0)
        return std::nullopt;
    return std::move(scan.result.valid_data);
}

Table read_kq73z_csv_2APN(const QString& path, const QStringList& columns) {
    Table::ReadOptions only;
    if (!columns.isEmpty())
        only.only_columns = columns + QStringList{QStringLiteral("frame")};
    return Table::read_csv(path, only);
}

Table read_kq73z_csv_detout(const QString& path) {
    // A recording may carry more columns (a time, a note); only the flags count.
    Table::ReadOptions only;
    only.only_columns = QStringList{QStringLiteral("frame"), QStringLiteral("detout")};
    Table t = Table::read_csv(path, only);
    if (!t.has_column(QStringLiteral("detout")))
        return t;
    const Table::Values& flags = t.column(QStringLiteral("detout"));
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i] != 0.0 && flags[i] != 1.0)
            throw std::runtime_error(
                QStringLiteral("%1 row %2: detout is %3, not 0 or 1")
                    .arg(path, QString::number(i),
                         Table::is_missing(flags[i]) ? QStringLiteral("empty") : QString::number(flags[i]))
                    .toStdString());
    return t;
}

} // namespace zazarude::radarIO
