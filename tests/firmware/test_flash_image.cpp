// The image readers: raw files cut into 2048-byte parts, Intel HEX files
// placed by their record addresses, and every file that cannot give a
// faithful image refused.
#include "flash_fixture.h"

#include <QTest>

#include <functional>

using flashimage::ImageError;
using flashimage::MAX_IMAGE_BYTES;
using flashimage::PART_SIZE;
using namespace flashtest;

namespace {

// Padding byte for the unused tail of the last part, the value erased flash reads as; every
// expected image is filled with it.
const char FF = char(0xFF);

// What a reader must give for an image: its bytes cut into filled parts.
QList<QByteArray> expected_parts(const QByteArray& image) {
    QList<QByteArray> out;
    // Slices start at offsets 0, 2048, 4096 and so on, and only the last one can be short, so it
    // alone gets padded: 4097 bytes give two full parts and a third holding 1 byte and 2047 FF
    // bytes. An empty image gives an empty list.
    for (qsizetype off = 0; off < image.size(); off += PART_SIZE)
        out.append(image.mid(off, PART_SIZE).leftJustified(PART_SIZE, FF));
    return out;
}

// Returns the message of an ImageError thrown by fn, or an empty string if fn returns normally;
// any other exception type passes through and fails the test.
QString error_of(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ImageError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Puts end after every line, the last one included, so text built here always ends in a line end;
// rows that need no final line end build their text by hand.
QByteArray lines(const QList<QByteArray>& ls, const QByteArray& end = "\n") {
    QByteArray out;
    for (const auto& l : ls)
        out += l + end;
    return out;
}

} // namespace

// All test functions of one object share dir_, so every file of the run lands in the same
// temporary directory.
class TestFlashImage : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    // Sizes sit on and just past the 2048-byte boundaries, and parts is the size divided by 2048
    // rounded up: 4097 gives 3. At the 4 MiB limit itself that is 4194304 / 2048 = 2048 parts, and
    // the file must still be accepted.
    void raw_files_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("parts");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("one byte") << 1 << 1;
        QTest::newRow("one part exactly") << 2048 << 1;
        QTest::newRow("two parts exactly") << 4096 << 2;
        QTest::newRow("one byte into a third part") << 4097 << 3;
        QTest::newRow("the 4 MiB limit itself") << int(MAX_IMAGE_BYTES) << 2048;
    }
    void raw_files() {
        QFETCH(int, size);
        QFETCH(int, parts);
        const QByteArray image = counting(size, 7);
        const auto got = flashimage::parse_bin(write_file(dir_, QStringLiteral("raw.bin"), image));
        // The count is checked before the contents so that a wrong number of parts shows as such
        // and not as a list mismatch.
        QCOMPARE(got.size(), parts);
        for (const auto& p : got)
            QCOMPARE(p.size(), PART_SIZE);
        // File bytes unchanged and in order, the rest of the last part erased flash.
        QCOMPARE(got, expected_parts(image));
    }

    // Each row names a fragment that must appear in the error text; a size of one byte over the
    // limit must be refused and not cut short.
    void raw_refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size"); // -1: no such file
        QTest::addColumn<QString>("error_part");
        QTest::newRow("one byte over 4 MiB") << "big.bin" << MAX_IMAGE_BYTES + 1 << "over the limit";
        QTest::newRow("missing file") << "none.bin" << qint64(-1) << "cannot open";
    }
    void raw_refusals() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, error_part);
        // For size -1 nothing is written, so the reader gets a path to a file that does not exist.
        const QString path = size < 0 ? dir_.filePath(name) : write_file(dir_, name, QByteArray(size, '\x01'));
        const QString err = error_of([&] { flashimage::parse_bin(path); });
        QVERIFY2(err.contains(error_part), qPrintable(err));
    }

    // The expected image runs from the lowest written address to the highest, with every gap
    // between records filled with FF bytes.
    void hex_files_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("image"); // from the lowest address written
        const QByteArray a = counting(16, 0x10), b = counting(16, 0xA0);
        QTest::newRow("gap filled between 0x0000 and 0x8000")
            << lines({hex_data(0x0000, a), hex_data(0x8000, b), hex_eof()}) << a + QByteArray(0x8000 - 16, FF) + b;
        QTest::newRow("records out of address order are placed")
            << lines({hex_data(0x0010, b), hex_data(0x0000, a), hex_eof()}) << a + b;
        // The linear base 0x0001 puts a at 0x10000, and b under base 0 covers 0xFFF0 to 0xFFFF, so
        // b ends right where a begins and the image is b followed by a.
        QTest::newRow("extended linear address moves the data")
            << lines({hex_linear(0x0001), hex_data(0x0000, a), hex_linear(0x0000), hex_data(0xFFF0, b), hex_eof()})
            << b + a;
        // A segment base of 0x1000 is multiplied by 16, which gives the same 0x10000 as the linear
        // row; this file also has no end-of-file record and is still accepted.
        QTest::newRow("extended segment address moves the data")
            << lines({hex_segment(0x1000), hex_data(0x0000, a), hex_segment(0x0000), hex_data(0xFFF0, b)}) << b + a;
        // a lands at 0x08001234, and nothing is written below it, so that address becomes offset 0
        // of the image.
        QTest::newRow("image starts at its lowest address, not at 0")
            << lines({hex_linear(0x0800), hex_data(0x1234, a), hex_eof()}) << a;
        QTest::newRow("records after the end-of-file record are ignored")
            << lines({hex_data(0x0000, a), hex_eof(), hex_data(0x0010, b)}) << a;
        QTest::newRow("start address records are ignored")
            << lines({hex_record(0x05, 0, QByteArray(4, '\x08')), hex_record(0x03, 0, QByteArray(4, '\x01')),
                      hex_data(0x0000, a), hex_eof()})
            << a;
        // The second record repeats a's last 8 bytes at the same addresses with the same values,
        // which is allowed.
        QTest::newRow("the same bytes twice at one address")
            << lines({hex_data(0x0000, a), hex_data(0x0008, a.mid(8)), hex_eof()}) << a;
        QTest::newRow("lower-case digits, CRLF ends") << lines({hex_data(0x0000, a).toLower(), hex_eof()}, "\r\n") << a;
        QTest::newRow("CR-only line ends") << lines({hex_data(0x0000, a), hex_data(0x0010, b)}, "\r") << a + b;
        QTest::newRow("no line end after the last record") << hex_data(0x0000, a) << a;
        QTest::newRow("comments, blank lines and blanks around records")
            << lines({"# image for the bench", "", "  " + hex_data(0x0000, a) + " \t", "not a record", hex_eof()}) << a;
        // With no data records the image is empty, so the reader must give zero parts.
        QTest::newRow("no data records") << lines({hex_linear(0x0001), hex_eof()}) << QByteArray();
        QTest::newRow("empty file") << QByteArray() << QByteArray();
        // Byte 0x01 at 0 and byte 0x02 at 0x3F0000 + 0xFFFF = 0x3FFFFF span exactly 0x400000
        // bytes, the limit itself.
        QTest::newRow("4 MiB exactly") << lines({hex_data(0x0000, "\x01"), hex_linear(0x003F), hex_data(0xFFFF, "\x02"),
                                                 hex_eof()})
                                       << QByteArray("\x01") + QByteArray(MAX_IMAGE_BYTES - 2, FF) + QByteArray("\x02");
    }
    void hex_files() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, image);
        const auto got = flashimage::parse_hex(write_file(dir_, QStringLiteral("image.hex"), text));
        // This is the part count rounded up, so an empty image expects 0 parts.
        QCOMPARE(got.size(), (image.size() + PART_SIZE - 1) / PART_SIZE);
        QCOMPARE(got, expected_parts(image));
    }

    // The two records of the edge case at 0x0000 and 0x8000 need 17 parts.
    void hex_gap_gives_seventeen_parts() {
        // With no end-of-file record, the data runs 0x8010 bytes, one byte-run past 16 full parts.
        const QByteArray text = lines({hex_data(0x0000, QByteArray(16, 'a')), hex_data(0x8000, QByteArray(16, 'b'))});
        const auto got = flashimage::parse_hex(write_file(dir_, QStringLiteral("gap.hex"), text));
        QCOMPARE(got.size(), 17);
        // Part 16 starts at 16 * 2048 = 0x8000, so b must open it and FF bytes must fill the rest.
        QCOMPARE(got[16].left(16), QByteArray(16, 'b'));
        QCOMPARE(got[16].mid(16), QByteArray(PART_SIZE - 16, FF));
    }

    void hex_refusals_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error_part");
        const QByteArray good = hex_data(0x0000, counting(16));
        QByteArray bad_sum = good;
        // The last checksum digit is swapped for a different digit, so the sum is wrong whatever
        // its first value was.
        bad_sum[bad_sum.size() - 1] = bad_sum.endsWith('0') ? '1' : '0';
        QTest::newRow("bad checksum") << lines({good, bad_sum}) << "line 2: bad checksum";
        QTest::newRow("count says more than the record holds")
            << lines({":10000000" + QByteArray(30, '0') + "F0"}) << "byte count";
        QTest::newRow("count says less than the record holds")
            << lines({hex_data(0, "\x01\x02").replace(0, 3, ":01")}) << "byte count";
        QTest::newRow("not hexadecimal") << lines({":0100000G01FE"}) << "not hexadecimal";
        QTest::newRow("odd number of digits") << lines({good + "0"}) << "odd number";
        QTest::newRow("record too short") << lines({":0000"}) << "too short";
        QTest::newRow("unknown record type") << lines({hex_record(0x06, 0, "\x01")}) << "unknown record type";
        QTest::newRow("extended address with the wrong length")
            << lines({hex_record(0x04, 0, "\x01"), good}) << "byte count";
        // A later record that gives a different value for an address already written must be
        // refused, not left to overwrite it.
        QTest::newRow("one address, two different bytes")
            << lines({good, hex_data(0x000F, "\x55")}) << "already holds a different byte";
        // Base 0x0040 puts the second byte at 0x400000, so the span is 4 MiB plus one byte, one
        // more than the accepted 4 MiB row.
        QTest::newRow("span over 4 MiB") << lines({hex_data(0x0000, "\x01"), hex_linear(0x0040),
                                                   hex_data(0x0000, "\x02")})
                                         << "over the limit";
        // Bytes at 0 and 0xFFFFFFFF must be refused for their span, not padded out.
        QTest::newRow("far apart in the 32-bit space")
            << lines({hex_data(0x0000, "\x01"), hex_linear(0xFFFF), hex_data(0xFFFF, "\x02")}) << "over the limit";
        // A line that starts as a record but is longer than any record can be is refused; compare
        // the 5000-character comment accepted further down.
        QTest::newRow("a record line too long for any record") << lines({":" + QByteArray(3000, '0')}) << "too long";
        // Every line counts, blank ones too, whatever the line ends.
        QTest::newRow("line number after a blank line") << lines({good, "", bad_sum}) << "bad.hex line 3: bad checksum";
        QTest::newRow("line number after several blank lines")
            << lines({"", good, "", "", bad_sum}) << "bad.hex line 5: bad checksum";
        QTest::newRow("line number after blank lines, CRLF ends")
            << lines({good, "", "", bad_sum}, "\r\n") << "bad.hex line 4: bad checksum";
        QTest::newRow("line number after a blank line, CR-only ends")
            << lines({good, "", bad_sum}, "\r") << "bad.hex line 3: bad checksum";
        QTest::newRow("LF then CR ends two lines") << good + "\n\r" + bad_sum + "\n"
                                                   << "bad.hex line 3: bad checksum";
        QTest::newRow("CRLF split between two reads")
            << QByteArray(64 * 1024 - 1, '#') + "\r\n\r\n" + good + "\r\n" + bad_sum + "\r\n"
            << "bad.hex line 4: bad checksum";
    }
    void hex_refusals() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error_part);
        const QString path = write_file(dir_, QStringLiteral("bad.hex"), text);
        const QString err = error_of([&] { flashimage::parse_hex(path); });
        QVERIFY2(err.contains(error_part), qPrintable(QStringLiteral("got: ") + err));
    }

    // Address and start address records carry a fixed number of bytes; any
    // other count makes the file malformed, even where the record is ignored.
    void hex_record_byte_counts_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");
        // Segment and linear address records (02, 04) take 2 bytes and start address records (03,
        // 05) take 4; each type gets one row with a byte too few and one with a byte too many,
        // eight rows in all.
        const struct { int type, want; } kinds[] = {{0x02, 2}, {0x03, 4}, {0x04, 2}, {0x05, 4}};
        for (const auto& k : kinds)
            for (const int count : {k.want - 1, k.want + 1})
                QTest::addRow("type %02d, count %d", k.type, count)
                    << k.type << count
                    << QStringLiteral("bad.hex line 2: byte count %1 where %2 belongs").arg(count).arg(k.want);
    }
    void hex_record_byte_counts() {
        QFETCH(int, type);
        QFETCH(int, count);
        QFETCH(QString, error);
        const QByteArray text =
            lines({hex_data(0x0000, counting(16)), hex_record(type, 0, QByteArray(count, '\x01')), hex_eof()});
        const QString err = error_of([&] { flashimage::parse_hex(write_file(dir_, QStringLiteral("bad.hex"), text)); });
        QCOMPARE(err, error);
    }

    void hex_missing_file() {
        const QString err = error_of([&] { flashimage::parse_hex(dir_.filePath(QStringLiteral("none.hex"))); });
        QVERIFY2(err.contains(QStringLiteral("cannot open")), qPrintable(err));
    }

    // A comment longer than any record is no reason to refuse the file.
    void hex_long_comment_skipped() {
        // 5000 '#' characters are longer than the 3000-character line refused above, yet as a
        // comment the line must be skipped.
        const QByteArray text = lines({QByteArray(5000, '#'), hex_data(0, "\x42")});
        const auto got = flashimage::parse_hex(write_file(dir_, QStringLiteral("long.hex"), text));
        QCOMPARE(got, expected_parts("\x42"));
    }
};

QTEST_GUILESS_MAIN(TestFlashImage)
#include "test_flash_image.moc"
