// Firmware images are only ever read: picking, parsing, a whole update, an
// update the loader gives up on and an image refused as malformed or too
// large all leave the folder of images exactly as it was.
#include "tests/firmware/window_rig.h"
#include "tests/offline/offline_inputs.h"
#include "tests/support/tree_listing.h"

#include <QTest>

using namespace flashtest;

// The folder of images is checked for changes after the window picks an image and, when it is
// accepted, runs an update to its end.
class TestOfflineFirmware : public QObject {
    Q_OBJECT

private slots:
    void images_are_only_read_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("loader");
        QTest::addColumn<bool>("updates"); // an update runs, to its end or to the loader's silence
        // The image starts at base 0x0800 (upper half). 5000 bytes in 32-byte records give 157
        // data records, the last one 8 bytes long. Records are separated by a bare newline.
        QByteArray hex = hex_linear(0x0800) + "\n";
        const QByteArray data = counting(5000, 3);
        for (int off = 0; off < data.size(); off += 32)
            hex += hex_data(quint16(off), data.mid(off, 32)) + "\n";
        hex += hex_eof() + "\n";
        QByteArray bad_hex = hex;
        // This flips the last character before the first newline, which is the final checksum
        // digit of the address record: '0' becomes '1', and anything else becomes '0'.
        bad_hex[bad_hex.indexOf('\n') - 1] = bad_hex[bad_hex.indexOf('\n') - 1] == '0' ? '1' : '0';
        QTest::newRow("bin, whole update") << "app.bin" << counting(3 * 2048, 9) << QStringList() << true;
        QTest::newRow("hex, whole update") << "app.hex" << hex << QStringList() << true;
        QTest::newRow("bin, loader stops answering")
            << "app.bin" << counting(6 * 2048, 1) << QStringList{QStringLiteral("--fwupd-stop-after=1")} << true;
        QTest::newRow("hex with a bad checksum") << "bad.hex" << bad_hex << QStringList() << false;
        QTest::newRow("bin over 4 MiB") << "big.bin" << QByteArray(flashimage::MAX_IMAGE_BYTES + 1, '\x3c')
                                        << QStringList() << false;
    }
    void images_are_only_read() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, loader);
        QFETCH(bool, updates);
        QTemporaryDir images;
        const QString path = QDir(images.path()).filePath(name);
        QVERIFY(offlinetest::write_bytes(path, content));
        // A neighbour image must also stay untouched.
        QVERIFY(offlinetest::write_bytes(QDir(images.path()).filePath(QStringLiteral("other.bin")), counting(100)));
        const auto before = testsupport::list_tree(images.path());

        WindowRig rig(loader);
        rig.open();
        rig.pick(path);
        // The window only splits an image into parts when it accepts it, so refused rows expect
        // zero parts.
        QCOMPARE(rig.win->total_parts() > 0, updates);
        if (updates) {
            // The start address matches the base that the hex image's address record gives.
            rig.update(QStringLiteral("0x08000000"));
            QVERIFY(rig.wait_end());
        }
        const auto diff = testsupport::diff_trees(before, testsupport::list_tree(images.path()));
        QVERIFY2(diff.empty(), qPrintable(diff.describe()));
    }
};

QTEST_MAIN(TestOfflineFirmware)
#include "test_offline_firmware.moc"
