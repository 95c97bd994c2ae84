#pragma once
// One step of the log-to-CSV job: a location log into its tables, then the
// log into the backup folder. Runs in the job's thread and touches no widget.
#include <QString>
#include <QStringList>
#include <functional>

struct ParseJobValues {
    QString out_dir;    // the tables go here
    QString backup_dir; // the converted logs go here
    bool asmt = false;  // also the "asmt" table
};

using ParseStep = std::function<QStringList()>;

// The step of one log, holding its path, its base name and the job's values.
// When run it writes out_dir/base.csv (and base_asmt.csv when asked and not
// empty) and returns their paths, the plain table first. Then it moves the
// log into the backup folder under its own name, or under the next free "-N"
// name when a different recording already has it; a failed move is logged
// and the step goes on. A log that cannot be read or a table that cannot be
// written throws: the log then stays where it was.
ParseStep make_parse_step(const QString& log_path, const QString& base, const ParseJobValues& job);
