#pragma once
// Writes FIFO captures for tests, with bad frames planted where asked.
#include <QString>
#include <QStringList>
#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

enum class FifoFault {
    None,
    Short,       // the header claims three more words than follow
    Long,        // the last data line carries one word past the size
    Interrupted, // half the words, an unrelated line, then the next header (or the end)
};

struct FifoFrame {
    std::uint32_t number = 0;
    std::vector<std::uint32_t> words;
    FifoFault fault = FifoFault::None;
};

// One word: real part in the high 16 bits, imaginary part in the low 16 bits.
std::uint32_t fifo_word(std::int16_t re, std::int16_t im);

// The words of a frame of `chirps` x `antennas` spectra of `bins` bins, in
// chirp-major, antenna, bin order; bin(c, a, k) gives bin k (c and a from 1).
std::vector<std::uint32_t> fifo_spectrum_words(int chirps, int antennas, int bins,
                                               const std::function<std::complex<int>(int c, int a, int k)>& bin);

// The lines of one frame, with its fault planted.
QStringList fifo_frame_lines(const FifoFrame& f, int words_per_line = 16);

// A whole capture: a comment header, a stray data line before the first
// header, and (with `noise`) comment and unrelated log lines between frames.
QStringList fifo_capture_lines(const std::vector<FifoFrame>& frames, int words_per_line = 16, bool noise = true);

// Writes the lines with LF ends (CRLF with `crlf`); false when the file cannot be written.
bool write_fifo_capture(const QString& path, const QStringList& lines, bool crlf = false);

} // namespace testsupport
