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
    const QByteArray data = f.readAll();
    QJsonParseError err{};
    // Wrapping lets a file hold any JSON value, not only an object or array.
    QJsonDocument doc = QJsonDocument::fromJson("[" + data + "\n]", &err);
    if (err.error != QJsonParseError::NoError) {
        // The offset counts from the file's start, without the "[" added above.
        throw std::runtime_error(QStringLiteral("invalid JSON in %1: %2 at offset %3")
                                     .arg(path, err.errorString())
                                     .arg(std::clamp(err.offset - 1, 0, int(data.size())))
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
