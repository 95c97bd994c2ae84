#pragma once
// PNG charts of the analyzers, drawn off-screen: safe in job threads, and the
// same code in the GUI thread. A figure is drawn when it is saved, at the
// resolution given then.
#include "libs/zazarude/chartDescription.h"
#include "libs/zazarude/chartFigure.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <functional>

namespace zazarude::chart {

// `nrows` subplots stacked over a shared frame axis; each series is drawn
// against its positions. "series_per_subplot" splits the series among the
// subplots; "ylabel" and "ytick" give one entry per subplot from the top.
Figure plot_nx1_subplots(const Description& description, int nrows, QSizeF figsize = {12, 6},
                         QPointF legend_position = {1, 1});
// X-Y markers.
Figure plot_scatter(const Description& description, QSizeF figsize = {8, 6}, QPointF legend_position = {1, 1});
// X-Y lines with markers.
Figure plot_plotMultiSeries(const Description& description, QSizeF figsize = {10, 6});

// The file save_fig writes for `path`: `path` itself when it ends in ".png"
// (any case), else `path` + ".png".
QString png_path(const QString& path);

// Draws the figure at figsize x dpi pixels and writes it as a PNG, the dpi
// recorded in it, through a save file: on failure the earlier file is left as
// it was and std::runtime_error names the path. Returns the path written.
QString save_fig(const Figure& figure, const QString& path, double dpi = 100);

// Lets tests see what the jobs draw without reading pixels: while set, the
// watcher is called with every figure save_fig is about to write and the
// file it goes to, in the saving thread. An empty function ends it.
using SaveWatcher = std::function<void(const Figure& figure, const QString& png)>;
void set_save_watcher(SaveWatcher watcher);

} // namespace zazarude::chart
