#pragma once
// Configuration entries and the blank-separated text tables.
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <optional>

namespace zazarude::dataIO {

// A command entry as texts:
//   {"cmd": "<command>", "value": "<value>"}  -> [command, value]  (value optional)
//   ["a", "b", 3, ...]                         -> its items as texts, in order
//   "<command>"                                -> [command, ""]
// Anything else throws std::invalid_argument naming the entry's JSON kind.
// Numbers are written in their shortest round-trip decimal form.
QStringList to_cmd_value(const QJsonValue& entry);

// Rows of blank-separated fields, one row per line (empty lines give empty
// rows); nothing when the file cannot be read.
std::optional<QList<QStringList>> readTXT_lineSpace(const QString& path);

// The JSON kind's name as error texts use it ("object", "array", "bool", ...).
QString json_kind(const QJsonValue& v);

} // namespace zazarude::dataIO
