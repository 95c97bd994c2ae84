/*
 * Returns the parse step as a closure that holds the log path, the base name and a copy of the job
 * values, so it can run later in the job's thread. When run, it derives both CSV paths in out_dir,
 * parses the log into them and lists what was written. It then moves the log to the backup folder,
 * where a failed move is only logged.
 */
#include "analyzers/sieve_trackSheet_parseStep.h"

#include "analyzers/sieve_trackSheet.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/fileMg.h"
#include "libs/zazarude/parseTools.h"

#include <QDir>
#include <exception>

ParseStep make_parse_step(const QString& log_path, const QString& base, const ParseJobValues& job) {
    return [log_path, base, job] {
        const QDir out(job.out_dir);
        const QString org_csv = out.filePath(base + QStringLiteral(".csv"));
        const QString asmt_csv = out.filePath(base + QStringLiteral("_asmt.csv"));
        const auto tables = zazarude::parseTools::parseFile_mcuLog_toCSV(log_path, job.asmt, org_csv, asmt_csv);
        QStringList written{org_csv};
        // The asmt path is listed only when the parser reports it written, so callers cannot count
        // on index 1 being present.
        if (tables.asmt_written)
            written << asmt_csv;
        try {
            // A different recording of the same name already in the backup keeps its place.
            const QString dest = zazarude::fileMg::backup_destination(log_path, job.backup_dir);
            zazarude::fileMg::move_file_force(log_path, dest);
        } catch (const std::exception& e) {
            Sieve_TrackSheet::log().warning(QStringLiteral("[WARN] Failed to Move log file to ") + job.backup_dir +
                                            QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
        return written;
    };
}
