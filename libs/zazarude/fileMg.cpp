#include "libs/zazarude/fileMg.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <stdexcept>

namespace zazarude::fileMg {

QJsonValue load_json_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot open %1: %2").arg(path, f.errorString()).toStdString());
    QByteArray data = f.readAll();
    // Editors on Windows often start a UTF-8 file with a byte order mark;
    // Qt skips it only at the very start, which the wrapping below is not.
    const int bom = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    data.remove(0, bom);
    QJsonParseError err{};
    // Wrapping lets a file hold any JSON value, not only an object or array.
    QJsonDocument doc = QJsonDocument::fromJson("[" + data + "\n]", &err);
    if (err.error != QJsonParseError::NoError) {
        // The offset counts from the file's start, without the "[" added above.
        throw std::runtime_error(QStringLiteral("invalid JSON in %1: %2 at offset %3")
                                     .arg(path, err.errorString())
                                     .arg(std::clamp(err.offset - 1, 0, int(data.size())) + bom)
                                     .toStdString());
    }
    const qsizetype values = doc.array().size();
    if (values != 1) {
        throw std::runtime_error(QStringLiteral("invalid JSON in %1: %2")
                                     .arg(path, values == 0 ? QStringLiteral("no value") : QStringLiteral("more than one value"))
                                     .toStdString());
    }
    return doc.array().at(0);
}

} // namespace zazarude::fileMg
