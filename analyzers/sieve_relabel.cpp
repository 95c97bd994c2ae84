/*
 * Fills and applies the rename analyzer's angle list. The angles come from the "rnDegree" list in
 * the config file or from a Start/End/Interval range. The preview line is refreshed whenever an
 * input it shows changes. A batch collects the recordings from the data path and hands out the
 * angles in turn, starting at the list's current item. Each file is moved to its new name with a
 * backup copy, and the moves are listed in one result box. The flag _busy is shared by Load
 * Config, Auto Gen and the batch: while a batch runs, each of them is refused.
 */
#include "analyzers/sieve_relabel.h"

#include "libs/dodaz/pytext.h"
#include "libs/dodaz/qt_filePickers.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/fileMg.h"
#include "libs/zazarude/parseTools.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include <optional>
#include <stdexcept>

namespace {

zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("sieve_RN");

// A relative path, so which file is read depends on the process's working directory.
const QString kConfigPath = QStringLiteral("./config_halvix.json");
const QString kRenameError = QStringLiteral("Rename Error");

// Passes the widget's name and this class's name along, so a missing widget is reported with both;
// otherwise returns w unchanged.
template <class T> T* needed(T* w, const char* name) {
    return dodaz::ui_tools::require_found(w, QLatin1String(name), QStringLiteral("Sieve_Rename"));
}

// With a null ui the lookup yields nullptr, which needed reports like any missing widget, so every
// listed widget must exist on the form.
template <class T> void find(QWidget* ui, T*& attr, const char* name) {
    attr = needed(ui ? ui->findChild<T*>(QLatin1String(name)) : nullptr, name);
}

// Sets _busy for the life of a batch, also when it ends by a failure.
struct BusyScope {
    bool& flag;
    explicit BusyScope(bool& f) : flag(f) { flag = true; }
    // Runs during stack unwinding too, so an exception leaving _rename_batch still clears the
    // flag.
    ~BusyScope() { flag = false; }
};

// Returns busy unchanged so callers can write "if (refuse_busy(_busy)) return;"; logs only on
// refusal.
bool refuse_busy(bool busy) {
    if (busy)
        g_log.warning(QStringLiteral("rename busy"));
    return busy;
}

// Only ASCII '0' to '9' count, so "+5", " 5" and an empty text are all refused before any number
// parsing is tried.
bool ascii_digits(const QString& s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Strips every leading minus, so "--5" passes the digit check; to_integer then refuses it.
QString without_leading_minus(QString s) {
    while (s.startsWith(u'-'))
        s.remove(0, 1);
    return s;
}

// At most one leading minus sign, then digits, within 64 bits.
std::optional<qint64> to_integer(const QString& s) {
    // After the digit check, only "5" or "-5" forms reach here. Beyond 64 bits, e.g.
    // "9223372036854775808", toLongLong fails and nullopt is returned.
    if (s.startsWith(QStringLiteral("--")))
        return std::nullopt;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

bool has_path_character(const QString& s) {
    // A slash, backslash or NUL in a name would make the joined path reach outside the intended
    // folder or end early.
    return s.contains(u'/') || s.contains(u'\\') || s.contains(QChar(0));
}

// "1110", "142855" from the recording's name, or the zero codes.
std::pair<QString, QString> date_time_codes(const QString& path) {
    // The code's fields 0 and 1 split on "_", e.g. "1110_142855" gives {"1110", "142855"}. No
    // code, a thrown parse or any field count other than two falls through to the zero codes.
    const std::optional<QString> code = zazarude::parseTools::parseEVK_fileNameTime(path);
    if (code && !code->isEmpty()) {
        try {
            const QStringList parts = zazarude::fileMg::extractFileNameInfo(*code, {0, 1}, QStringLiteral("_"));
            if (parts.size() == 2)
                return {parts.at(0), parts.at(1)};
        } catch (const std::exception&) {
        }
    }
    return {QStringLiteral("0000"), QStringLiteral("000000")};
}

QString file_extension(const QString& file_name) {
    // dot > 0, so a name that starts with its only dot (".log") has no extension; "a.b.csv" gives
    // ".csv", and no dot gives "".
    const qsizetype dot = file_name.lastIndexOf(u'.');
    return dot > 0 ? file_name.mid(dot) : QString();
}

} // namespace

Sieve_Rename::Sieve_Rename(QWidget* ui_, QObject* parent) : QObject(parent), ui(ui_) {
    _last_dir_rn = QDir::currentPath();
    _find_widgets();
    _setup_connections();
    // stateChanged fires only on a change, so the sub-title box's enabled state is synced once
    // here to the check box's starting state.
    lineE_rnSubTitle->setEnabled(chk_rnSubTitle->isChecked());
    update_rnPreview();
}

void Sieve_Rename::_find_widgets() {
    find(ui, lineE_rnPath, "lineE_rnPath");
    find(ui, lineE_rnTargetFolder, "lineE_rnTargetFolder");
    find(ui, lineE_rnSubTitle, "lineE_rnSubTitle");
    find(ui, lineE_rnStartDeg, "lineE_rnStartDeg");
    find(ui, lineE_rnEndDeg, "lineE_rnEndDeg");
    find(ui, lineE_rnInvDeg, "lineE_rnInvDeg");
    find(ui, lineE_rnPreview, "lineE_rnPreview");
    find(ui, lineE_rnPreviewFix, "lineE_rnPreviewFix");
    find(ui, comb_rnDegree, "comb_rnDegree");
    find(ui, btn_rnLoadCfg, "btn_rnLoadCfg");
    find(ui, btn_rnPath, "btn_rnPath");
    find(ui, btn_rnAutoGen, "btn_rnAutoGen");
    find(ui, chk_rnAddDetout, "chk_rnAddDetout");
    find(ui, chk_rnSubTitle, "chk_rnSubTitle");
    find(ui, chk_rnToDepApp, "chk_rnToDepApp");
    find(ui, chk_rnReverseDeg, "chk_rnReverseDeg");
}

void Sieve_Rename::_setup_connections() {
    // The data-path edit is not connected to the preview, since the preview uses a fixed sample
    // name rather than a collected file.
    connect(btn_rnPath, &QToolButton::clicked, this, [this] { _pick_data_folder(); });
    connect(btn_rnLoadCfg, &QPushButton::clicked, this, [this] { on_rnLoadCfg(); });
    connect(btn_rnAutoGen, &QPushButton::clicked, this, [this] { on_rnAutoGen(); });
    connect(chk_rnSubTitle, &QCheckBox::stateChanged, this, &Sieve_Rename::_on_chk_rnSubTitle_changed);
    connect(lineE_rnTargetFolder, &QLineEdit::textChanged, this, [this] { update_rnPreview(); });
    connect(chk_rnToDepApp, &QCheckBox::stateChanged, this, [this] { update_rnPreview(); });
    connect(comb_rnDegree, &QComboBox::currentTextChanged, this, [this] { update_rnPreview(); });
    connect(lineE_rnSubTitle, &QLineEdit::textChanged, this, [this] { update_rnPreview(); });
    connect(chk_rnAddDetout, &QCheckBox::stateChanged, this, [this] { update_rnPreview(); });
}

void Sieve_Rename::_on_chk_rnSubTitle_changed(int state) {
    // Any nonzero state, partial included, enables the sub-title edit.
    lineE_rnSubTitle->setEnabled(state != 0);
    update_rnPreview();
}

void Sieve_Rename::_pick_data_folder() {
    dodaz::qt_filePickers::PickOptions o;
    o.line_edit = lineE_rnPath;
    o.title = QStringLiteral("Select Data Folder");
    // The picker gets _last_dir_rn by pointer, so successive folder picks share one remembered
    // folder.
    o.last_dir = &_last_dir_rn;
    dodaz::qt_filePickers::pick_folder_path(ui, o);
}

// ---- angle list ----

void Sieve_Rename::_fill_degrees(const QStringList& items, bool info, const QString& log_prefix) {
    {
        // Blocks currentTextChanged while the list is rebuilt, so the preview is not refreshed
        // once per item; the blocker's scope ends before the single refresh below.
        const QSignalBlocker block(comb_rnDegree);
        comb_rnDegree->clear();
        comb_rnDegree->addItems(items);
        comb_rnDegree->setCurrentIndex(0);
        if (info)
            g_log.info(log_prefix + dodaz::pytext::list_repr(items));
    }
    update_rnPreview();
    if (!info)
        g_log.debug(log_prefix + dodaz::pytext::list_repr(items));
}

void Sieve_Rename::on_rnLoadCfg() {
    if (refuse_busy(_busy))
        return;
    // Every failure path ends with an empty array: a missing file, a non-object, a missing key or
    // a thrown load. It is then reported by the warning box below.
    QJsonValue entry = QJsonArray();
    try {
        const QJsonValue cfg = zazarude::fileMg::load_json_file(kConfigPath);
        if (!cfg.isObject())
            throw std::runtime_error("Failed to load config file, or invalid JSON format.");
        entry = cfg.toObject().value(QStringLiteral("rnDegree"));
        if (entry.isUndefined())
            entry = QJsonArray();
    } catch (const std::exception& e) {
        g_log.error(QStringLiteral("Failed to load rnDegree from config_halvix.json: ") + QString::fromUtf8(e.what()));
        entry = QJsonArray();
    }
    // Only a list of texts is an angle list; anything else leaves the list as it was.
    QStringList items;
    // False for any non-array. For a non-array, toArray() is empty, so the loop adds nothing.
    bool texts_only = entry.isArray();
    for (const QJsonValue& v : entry.toArray()) {
        texts_only = texts_only && v.isString();
        // Non-text items are collected too (toString gives ""), but texts_only then discards the
        // whole list.
        items << v.toString();
    }
    // Matches a "falsy" value: null, false, 0, "", {} or []. Examples: "rnDegree": 5 logs an error
    // and shows the box; [] shows only the box; ["0", "m30"] fills the list.
    const bool empty_value = entry.isNull() || (entry.isBool() && !entry.toBool()) ||
                             (entry.isDouble() && entry.toDouble() == 0) ||
                             (entry.isString() && entry.toString().isEmpty()) ||
                             (entry.isObject() && entry.toObject().isEmpty()) || (entry.isArray() && items.isEmpty());
    if (!empty_value && !texts_only)
        g_log.error(
            QStringLiteral("Failed to load rnDegree from config_halvix.json: 'rnDegree' is not a list of texts"));
    if (empty_value || !texts_only) {
        dodaz::seams::warning(ui, QStringLiteral("Config Error"),
                              QStringLiteral("Please set 'rnDegree' in ./config_halvix.json"));
        return;
    }
    // A config load logs at debug level; Auto Gen logs at info.
    _fill_degrees(items, false, QStringLiteral("comb_rnDegree set to: "));
}

void Sieve_Rename::on_rnAutoGen() {
    if (refuse_busy(_busy))
        return;
    const QString s_start = lineE_rnStartDeg->text().trimmed();
    const QString s_end = lineE_rnEndDeg->text().trimmed();
    const QString s_inv = lineE_rnInvDeg->text().trimmed();
    // A minus sign is accepted for Start and End only; Interval must be plain digits.
    if (!ascii_digits(without_leading_minus(s_start)) || !ascii_digits(without_leading_minus(s_end)) ||
        !ascii_digits(s_inv)) {
        dodaz::seams::warning(ui, QStringLiteral("Invalid Input"),
                              QStringLiteral("Start, End, and Interval must be Integers."));
        return;
    }
    const auto start = to_integer(s_start);
    const auto end = to_integer(s_end);
    const auto interval = to_integer(s_inv);
    if (!start || !end || !interval) {
        dodaz::seams::warning(ui, QStringLiteral("Invalid Input"), QStringLiteral("Please check your number format."));
        return;
    }
    // Also guards the division below against zero.
    if (*interval <= 0) {
        dodaz::seams::warning(ui, QStringLiteral("Invalid Interval"), QStringLiteral("Interval must be > 0."));
        return;
    }
    if (*start > *end) {
        dodaz::seams::warning(ui, QStringLiteral("Invalid Range"),
                              QStringLiteral("Start degree cannot be larger than End degree."));
        return;
    }
    // Counted in 128 bits: the span of two 64-bit numbers does not fit in 64.
    const __int128 count = (static_cast<__int128>(*end) - *start) / *interval + 1;
    if (count > MAX_AUTO_DEGREES) {
        dodaz::seams::warning(ui, QStringLiteral("Invalid Range"),
                              QStringLiteral("More than %1 degrees; use a larger Interval.").arg(MAX_AUTO_DEGREES));
        return;
    }
    QList<qint64> values;
    for (__int128 i = 0; i < count; ++i)
        values << static_cast<qint64>(*start + i * *interval);
    QStringList items;
    for (qint64 v : values)
        items << QString::number(v);
    // Appends an "m" copy of each nonzero value after all plain values, so 0..30 step 15 gives
    // "0", "15", "30", "m15", "m30"; the limit above counts the plain values only.
    if (chk_rnReverseDeg->isChecked())
        for (qint64 v : values)
            if (v != 0)
                items << QStringLiteral("m") + QString::number(v);
    _fill_degrees(items, true, QStringLiteral("Auto Gen Degree: "));
}

// ---- preview ----

QString Sieve_Rename::new_file_name(const NameParts& p) {
    // Of the old name, only its "_enh" or "_asmt" ending and its extension carry over; every other
    // field is replaced by angle, date or sub-title, and time.
    const qsizetype dot = p.old_file_name.lastIndexOf(u'.');
    const QString base = dot > 0 ? p.old_file_name.left(dot) : p.old_file_name;
    const QString ext = file_extension(p.old_file_name);
    const bool enh = base.endsWith(QStringLiteral("_enh"));
    const bool asmt = base.endsWith(QStringLiteral("_asmt"));
    // "_detout" goes only onto .csv files that are not "_enh". For example, angle "m30", date
    // "1110" and time "142855" turn "LOC_x.csv" into "m30_1110_142855_detout.csv", but
    // "LOC_x_enh.csv" into "m30_1110_142855_enh.csv".
    const bool detout = p.add_detout && !enh && ext == QStringLiteral(".csv");
    return p.angle + u'_' + p.subtitle_or_date + u'_' + p.time + (enh ? QStringLiteral("_enh") : QString()) +
           (asmt ? QStringLiteral("_asmt") : QString()) + (detout ? QStringLiteral("_detout") : QString()) + ext;
}

// Builds a sample path from the current inputs, with placeholders for a blank target or angle,
// using the same dep/app rule as the batch.
void Sieve_Rename::update_rnPreview() {
    QString target = lineE_rnTargetFolder->text().trimmed();
    if (target.isEmpty())
        target = QStringLiteral("[TargetFolder]");
    QString angle = comb_rnDegree->currentText().trimmed();
    if (angle.isEmpty())
        angle = QStringLiteral("[Degree]");
    QString folder = QStringLiteral("work_folder/") + target;
    if (chk_rnToDepApp->isChecked()) {
        if (angle.endsWith(QStringLiteral("_dep")))
            folder += QStringLiteral("/dep");
        else if (angle.endsWith(QStringLiteral("_app")))
            folder += QStringLiteral("/app");
    }
    const QString middle = chk_rnSubTitle->isChecked() ? lineE_rnSubTitle->text().trimmed() : QStringLiteral("1110");
    const QString name = angle + u'_' + middle + QStringLiteral("_142855") +
                         (chk_rnAddDetout->isChecked() ? QStringLiteral("_detout") : QString()) +
                         QStringLiteral(".log");
    lineE_rnPreviewFix->setText(QStringLiteral("work_folder/LOC_20251110_142855.log  move to"));
    lineE_rnPreview->setText(folder + u'/' + name);
}

// ---- batch ----

bool Sieve_Rename::_names_are_safe(const QString& target, const QStringList& items, bool use_subtitle,
                                   const QString& subtitle) {
    // The first refusal found wins and is the only one shown. "." and ".." are refused because
    // they name the current or parent folder, and an empty target passes here.
    QString refused;
    if (has_path_character(target) || target == QStringLiteral(".") || target == QStringLiteral(".."))
        refused = QStringLiteral("Invalid target folder name: ") + dodaz::pytext::str_repr(target);
    // Every list item is checked, not only the ones this batch will use.
    for (const QString& item : items)
        if (refused.isEmpty() && has_path_character(item))
            refused = QStringLiteral("Invalid degree text: ") + dodaz::pytext::str_repr(item);
    if (refused.isEmpty() && use_subtitle && has_path_character(subtitle))
        refused = QStringLiteral("Invalid sub-title: ") + dodaz::pytext::str_repr(subtitle);
    if (refused.isEmpty())
        return true;
    g_log.warning(refused);
    // Plain text, so names holding markup characters are shown literally.
    dodaz::seams::message(ui, QMessageBox::Warning, kRenameError, refused, QMessageBox::Ok, QMessageBox::NoButton,
                          Qt::PlainText);
    return false;
}

void Sieve_Rename::do_rnRename() {
    if (refuse_busy(_busy))
        return;
    // Placed after the busy check, so a refused nested press never resets the running batch's
    // flag.
    const BusyScope busy(_busy);
    _rename_batch();
}

void Sieve_Rename::_rename_batch() {
    namespace fm = zazarude::fileMg;
    const QString target = lineE_rnTargetFolder->text().trimmed();
    // The texts as they stand at the press: a load or a typed change during
    // the batch does not reach it.
    QStringList items;
    // The full list is copied, not just the current item, because files take the items in turn.
    for (int i = 0; i < comb_rnDegree->count(); ++i)
        items << comb_rnDegree->itemText(i);
    const bool add_detout = chk_rnAddDetout->isChecked();
    const bool use_subtitle = chk_rnSubTitle->isChecked();
    const QString subtitle = lineE_rnSubTitle->text().trimmed();
    if (!_names_are_safe(target, items, use_subtitle, subtitle))
        return;

    dodaz::qt_filePickers::CollectOptions opts;
    opts.out_dir_name = target;
    opts.name_filter = {QStringLiteral(".csv"), QStringLiteral(".fifo"), QStringLiteral(".log")};
    opts.sort_datecode = true;
    const auto collected = dodaz::qt_filePickers::collect_files_from_lineEdit(ui, lineE_rnPath, opts);
    // An empty result ends the batch before anything is moved.
    if (!collected)
        return;
    const QString out_dir_rn = collected->out_dir;
    const QString out_dir_bk = fm::generate_output_path(out_dir_rn, QStringLiteral("backup"));
    const bool to_dep_app = chk_rnToDepApp->isChecked();
    QString out_dir_dep, out_dir_app;
    if (to_dep_app) {
        out_dir_dep = fm::generate_output_path(out_dir_rn, QStringLiteral("dep"));
        out_dir_app = fm::generate_output_path(out_dir_rn, QStringLiteral("app"));
    }

    const int count = int(items.size());
    if (count == 0) {
        dodaz::seams::warning(ui, QStringLiteral("No Degree & Prefix"),
                              QStringLiteral("Please set 'rnDegree' in ./config_halvix.json and load it with the "
                                             "Load Config button."));
        return;
    }
    int curIdx = comb_rnDegree->currentIndex();
    // Stops when the list has no current item, even though it has items.
    if (curIdx < 0) {
        g_log.warning(QStringLiteral("no select degree"));
        return;
    }
    // Keeps the start index inside the copied list.
    curIdx %= count;

    // Results are shown relative to the output folder's parent, e.g. "LOC/a.csv → LOC/m30_…csv".
    const QDir shown_from(QFileInfo(out_dir_rn).path());
    QStringList rename_results;
    // Only as many files as both lists hold are processed.
    const qsizetype files = std::min(collected->file_paths.size(), collected->base_names.size());
    for (qsizetype i = 0; i < files; ++i) {
        const QString& path = collected->file_paths.at(i);
        const auto [dateValue, timeValue] = date_time_codes(path);
        // Items are handed out in turn and wrap around. With ["0", "30", "60"] and current index
        // 1, four files get 30, 60, 0, 30, and the list ends on index 2.
        const QString degreeCur = items.at(curIdx);
        // Advanced before the move, so a file whose move fails still uses up its angle.
        curIdx = (curIdx + 1) % count;
        const QString old_name = QFileInfo(path).fileName();
        const QString newFn =
            new_file_name({degreeCur, use_subtitle ? subtitle : dateValue, timeValue, old_name, add_detout});
        QString dest_dir = out_dir_rn;
        if (to_dep_app && degreeCur.endsWith(QStringLiteral("_dep")))
            dest_dir = out_dir_dep;
        else if (to_dep_app && degreeCur.endsWith(QStringLiteral("_app")))
            dest_dir = out_dir_app;
        const QString dest = QDir(dest_dir).filePath(newFn);
        try {
            // Decided before the backup copy, so a refused file leaves none behind.
            const QFileInfo at_dest(dest);
            // A dangling symbolic link reports exists() as false, so it is checked on its own.
            if (at_dest.exists() || at_dest.isSymLink())
                throw std::runtime_error("destination exists");
            fm::move_file_force(path, dest, fm::backup_destination(path, out_dir_bk));
            // Lets the GUI repaint and take input between moves; this is why the busy flag is
            // needed.
            QApplication::processEvents();
            rename_results << QDir::toNativeSeparators(shown_from.relativeFilePath(path)) + QStringLiteral(" \u2192 ") +
                                  QDir::toNativeSeparators(shown_from.relativeFilePath(dest));
        } catch (const std::exception& e) {
            // A failed file gets its own box, and the loop goes on with the next file.
            const QString text = QStringLiteral("Failed to move ") + path + QStringLiteral(" -> ") + dest +
                                 QStringLiteral(": ") + QString::fromUtf8(e.what());
            g_log.error(text);
            dodaz::seams::message(ui, QMessageBox::Critical, kRenameError, text, QMessageBox::Ok, QMessageBox::NoButton,
                                  Qt::PlainText);
        }
    }
    // Leaves the list on the angle the next batch would use; a change of text also refreshes the
    // preview.
    comb_rnDegree->setCurrentIndex(curIdx % count);
    // No box when nothing was moved.
    if (rename_results.isEmpty())
        return;
    const QString joined = rename_results.join(u'\n');
    dodaz::seams::message(ui, QMessageBox::Information, QStringLiteral("Rename Results"), joined, QMessageBox::Ok,
                          QMessageBox::NoButton, Qt::PlainText);
    g_log.info(QStringLiteral("Rename Results:\n") + joined);
}
