#pragma once
// File helpers shared by the windows and the analyzers.
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace zazarude::fileMg {

// The parsed JSON value of the file. Throws std::runtime_error naming the
// path when the file is missing, unreadable or not valid JSON.
QJsonValue load_json_file(const QString& path);

// True for a name that makes a folder directly inside another: not empty,
// not absolute, no '/', '\\' or NUL, not "." or "..".
bool is_plain_folder_name(const QString& name);

// folder/name, created when missing. Throws std::runtime_error for a name
// that is not a plain folder name or a folder that cannot be made.
QString generate_output_path(const QString& folder, const QString& name);

// With `backup`, first copies src there (replacing); then moves src to
// dest, replacing dest. Throws std::runtime_error with the system's text on
// failure; src then stays where it was.
void move_file_force(const QString& src, const QString& dest, const QString& backup = {});

// Where a recording may be backed up in `folder` without loss: its own name
// when free or holding the same bytes, else the first free or same-content
// <stem>-1<ext>, <stem>-2<ext>, ... (the warning names the one taken).
QString backup_destination(const QString& src, const QString& folder);

// Why a write to `device` just failed, as the system tells it. `err` is
// errno read right after the failing call (set it to 0 before): a write that
// a full disk cuts short leaves the device's own text at "Unknown error".
QString write_error_text(const QIODevice& device, int err);

// The name's last extension with its dot ("b.log" gives ".log"); none when the
// only dot leads the name (".log" is a hidden name, not an extension).
QString last_extension(const QString& file_name);

// True when the name starts with the prefix and ends with the suffix.
bool is_matching_fileName(const QString& name, const QString& prefix, const QString& suffix);

// Removes an empty folder; a folder with content stays, with a warning.
void rmdir(const QString& path);

// The fields at those positions of the name split at every `sp` (empty
// fields kept). Throws std::out_of_range "name has n fields, position p
// asked" for a position that is not there.
QStringList extractFileNameInfo(const QString& name, const QList<int>& partNumber,
                                const QString& sp = QStringLiteral("_"));

} // namespace zazarude::fileMg
