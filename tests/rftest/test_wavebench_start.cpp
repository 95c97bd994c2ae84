// The RF test window's frame, its Start command and its FIFO recorder.
#include "libs/zazarude/serialWorker.h"
#include "tests/support/time_scale.h"
#include "wavebench_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QtCharts/QChartView>

using rftest::Fixture;

namespace {

QStringList recordings() {
    // The relative name resolves against the process's current directory. Results are sorted by
    // name.
    return QDir(QStringLiteral("logs_FIFO")).entryList({QStringLiteral("fifo_*.log")}, QDir::Files, QDir::Name);
}

// The records of a recording, without its "#" header lines.
QStringList records(const QString& name) {
    // Reads from the same relative "logs_FIFO" folder as `recordings()`.
    QFile f(QDir(QStringLiteral("logs_FIFO")).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    QStringList out;
    // Splits on '\n' and drops empty lines and "#" header lines.
    for (const QByteArray& l : f.readAll().split('\n'))
        if (!l.isEmpty() && !l.startsWith('#'))
            out << QString::fromUtf8(l);
    return out;
}

QLineEdit* field(WaveBench& w, const QString& name) {
    // Searches the `ui` widget's children by object name and returns null when no child has that
    // name.
    return w.ui->findChild<QLineEdit*>(name);
}

} // namespace

class TestWaveBenchStart : public QObject {
    Q_OBJECT
private slots:
    void fresh_window() {
        Fixture f;
        WaveBench& w = *f.w;
        QCOMPARE(w.ui->windowTitle(), QStringLiteral("RF Test"));
        QCOMPARE(w.lab_capturedFrame->text(), QStringLiteral("Captured Frame = 0"));
        QCOMPARE(w.requireFrame, 10);
        QCOMPARE(w.startIdx, 0);
        // The six settings are unset until Start reads the fields.
        QVERIFY(!w.chirpNum && !w.antNum && !w.snr_removeDC && !w.snr_guardCells && !w.snr_dc_at_end &&
                !w.is_full_search);
        QVERIFY(!w.det_logger->is_enabled());
        // The UI refresh timer already runs at 50 ms before any Start.
        QVERIFY(w.ui_update_timer->isActive());
        QCOMPARE(w.ui_update_timer->interval(), 50);

        auto* tabs = w.ui->findChild<QTabWidget*>();
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("FFT & SNR "));
        QCOMPARE(tabs->tabText(1), QStringLiteral("DIFF"));
        // Seven charts; the dummy cell and the DIFF tab stay empty.
        QCOMPARE(w.ui->findChildren<QChartView*>().size(), 7);
        for (const char* empty : {"widget_dummy", "widget_chirp1Diff"}) {
            auto* host = w.ui->findChild<QWidget*>(QLatin1String(empty));
            QVERIFY(host);
            QVERIFY(host->findChildren<QChartView*>().isEmpty());
        }
        QVERIFY(tabs->widget(1)->isAncestorOf(w.ui->findChild<QWidget*>(QStringLiteral("widget_chirp1Diff"))));
        QCOMPARE(w.series_chirp1Ant2_imag->name(), QStringLiteral("imag"));
        QCOMPARE(w.series_c1a2_snr->pen().color(), QColor(QStringLiteral("#880000")));
        QCOMPARE(w.chirp1SNR_axX->titleText(), QStringLiteral("Frame"));
        QCOMPARE(w.chirp1Mag_axY->titleText(), QStringLiteral("Chirp1 Magnitude"));
    }

    void close_hides_and_asks_for_reset() {
        Fixture f;
        f.w->show();
        QVERIFY(f.w->ui->isVisible());
        // Each close only hides the window and asks the host for one reset, so two closes give two
        // resets. The window can be shown again afterwards.
        for (int i = 1; i <= 2; ++i) {
            f.w->ui->close();
            QVERIFY(!f.w->ui->isVisible());
            QCOMPARE(f.host.resets, i);
        }
        QCOMPARE(f.log.count(QStringLiteral("waveBench close"), QStringLiteral("debug")), 2);
        f.w->show();
        QVERIFY(f.w->ui->isVisible());
    }

    void set_host_without_link() {
        Fixture f;
        // Without a worker, `set_host` still stores the host but only warns that there is no line
        // connection.
        f.w->set_host(&f.host);
        QCOMPARE(f.w->host, static_cast<dodaz::Host*>(&f.host));
        QVERIFY(f.log.contains(QStringLiteral("waveBench: host.worker not available yet"), QStringLiteral("warning")));
    }

