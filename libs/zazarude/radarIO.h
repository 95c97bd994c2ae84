#pragma once
// FIFO frames: the live assembler and the readers of recordings and captures.
//
// A frame is a "[FIFO] H <number> <size>" header followed by data lines that
// carry exactly <size> 32-bit words. A header that comes before the frame is
// complete, or a data line that would carry the frame past its size, makes
// the frame bad; data lines with no open frame are ignored. The live
// assembler and the file readers share this rule, so a recording replays
// exactly the frames that were seen live.
#include "libs/zazarude/parseTools.h"
#include "libs/zazarude/table.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace zazarude::radarIO {

// Words in one frame above which the frame is refused as bad (its data is
// never held): 65,536 bins for each of 2 chirps x 2 antennas. This bounds the
// memory a single header can ask for.
inline constexpr std::uint32_t kMaxFrameWords = 65536u * 4u;

// The frames handed to the analysis, oldest first. The three lists have one
// entry per frame; frameData[i] holds frame i's words, or is empty when the
// live assembler has released that frame's data.
struct FifoDict {
    std::vector<std::uint32_t> number;
    std::vector<std::uint32_t> ReadDataSize;
    std::vector<std::vector<std::uint32_t>> frameData;

    std::size_t frame_count() const { return number.size(); }
    // Frame i's words in place (empty when released); i must be a frame.
    std::span<const std::uint32_t> words(std::size_t i) const { return frameData.at(i); }
    void clear();
};

namespace detail {
// The frame being received; shared by the assembler and the readers.
struct OpenFrame {
    std::vector<std::uint32_t> words;
    std::uint32_t number = 0;
    std::uint32_t size = 0;
    bool open = false;
};
} // namespace detail

// Assembles frames from parsed FIFO lines as they arrive. It keeps the
// numbers and sizes of every frame since clear(), but the words of only the
// most recent kKeptFrames frames, so a long live run stays bounded.
class FifoStreamParser {
public:
    static constexpr std::size_t kKeptFrames = 64;

    // Forgets every frame and any partly received one.
    void clear();
    // True exactly when this line completed a frame.
    bool process_fifo_line(const parseTools::FifoLine& line);
    // The frames completed since the last clear(); valid until the next call
    // of process_fifo_line or clear.
    const FifoDict& get_dict() const { return dict_; }
    // Frames found bad since the last clear() (diagnostics).
    std::int64_t bad_frames() const { return bad_; }

private:
    FifoDict dict_;
    detail::OpenFrame open_;
    std::int64_t bad_ = 0;
};

struct FifoValidation {
    FifoDict valid_data; // complete frames, in file order
    std::int64_t total_frames_scanned = 0;
    std::int64_t bad_frames_count = 0;
    std::vector<std::uint32_t> bad_frame_numbers; // in file order
};

// Reads a FIFO recording or capture (".log", ".fifo", ".dat": all hold FIFO
// lines; "#" lines and any other lines are skipped). Every header counts as a
// scanned frame; a frame whose data ran short (cut by the next header or the
// end of the file) or long is bad. Nothing when the file cannot be read.
std::optional<FifoValidation> read_and_validate_FIFO(const QString& path);

// All complete frames of a capture, or nothing when it holds none.
// Throws std::runtime_error when the file cannot be read.
std::optional<FifoDict> read_FIFO_data(const QString& path);

// ---- reading with progress ----

// Told now and then while a file is read: the bytes read so far and the
// file's size. A caller with an event loop lets it run from here, so a long
// capture never holds up the window for the whole read.
using ReadProgress = std::function<void(qint64 bytes_read, qint64 total_bytes)>;
// The progress callback runs after about this many bytes each time.
inline constexpr qint64 kProgressStepBytes = qint64(2) << 20;

// read_and_validate_FIFO with a progress callback (an empty one is never
// called). A failure the callback throws leaves the read, the file closed.
std::optional<FifoValidation> read_and_validate_FIFO(const QString& path, const ReadProgress& progress);

// ---- location and DETOUT tables ----

// A location table written by the log-to-table conversion. With `columns`,
// only those of them that the file has are kept (with "frame"), so a caller
// that charts a few columns holds no more. Throws std::runtime_error naming
// the file when it cannot be read or a cell is not a number.
Table read_kq73z_csv_2APN(const QString& path, const QStringList& columns = {});

// A DETOUT table (`*_detout.csv`): its "frame" and "detout" columns; other
// columns of the file are not read. Throws std::runtime_error as above, and naming the row when
// a "detout" cell is not 0 or 1.
Table read_kq73z_csv_detout(const QString& path);

} // namespace zazarude::radarIO
