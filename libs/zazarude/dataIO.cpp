/*
 * Turns JSON command entries into text lists, and reads whitespace-separated text files into rows
 * of fields. to_cmd_value accepts a text, an array of texts and numbers, or an object with a text
 * "cmd" and an optional "value". Any other shape throws std::invalid_argument through refuse, with
 * json_kind naming the offending kind in the message.
 */
#include "libs/zazarude/dataIO.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace zazarude::dataIO {
namespace {

// std::to_chars without a format writes the shortest text that reads back as the same double, so
// 3.0 becomes "3" and 0.1 stays "0.1".
QString shortest(double d) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

[[noreturn]] void refuse(const QString& what) { throw std::invalid_argument(what.toStdString()); }

QString item_text(const QJsonValue& v, const QJsonValue& entry) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return shortest(v.toDouble());
    refuse(QStringLiteral("command entry (%1) holds a %2, not a text or number").arg(json_kind(entry), json_kind(v)));
}

} // namespace

QString json_kind(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("array");
    case QJsonValue::Object: return QStringLiteral("object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("missing");
}

QStringList to_cmd_value(const QJsonValue& entry) {
    // A bare text is a command with an empty value.
    if (entry.isString())
        return {entry.toString(), QString()};
    if (entry.isArray()) {
        QStringList out;
        // Every item becomes one text, so the list may have any length, including zero for an
        // empty array.
        for (const auto& v : entry.toArray())
            out << item_text(v, entry);
        return out;
    }
    if (entry.isObject()) {
        const QJsonObject o = entry.toObject();
        const QJsonValue cmd = o.value(QStringLiteral("cmd"));
        if (!cmd.isString())
            refuse(QStringLiteral("command entry (object) has no text \"cmd\""));
        const QJsonValue value = o.value(QStringLiteral("value"));
        QString valueText;
        // An absent "value" gives an empty value, but an explicit null is refused.
        if (value.isUndefined())
            valueText = QString();
        else if (value.isString() || value.isDouble())
            valueText = item_text(value, entry);
        else
            refuse(QStringLiteral("command entry (object) has a \"value\" of kind %1, not a text or number").arg(json_kind(value)));
        return {cmd.toString(), valueText};
    }
    refuse(QStringLiteral("command entry of kind %1 is not a command").arg(json_kind(entry)));
}

std::optional<QList<QStringList>> readTXT_lineSpace(const QString& path) {
    QFile f(path);
    // Not in text mode: that drops every carriage return, and a stray one
    // would glue the fields on either side into one value. Here it is a
    // blank like any other, and a CR LF line end is trimmed with the line.
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QList<QStringList> rows;
    while (!f.atEnd()) {
        // A blank line yields an empty row rather than being skipped.
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        rows << line.split(blanks, Qt::SkipEmptyParts);
    }
    return rows;
}

} // namespace zazarude::dataIO