    // Binding twice to the same worker must not deliver each line twice.
    void set_host_binds_each_worker_once() {
        Fixture f;
        zazarude::serialWorker::SerialWorker worker(QStringLiteral("/dev/null"), 115200, nullptr);
        f.host.worker_ = &worker;
        f.w->set_host(&f.host);
        f.w->set_host(&f.host);
        // Both calls log a connection, yet the frame below completes only once, so the second call
        // did not add a duplicate connection.
        QCOMPARE(f.log.count(QStringLiteral("waveBench: on_uart_line connected via set_host()"), QStringLiteral("debug")),
                 2);
        f.w->_on_start_clicked();
        for (const QString& l : rftest::sim_frame(7))
            emit worker.line_arrived(l);
        QCOMPARE(f.log.count(QStringLiteral("Frame Complete! No=7, Size=1024")), 1);
        QCOMPARE(f.w->lab_capturedFrame->text(), QStringLiteral("Captured Frame = 1"));
    }

    // The reset goes out at the press, the command with the six numbers
    // 500 ms later; the entry's own value never does.
    void start_sends_reset_then_command() {
        Fixture f;
        QElapsedTimer t;
        qint64 reset_at = -1, cmd_at = -1;
        connect(f.w.get(), &WaveBench::sig_send_reset, &f.host, [&] { reset_at = t.elapsed(); });
        connect(f.w.get(), &WaveBench::sig_send_cmd, &f.host, [&] { cmd_at = t.elapsed(); });
        t.start();
        f.w->btn_start->click();
        // The reset is sent synchronously at the press; the command comes later from a timer.
        QCOMPARE(f.host.resets, 1);
        QVERIFY(f.host.commands.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(f.host.commands.size(), 1, testsupport::scaled_ms(3000));
        // The default fields give "10 100 -10 2 0 255". The data rows below show the order: frame
        // window, interval, TX power, RX gain, start index, end index. The name "rftest " comes
        // from the configuration and keeps its trailing space.
        QCOMPARE(f.host.commands.at(0), qMakePair(QStringLiteral("rftest "), QStringLiteral("10 100 -10 2 0 255")));
        QVERIFY(reset_at >= 0 && reset_at < 100);
        // The command follows the reset by about 500 ms; the window from 480 to 1500 ms leaves
        // room for timer slack.
        QVERIFY2(cmd_at - reset_at >= 480 && cmd_at - reset_at < 1500, qPrintable(QString::number(cmd_at - reset_at)));
        QVERIFY(f.log.contains(QStringLiteral("Action: waveBench | cmd=rftest  value=10 100 -10 2 0 255"),
                               QStringLiteral("debug")));
        // Start fills the six settings from the fields, and both flags come out false.
        QCOMPARE(*f.w->chirpNum, 2);
        QCOMPARE(*f.w->antNum, 2);
        QCOMPARE(*f.w->snr_removeDC, 1);
        QCOMPARE(*f.w->snr_guardCells, 2);
        QCOMPARE(*f.w->snr_dc_at_end, false);
        QCOMPARE(*f.w->is_full_search, false);
    }

    void start_parameter_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tx");
        QTest::addColumn<int>("rx");
        QTest::addColumn<QString>("value");
        // Blanks are trimmed and a '+' sign is accepted, while "007" reads as decimal 7.
        QTest::newRow("blanks around") << "lineE_requireFrame" << " 12 " << 1 << 0 << "12 100 -10 2 0 255";
        QTest::newRow("plus sign") << "lineE_interval" << "+3" << 1 << 0 << "10 3 -10 2 0 255";
        QTest::newRow("negative") << "lineE_startIdx" << "-5" << 1 << 0 << "10 100 -10 2 -5 255";
        QTest::newRow("leading zeros") << "lineE_endIdx" << "007" << 1 << 0 << "10 100 -10 2 0 7";
        // The TX combo maps index 0 to 0 and index 1 to −10; an empty combo also sends 0.
        QTest::newRow("tx index 0") << "" << "" << 0 << 0 << "10 100 0 2 0 255";
        QTest::newRow("empty tx combo") << "" << "" << -1 << 0 << "10 100 0 2 0 255";
        // The RX combo maps index 0 to 2, index 1 to 1 and index 2 to 0.
        QTest::newRow("rx index 1") << "" << "" << 1 << 1 << "10 100 -10 1 0 255";
        QTest::newRow("rx index 2") << "" << "" << 1 << 2 << "10 100 -10 0 0 255";
        // A start index above the end index is sent unchanged; there is no range check between
        // them.
        QTest::newRow("start above end") << "lineE_startIdx" << "300" << 1 << 0 << "10 100 -10 2 300 255";
    }
    void start_parameter() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, tx);
        QFETCH(int, rx);
        QFETCH(QString, value);
        Fixture f;
        if (!name.isEmpty())
            field(*f.w, name)->setText(text);
        if (tx < 0)
            f.w->combo_txPower->clear();
        else
            f.w->combo_txPower->setCurrentIndex(tx);
        f.w->combo_rxGain->setCurrentIndex(rx);
        f.w->_on_start_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(f.host.commands.size(), 1, testsupport::scaled_ms(3000));
        QCOMPARE(f.host.commands.at(0).second, value);
    }

    void bad_field_sends_nothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Fractions, hex, empty text, words and numbers beyond the integer range are each
        // rejected.
        QTest::newRow("fraction") << "lineE_chirpNum" << "1.5";
        QTest::newRow("hex") << "lineE_interval" << "0x10";
        QTest::newRow("empty") << "lineE_endIdx" << "";
        QTest::newRow("word") << "lineE_requireFrame" << "ten";
        QTest::newRow("overflow") << "lineE_startIdx" << "99999999999999999999";
    }
    void bad_field_sends_nothing() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        Fixture f;
        field(*f.w, name)->setText(text);
        f.w->_on_start_clicked();
        QCOMPARE(f.boxes.shown.size(), 1);
        QCOMPARE(f.boxes.shown.at(0).icon, QMessageBox::Critical);
        QCOMPARE(f.boxes.shown.at(0).title, QStringLiteral("Error"));
        QCOMPARE(f.boxes.shown.at(0).text, QStringLiteral("Invalid Parameter Input"));
        QCOMPARE(f.boxes.shown.at(0).parent, f.w->ui);
        // Waits longer than the 500 ms command delay, so a late command would have shown up.
        QTest::qWait(650);
        QCOMPARE(f.host.resets, 0);
        QVERIFY(f.host.commands.isEmpty());
    }

    // Fields before the bad one take their values, those after keep theirs.
    void bad_field_keeps_later_settings() {
        Fixture f;
        f.w->lineE_chirpNum->setText(QStringLiteral("3"));
        f.w->lineE_antNum->setText(QStringLiteral("1"));
        f.w->lineE_removeDC->setText(QStringLiteral("4"));
        f.w->lineE_guardCells->setText(QStringLiteral("5"));
        // "1e3" is rejected; `requireFrame` is read after the four fields above and before the
        // start index.
        f.w->lineE_requireFrame->setText(QStringLiteral("1e3"));
        f.w->lineE_startIdx->setText(QStringLiteral("9"));
        f.w->_on_start_clicked();
        QCOMPARE(*f.w->chirpNum, 3);
        QCOMPARE(*f.w->antNum, 1);
        QCOMPARE(*f.w->snr_removeDC, 4);
        QCOMPARE(*f.w->snr_guardCells, 5);
        // The frame window keeps its old value 10, and `startIdx` keeps 0 despite its "9"; the two
        // flags stay unset.
        QCOMPARE(f.w->requireFrame, 10);
        QCOMPARE(f.w->startIdx, 0);
        QVERIFY(!f.w->snr_dc_at_end && !f.w->is_full_search);
    }

    void bad_configuration_sends_nothing_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("logged");
        // Only two rows check the exact message; the others check just the common prefix.
        QTest::newRow("missing file") << QByteArray() << QString();
        QTest::newRow("bad JSON") << QByteArray("{\"waveBench\": ") << QString();
        QTest::newRow("not an object") << QByteArray("[\"rftest \", \"\"]")
                                       << "Failed to execute waveBench: Failed to load config file, or invalid JSON format.";
        QTest::newRow("no entry") << QByteArray("{\"userCmd\": \"ver\\r\"}")
                                  << "Failed to execute waveBench: \"Configuration key 'waveBench' not found in "
                                     "config_halvix.json\"";
        QTest::newRow("three texts") << QByteArray("{\"waveBench\": [\"rftest \", \"1\", \"2\"]}") << QString();
        QTest::newRow("bad entry kind") << QByteArray("{\"waveBench\": true}") << QString();
    }
    void bad_configuration_sends_nothing() {
        QFETCH(QByteArray, config);
        QFETCH(QString, logged);
        // The fixture is built with this row's configuration content.
        Fixture f(config);
        f.w->_on_start_clicked();
        const QStringList errors = f.wb_logs(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.at(0).startsWith(QStringLiteral("Failed to execute waveBench: ")));
        if (!logged.isEmpty())
            QCOMPARE(errors.at(0), logged);
        QTest::qWait(650);
        QCOMPARE(f.host.resets, 0);
        QVERIFY(f.host.commands.isEmpty());
        QVERIFY(f.boxes.shown.isEmpty());
        // The fields are read before the configuration, so `chirpNum` is set even though nothing
        // is sent.
        QCOMPARE(*f.w->chirpNum, 2); // the fields were still taken
    }

    // Each press sends its own texts, however the fields change afterwards.
    void overlapping_presses_keep_their_texts() {
        Fixture f;
        f.w->_on_start_clicked();
        // The second press comes while the first press's command is still pending.
        QTest::qWait(200);
        f.w->lineE_requireFrame->setText(QStringLiteral("20"));
        f.w->_on_start_clicked();
        // Changed after the second press; neither pending command picks up this "30".
        f.w->lineE_requireFrame->setText(QStringLiteral("30"));
        // Each press sends its reset at once, so two resets arrive before either command.
        QCOMPARE(f.host.resets, 2);
        QTRY_COMPARE_WITH_TIMEOUT(f.host.commands.size(), 2, testsupport::scaled_ms(3000));
        QCOMPARE(f.host.commands.at(0).second, QStringLiteral("10 100 -10 2 0 255"));
        QCOMPARE(f.host.commands.at(1).second, QStringLiteral("20 100 -10 2 0 255"));
    }

    // A frame window above the bound is sent as typed, with a warning that
    // the charts use the bound.
    void huge_frame_window_is_warned() {
        Fixture f;
        f.w->lineE_requireFrame->setText(QStringLiteral("5000000"));
        f.w->_on_start_clicked();
        QVERIFY(f.log.contains(
            QStringLiteral("waveBench: frame window 5000000 is above 100000; the charts and averages use 100000"),
            QStringLiteral("warning")));
        QTRY_COMPARE_WITH_TIMEOUT(f.host.commands.size(), 1, testsupport::scaled_ms(3000));
        QCOMPARE(f.host.commands.at(0).second, QStringLiteral("5000000 100 -10 2 0 255"));
    }

    // Exactly one record per accepted FIFO line, in canonical form; nothing else.
    void recorder_writes_one_record_per_fifo_line() {
        Fixture f;
        f.w->chk_logRec->setChecked(true);
        // Ticking the box only arms the recorder; nothing is written until Start opens a file.
        f.feed(rftest::sim_frame(1));
        QVERIFY2(recordings().isEmpty(), "ticking the box alone must record nothing");

        f.w->_on_start_clicked();
        QVERIFY(f.log.contains(QStringLiteral("Start recording FIFO data"), QStringLiteral("info")));
        QCOMPARE(recordings().size(), 1);
        // File name of the recording the first Start opened.
        const QString first = QFileInfo(f.w->det_logger->current_path()).fileName();
        QStringList fed = rftest::sim_frame(2);
        f.feed(fed);
        // "OK rftest" is not a FIFO line and "[FIFO] X 1" is not accepted, so neither is recorded.
        // The data line's extra blanks are collapsed to one space in the record.
        f.feed({QStringLiteral("OK rftest"), QStringLiteral("[FIFO] X 1"), QStringLiteral("[FIFO] D 0001FFFF   7FFF8000")});
        fed << QStringLiteral("[FIFO] D 0001FFFF 7FFF8000");
        QCOMPARE(records(first), fed);

        // A second Start closes that file and begins another.
        f.w->_on_start_clicked();
        QVERIFY(f.log.contains(QStringLiteral("Stop -> Start recording FIFO data"), QStringLiteral("info")));
        QCOMPARE(recordings().size(), 2);
        const QString newest = QFileInfo(f.w->det_logger->current_path()).fileName();
        QVERIFY(newest != first);
        const QStringList second = rftest::sim_frame(3);
        f.feed(second);
        QCOMPARE(records(newest), second);
        // The first file keeps exactly what it had when the second was opened.
        QCOMPARE(records(first), fed);

        // Unticking stops the recording; ticking again records nothing until Start.
        f.w->chk_logRec->setChecked(false);
        QVERIFY(f.log.contains(QStringLiteral("Stop recording FIFO data"), QStringLiteral("info")));
        f.feed(rftest::sim_frame(4));
        // Re-ticking alone does not reopen a file, so frames 4 and 5 reach no recording.
        f.w->chk_logRec->setChecked(true);
        f.feed(rftest::sim_frame(5));
        QCOMPARE(records(newest), second);
        QCOMPARE(f.log.count(QStringLiteral("Stop recording FIFO data")), 1);
    }
};

QTEST_MAIN(TestWaveBenchStart)
#include "test_wavebench_start.moc"
