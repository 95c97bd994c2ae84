#pragma once
// The chart steps of the compare job: the base table's distance and angle
// chart per AP, and per compared table and AP an angle chart and a cluster
// x-z chart against the base. Each writes one PNG at 200 dpi into the job's
// folder and returns its path. They run in the job's thread, touch no widget
// and catch nothing: a missing column or an unreadable table fails the step.
#include "libs/zazarude/rowWindow.h"
#include "libs/zazarude/table.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

// What every step of one compare job shares, fixed before the job starts.
struct CompareJobValues {
    zazarude::Table base;
    QString base_name; // the base file's name without its extension
    zazarude::RowWindow window;
    QString out_dir;
};

// The columns of a location table that the compare charts read, both APs.
QStringList compare_columns();

using CompareStep = std::function<QString()>;

// The base step of one AP: <base_name>_distAng0_<ap>.png
CompareStep make_base_step(std::shared_ptr<const CompareJobValues> job, const QString& ap);
// The two steps of one compared table and AP, in this order: the angle chart
// <base_name>_vs_<target_fn>_compareAngle0_<ap>.png and the cluster x-z chart
// <base_name>_vs_<target_fn>_compareClst0XZ_<ap>.png. Each reads the
// compared table itself when it runs.
std::pair<CompareStep, CompareStep> make_compare_steps(std::shared_ptr<const CompareJobValues> job,
                                                       const QString& target_fp, const QString& target_fn,
                                                       const QString& target_ap);
