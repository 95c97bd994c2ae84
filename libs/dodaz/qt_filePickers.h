#pragma once
// File and folder pickers that remember their folder, and the collector
// that turns a path typed or picked into a line edit into the files to
// process. The dialogs go through dodaz::seams, so tests can answer them.
#include <QString>
#include <QStringList>
#include <optional>

class QLineEdit;
class QWidget;

namespace dodaz::qt_filePickers {

struct PickOptions {
    QLineEdit* line_edit = nullptr; // receives the choice
    QString title;
    QString name_filter; // Qt file-dialog syntax, ";;" between entries; file picker only
    // The remembered folder: where the dialog opens (the working folder
    // while it is empty) and where the folder of a choice is kept.
    QString* last_dir = nullptr;
};

// The chosen file, or nothing when the operator cancels (then nothing changes).
std::optional<QString> pick_file_path(QWidget* parent, const PickOptions& opts);
// The chosen folder, likewise.
std::optional<QString> pick_folder_path(QWidget* parent, const PickOptions& opts);

struct CollectOptions {
    QString out_dir_name;     // made in the inputs' folder
    QStringList name_filter;  // extensions with their dot (".log"), compared without regard to case
    bool sort_datecode = false;
};

struct Collected {
    QStringList file_paths;
    QStringList base_names; // each name without its last extension
    QString out_dir;
};

// Nothing for an empty text or a path naming nothing (and no folder is made),
// and nothing, with a warning, for an out_dir_name that is not a plain
// folder name (absolute, holding '/', '\\' or NUL, "." or "..").
// A file gives itself, whatever its extension. A folder gives its direct
// files whose extension is in the filter, in name order, or with
// sort_datecode in the order of the date-time codes in their names (see
// datecode_key), files without a code last in name order. The output folder
// is made also when the folder held no matching file.
std::optional<Collected> collect_files_from_lineEdit(QWidget* parent, QLineEdit* line_edit, const CollectOptions& opts);

// The sort key of a name's date-time code: the first "_"-separated field pair
// yyyyMMdd_HHmmss or MMdd_HHmmss of the name without its last extension (a
// "-<digits>" after the time is ignored) as (year or 0, MMdd, HHmmss), so
// codes without a year come before those with one; nothing without a code.
struct DateCode {
    int year = 0;
    int mmdd = 0;
    int hhmmss = 0;
    auto operator<=>(const DateCode&) const = default;
};
std::optional<DateCode> datecode_key(const QString& file_name);

} // namespace dodaz::qt_filePickers
