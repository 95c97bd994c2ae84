// The BIN firmware reader on a file of any bytes. Properties: no crash; the
// parts are the file's bytes in order, PART_SIZE each, the last one filled
// with FILL, and an empty file gives no part.
#include "firmware/firmwareImage.h"
#include "fuzz/fuzz_check.h"

using namespace flashimage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzsupport::write_scratch("image.bin", data, size);
    const QList<QByteArray> parts = parse_bin(path);
    FUZZ_CHECK(qsizetype(parts.size()) == (qsizetype(size) + PART_SIZE - 1) / PART_SIZE);
    QByteArray all;
    for (const QByteArray& p : parts) {
        FUZZ_CHECK(p.size() == PART_SIZE);
        all += p;
    }
    FUZZ_CHECK(all.left(qsizetype(size)) == fuzzsupport::bytes(data, size));
    for (qsizetype i = qsizetype(size); i < all.size(); ++i)
        FUZZ_CHECK(all[i] == FILL);
    return 0;
}
