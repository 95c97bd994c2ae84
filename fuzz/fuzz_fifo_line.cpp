// FIFO lines through both overloads. Properties: no crash; raw bytes and the
// same bytes decoded as Latin-1 or UTF-8 give the same line; a parsed line has 1 to
// 16 words or a size of at least 1; its text() is canonical: it parses back
// to the same line (through both overloads) and writes back to itself.
#include "fuzz/fuzz_check.h"
#include "fuzz/fifo_model.h"
#include "libs/zazarude/parseTools.h"

using namespace zazarude::parseTools;
using fuzzsupport::same_line;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView raw = fuzzsupport::bytes(data, size);
    const auto a = parseLine_fifoData(raw);
    const auto b = parseLine_fifoData(QStringView(QString::fromLatin1(raw)));
    FUZZ_CHECK(bool(a) == bool(b));
    // Live lines arrive decoded from UTF-8, recordings are read as bytes:
    // both must see the same line.
    const auto live = parseLine_fifoData(QStringView(QString::fromUtf8(raw)));
    FUZZ_CHECK(bool(live) == bool(a));
    if (!a)
        return 0;
    FUZZ_CHECK(same_line(*a, *b) && same_line(*a, *live));
    if (a->is_header())
        FUZZ_CHECK(a->size >= 1);
    else
        FUZZ_CHECK(a->words.size() >= 1 && a->words.size() <= FifoLine::kMaxWordsPerLine);

    const QString text = a->text();
    const auto again = parseLine_fifoData(QStringView(text));
    FUZZ_CHECK(again && same_line(*again, *a));
    FUZZ_CHECK(again->text() == text);
    const QByteArray text8 = text.toLatin1();
    const auto again8 = parseLine_fifoData(QByteArrayView(text8));
    FUZZ_CHECK(again8 && same_line(*again8, *a));
    return 0;
}
