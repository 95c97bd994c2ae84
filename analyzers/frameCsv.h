#pragma once
// The frame table of the FFT file analyzer: one frame of a capture as CSV,
// its raw words and the real part, imaginary part and magnitude of every
// FFT bin of each chirp and antenna.
#include "libs/zazarude/radarIO.h"

#include <QString>
#include <cstdint>

namespace frameCsv {

// "<folder of the capture>/<capture name without its last extension>_frame_<number>.csv".
QString frame_csv_path(const QString& capture_path, std::uint32_t number);

// Writes frame t (a position in the capture) of the capture read from
// capture_path beside it, parsed for `chirps` x `antennas` spectra, and
// returns the path written. A file of that name is replaced by a complete
// file only. Throws std::exception with a readable text on any failure:
// a frame that is not in the capture, a parse failure, a write failure.
QString write_frame_csv(const zazarude::radarIO::FifoDict& fifo, std::int64_t t, std::int64_t chirps,
                        std::int64_t antennas, const QString& capture_path);

} // namespace frameCsv
