#include "libs/zazarude/chart.h"
#include "libs/zazarude/fileMg.h"

#include <QBuffer>
#include <QImageWriter>
#include <QMutex>
#include <QSaveFile>
#include <cerrno>
#include <stdexcept>

namespace zazarude::chart {
namespace {

constexpr int kPngQuality = 80;

QMutex g_watcher_lock;
SaveWatcher g_watcher;

} // namespace

Figure plot_nx1_subplots(const Description& description, int nrows, QSizeF figsize, QPointF legend_position) {
    return Figure(Figure::Kind::Stacked, description, nrows, figsize, legend_position);
}

Figure plot_scatter(const Description& description, QSizeF figsize, QPointF legend_position) {
    return Figure(Figure::Kind::Scatter, description, 1, figsize, legend_position);
}

Figure plot_plotMultiSeries(const Description& description, QSizeF figsize) {
    return Figure(Figure::Kind::MultiSeries, description, 1, figsize, QPointF(1, 1));
}

QString png_path(const QString& path) {
    return path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".png");
}

QString save_fig(const Figure& figure, const QString& path, double dpi) {
    const QString target = png_path(path);
    {
        const QMutexLocker lock(&g_watcher_lock);
        if (g_watcher)
            g_watcher(figure, target);
    }
    const QImage image = figure.render(dpi);
    // Encoded in memory, then written: Qt's PNG writer leaks its row buffer
    // each time the device refuses a write (a full disk), so it never meets one.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QImageWriter writer(&png, "png");
    // The fastest zlib level: a chart is mostly flat colour, so the file is
    // barely larger and written in about a third of the default's time.
    writer.setQuality(kPngQuality);
    if (!writer.write(image))
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(target, writer.errorString()).toStdString());
    // A write cut short by a full disk leaves Qt's texts at "Unknown error";
    // the system's reason is in errno.
    QSaveFile file(target);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || file.write(png.data()) != png.data().size())
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(target, fileMg::write_error_text(file, errno)).toStdString());
    // The explicit flush: a commit does not notice when the buffered rest of
    // a small file fails to reach the disk, and would put it in place cut short.
    errno = 0;
    if (!file.flush() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(target, fileMg::write_error_text(file, errno)).toStdString());
    return target;
}

void set_save_watcher(SaveWatcher watcher) {
    const QMutexLocker lock(&g_watcher_lock);
    g_watcher = std::move(watcher);
}

} // namespace zazarude::chart
