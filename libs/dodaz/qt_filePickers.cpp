/*
 * Opens file and folder dialogs through dodaz::seams. It writes the choice into an optional line
 * edit and keeps the choice's folder in a string the caller owns. It also turns the path in a line
 * edit into a sorted list of files plus an output folder. Collecting checks the output folder
 * name, then whether the path exists, then lists, filters and sorts the files, and makes the
 * output folder last.
 */
#include "libs/dodaz/qt_filePickers.h"

#include "libs/dodaz/seams.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/fileMg.h"
#include "libs/zazarude/parseTools.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <algorithm>

namespace dodaz::qt_filePickers {
namespace {

zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("qt_filePickers");

QString start_dir(const PickOptions& o) {
    // A null or empty remembered folder opens the dialog in the process's working folder.
    if (o.last_dir && !o.last_dir->isEmpty())
        return *o.last_dir;
    return QDir::currentPath();
}

void take_choice(const PickOptions& o, const QString& path, const QString& folder) {
    if (o.line_edit)
        o.line_edit->setText(path);
    if (o.last_dir)
        *o.last_dir = folder;
}

bool has_extension(const QFileInfo& fi, const QStringList& filter) {
    const QString name = fi.fileName();
    for (const QString& ext : filter)
        if (!ext.isEmpty() && name.size() > ext.size() && name.endsWith(ext, Qt::CaseInsensitive))
            return true;
    return false;
}

QString base_name(const QString& file_name) {
    const qsizetype dot = file_name.lastIndexOf(u'.');
    // Only a dot after the first character splits: "a.tar.gz" gives "a.tar", and ".bashrc" stays
    // whole.
    return dot > 0 ? file_name.left(dot) : file_name;
}

} // namespace

std::optional<QString> pick_file_path(QWidget* parent, const PickOptions& opts) {
    const QString path = dodaz::seams::open_file(parent, opts.title, start_dir(opts), opts.name_filter);
    // A cancelled dialog answers with an empty path, and then neither the line edit nor the
    // remembered folder changes.
    if (path.isEmpty())
        return std::nullopt;
    take_choice(opts, path, QFileInfo(path).absolutePath());
    return path;
}

std::optional<QString> pick_folder_path(QWidget* parent, const PickOptions& opts) {
    const QString path = dodaz::seams::open_folder(parent, opts.title, start_dir(opts));
    if (path.isEmpty())
        return std::nullopt;
    // For a folder, the folder itself is remembered, not its parent.
    take_choice(opts, path, path);
    return path;
}

std::optional<DateCode> datecode_key(const QString& file_name) {
    const auto c = zazarude::parseTools::fileName_dateCode(file_name);
    if (!c)
        return std::nullopt;
    return DateCode{c->year, c->mmdd, c->hhmmss};
}

std::optional<Collected> collect_files_from_lineEdit(QWidget* parent, QLineEdit* line_edit,
                                                     const CollectOptions& opts) {
    (void)parent;
    if (!line_edit)
        return std::nullopt;
    // A folder name from a field or a setting never reaches outside the
    // chosen folder.
    if (!opts.out_dir_name.isEmpty() && !zazarude::fileMg::is_plain_folder_name(opts.out_dir_name)) {
        g_log.warning(QStringLiteral("[WARN] output folder name refused: ") + opts.out_dir_name);
        return std::nullopt;
    }
    const QString text = line_edit->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QFileInfo target(text);
    if (!target.exists())
        return std::nullopt;

    Collected out;
    QDir folder;
    if (target.isDir()) {
        folder = QDir(target.absoluteFilePath());
        QList<QFileInfo> files;
        for (const QFileInfo& fi : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
            if (has_extension(fi, opts.name_filter))
                files << fi;
        const auto by_name = [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); };
        // The name sort comes first and the datecode sort is stable, so files with equal codes,
        // and files without one, keep name order.
        std::sort(files.begin(), files.end(), by_name);
        if (opts.sort_datecode) {
            std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
                const auto ka = datecode_key(a.fileName());
                const auto kb = datecode_key(b.fileName());
                if (ka && kb)
                    return *ka < *kb;
                // Files with a code go before files without one; two files without a code compare
                // equal.
                return ka.has_value() && !kb.has_value();
            });
        }
        for (const QFileInfo& fi : files) {
            out.file_paths << fi.absoluteFilePath();
            out.base_names << base_name(fi.fileName());
        }
    } else {
        // A single file's own folder holds the output folder, whatever the file's extension.
        folder = target.absoluteDir();
        out.file_paths << target.absoluteFilePath();
        out.base_names << base_name(target.fileName());
    }
    out.out_dir = opts.out_dir_name.isEmpty() ? folder.absolutePath() : folder.absoluteFilePath(opts.out_dir_name);
    // mkpath also succeeds for a folder that already exists; a failure is only logged and the
    // result is still returned.
    if (!QDir().mkpath(out.out_dir))
        g_log.warning(QStringLiteral("cannot make the output folder ") + QDir::toNativeSeparators(out.out_dir));
    return out;
}

} // namespace dodaz::qt_filePickers
