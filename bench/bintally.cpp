// Cost of one chart tick of the FFT histogram window with a large frame and
// full histories, on the offscreen platform: the flush alone, and the flush
// with the repaint of its three charts (painted at once after the flush, as
// the next paint of a shown window would; a hidden window paints nothing).
// Run from the build's bin folder (the form is read from "ui" beside the
// program).
//
//   bench_bintally [bins=4096] [history lengths...=300 1000 5000]
#include "views/binTally.h"
#include "libs/dodaz/seams.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QWidget>
#include <QtCharts/QChartView>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Stats {
    double median, p95, mean;
};

Stats stats(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    return {ms[ms.size() / 2], ms[size_t(double(ms.size()) * 0.95)], sum / double(ms.size())};
}

std::vector<double> random_frame(int bins, QRandomGenerator& rng) {
    std::vector<double> f(static_cast<size_t>(bins));
    for (double& v : f)
        v = rng.bounded(1000.0);
    return f;
}

// Paint events that reach one widget.
class PaintCount : public QObject {
public:
    int n = 0;

protected:
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() == QEvent::Paint)
            ++n;
        return false;
    }
};

void apply(QLineEdit* field, const QString& text) {
    field->setText(text);
    emit field->returnPressed();
}

void run(int bins, int history, bool shown) {
    BinTally w;
    apply(w.lineE_maxLength, QString::number(bins));
    apply(w.lineE_length_fftP, QString::number(history));
    if (shown)
        w.show();
    QRandomGenerator rng(42);
    // Fill every history to its length first, so each measured tick appends
    // one point per series and trims one.
    for (int i = 0; i < history; ++i) {
        w.handle_hist_data(random_frame(bins, rng));
        if (i % 50 == 49 || i == history - 1)
            w._flush_pending();
    }
    QApplication::processEvents();
    PaintCount painted;
    w.view->viewport()->installEventFilter(&painted);

    const int rounds = 200;
    std::vector<double> flushOnly, flushAndPaint;
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        w.handle_hist_data(random_frame(bins, rng));
        const int before = painted.n;
        t.start();
        w._flush_pending();
        const qint64 a = t.nsecsElapsed();
        for (QChartView* v : {w.view, w.view_peak, w.view_peakIdx})
            v->viewport()->repaint();
        const qint64 b = t.nsecsElapsed();
        if (shown && painted.n == before)
            std::fprintf(stderr, "the bar chart was not painted\n");
        // Whatever else the tick queued runs outside the measurement.
        QApplication::processEvents();
        flushOnly.push_back(double(a) / 1e6);
        flushAndPaint.push_back(double(b) / 1e6);
    }
    const Stats s1 = stats(flushOnly), s2 = stats(flushAndPaint);
    std::printf("bins=%d history=%d window=%s  flush: median %.3f ms p95 %.3f ms mean %.3f ms | "
                "flush+repaint: median %.3f ms p95 %.3f ms\n",
                bins, history, shown ? "shown" : "hidden", s1.median, s1.p95, s1.mean, s2.median, s2.p95);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("HALVIX_NO_OPENGL"))
        qputenv("HALVIX_NO_OPENGL", "1");
    QApplication app(argc, argv);
    // No modal box may stop a benchmark.
    dodaz::seams::handlers().message = [](const dodaz::seams::MessageRequest& r) {
        std::fprintf(stderr, "box: %s: %s\n", qPrintable(r.title), qPrintable(r.text));
        return QMessageBox::Ok;
    };
    const int bins = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 4096;
    std::vector<int> histories;
    for (int i = 2; i < argc; ++i)
        histories.push_back(QString::fromLocal8Bit(argv[i]).toInt());
    if (histories.empty())
        histories = {300, 1000, 5000};
    for (int h : histories) {
        run(bins, h, false);
        run(bins, h, true);
    }
    return 0;
}
