/*
 * Builds the text of FIFO captures for tests and writes it to disk. fifo_word packs one complex
 * sample into a 32-bit word, and fifo_spectrum_words fills a frame's words by asking the caller's
 * bin function for each sample. fifo_frame_lines turns one frame into a header line and data lines
 * with its fault planted. fifo_capture_lines chains frames after two fixed opening lines, with
 * optional noise between them, and write_fifo_capture writes the result with the chosen line end.
 */
#include "tests/support/fifo_capture.h"

#include <QFile>

namespace testsupport {

namespace {

// Eight upper-case hex digits, zero-padded: 0x1a becomes "0000001A".
QString hex8(std::uint32_t v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); }

// The frame number is in hex and the word count in decimal: number 5 with 12 words gives "[FIFO] H
// 00000005 12".
QString header(std::uint32_t number, std::size_t size) {
    return QStringLiteral("[FIFO] H %1 %2").arg(hex8(number)).arg(size);
}

// Splits n words into lines of per_line words each, and the last line takes the remainder: 20
// words at 16 per line give lines of 16 and 4. n of zero adds no line. per_line must be above
// zero.
void data_lines(QStringList& out, const std::uint32_t* w, std::size_t n, int per_line) {
    for (std::size_t i = 0; i < n; i += std::size_t(per_line)) {
        QString l = QStringLiteral("[FIFO] D");
        for (std::size_t j = i; j < n && j < i + std::size_t(per_line); ++j)
            l += QLatin1Char(' ') + hex8(w[j]);
        out << l;
    }
}

} // namespace

std::uint32_t fifo_word(std::int16_t re, std::int16_t im) {
    // Casting each part through uint16 first stops a negative part from sign-extending over the
    // other half: re -1 and im 2 give 0xFFFF0002.
    return (std::uint32_t(std::uint16_t(re)) << 16) | std::uint32_t(std::uint16_t(im));
}

std::vector<std::uint32_t> fifo_spectrum_words(int chirps, int antennas, int bins,
                                               const std::function<std::complex<int>(int, int, int)>& bin) {
    std::vector<std::uint32_t> w;
    // The reserve matches the loop below: chirps outermost, bins innermost, with c and a counted
    // from 1 and k from 0.
    w.reserve(std::size_t(chirps) * std::size_t(antennas) * std::size_t(bins));
    for (int c = 1; c <= chirps; ++c)
        for (int a = 1; a <= antennas; ++a)
            for (int k = 0; k < bins; ++k) {
                const auto v = bin(c, a, k);
                // Values outside the int16 range are narrowed by the casts.
                w.push_back(fifo_word(std::int16_t(v.real()), std::int16_t(v.imag())));
            }
    return w;
}

QStringList fifo_frame_lines(const FifoFrame& f, int per_line) {
    QStringList out;
    const std::size_t n = f.words.size();
    switch (f.fault) {
    case FifoFault::None:
        out << header(f.number, n);
        data_lines(out, f.words.data(), n, per_line);
        break;
    case FifoFault::Short:
        // The header claims n + 3 words, but only the n real words follow.
        out << header(f.number, n + 3);
        data_lines(out, f.words.data(), n, per_line);
        break;
    case FifoFault::Long: {
        // Every word but the last in full lines, then one line of the last
        // word and one more, so that line crosses the size.
        out << header(f.number, n);
        // The guard keeps an empty frame from underflowing n - 1; such a frame still gets the
        // closing line with 0 and the extra word.
        data_lines(out, f.words.data(), n ? n - 1 : 0, per_line);
        out << QStringLiteral("[FIFO] D %1 %2").arg(hex8(n ? f.words.back() : 0), hex8(0xDEADBEEF));
        break;
    }
    case FifoFault::Interrupted:
        out << header(f.number, n);
        // Only the first n / 2 words are written, rounded down, then a line that is not FIFO data.
        data_lines(out, f.words.data(), n / 2, per_line);
        out << QStringLiteral("[DETOUT] 1");
        break;
    }
    return out;
}

QStringList fifo_capture_lines(const std::vector<FifoFrame>& frames, int per_line, bool noise) {
    // Every capture opens with a comment and a data line that has no header before it, so a reader
    // must skip data until the first header.
    QStringList out{QStringLiteral("# FIFO capture written by the tests"), QStringLiteral("[FIFO] D 00000001 00000002")};
    for (const auto& f : frames) {
        if (noise)
            out << QStringLiteral("# frame %1").arg(f.number)
                << QStringLiteral("[LOC2D] ap0 - fn=%1 raw=0 clst=0").arg(f.number);
        out << fifo_frame_lines(f, per_line);
    }
    return out;
}

bool write_fifo_capture(const QString& path, const QStringList& lines, bool crlf) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The line end is added after every line, including the last.
    const QByteArray end = crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    QByteArray all;
    for (const auto& l : lines)
        all += l.toUtf8() + end;
    // True only if the file opened and the single write took every byte.
    return file.write(all) == all.size();
}

} // namespace testsupport
