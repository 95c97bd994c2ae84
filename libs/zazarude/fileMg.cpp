#include "libs/zazarude/fileMg.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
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
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        throw std::runtime_error(QStringLiteral("invalid JSON in %1: %2 at offset %3")
                                     .arg(path, err.errorString())
                                     .arg(std::max(0, err.offset - 1) + bom)
                                     .toStdString());
    }
    return doc.array().at(0);
}

} // namespace zazarude::fileMg
