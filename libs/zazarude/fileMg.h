#pragma once
// File helpers shared by the windows and the analyzers.
#include <QJsonValue>
#include <QString>

namespace zazarude::fileMg {

// The parsed JSON value of the file. Throws std::runtime_error naming the
// path when the file is missing, unreadable or not valid JSON.
QJsonValue load_json_file(const QString& path);

} // namespace zazarude::fileMg
