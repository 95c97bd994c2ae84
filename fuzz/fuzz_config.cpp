// The configuration reader on the input written to a file, then every entry
// through to_cmd_value, and the same file as a blank-separated table.
// Properties: no crash and no error other than the documented ones; a file
// that Qt reads as a JSON object or array gives that same value; each entry
// gives texts exactly when it is a command entry, as many as it should; the
// table has one row per line and no empty field.
#include "fuzz/fuzz_check.h"
#include "libs/zazarude/dataIO.h"
#include "libs/zazarude/fileMg.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

using namespace zazarude;

namespace {

bool text_or_number(const QJsonValue& v) { return v.isString() || v.isDouble(); }

// What the command entry table accepts, and how many texts it gives.
std::optional<qsizetype> expected_texts(const QJsonValue& e) {
    if (e.isString())
        return 2;
    if (e.isArray()) {
        const QJsonArray a = e.toArray();
        for (const auto& item : a)
            if (!text_or_number(item))
                return std::nullopt;
        return a.size();
    }
    if (e.isObject()) {
        const QJsonObject o = e.toObject();
        const QJsonValue value = o.value(QStringLiteral("value"));
        if (o.value(QStringLiteral("cmd")).isString() && (value.isUndefined() || text_or_number(value)))
            return 2;
    }
    return std::nullopt;
}

void check_entry(const QJsonValue& e) {
    const auto want = expected_texts(e);
    try {
        const QStringList texts = dataIO::to_cmd_value(e);
        FUZZ_CHECK(want && texts.size() == *want);
        if (e.isString())
            FUZZ_CHECK(texts[0] == e.toString() && texts[1].isEmpty());
        if (e.isObject())
            FUZZ_CHECK(texts[0] == e.toObject().value(QStringLiteral("cmd")).toString());
    } catch (const std::invalid_argument& err) {
        FUZZ_CHECK(!want);
        FUZZ_CHECK(QString::fromStdString(err.what()).contains(dataIO::json_kind(e)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzsupport::write_scratch("config_halvix.json", data, size);
    std::optional<QJsonValue> value;
    try {
        value = fileMg::load_json_file(path);
    } catch (const std::runtime_error& err) {
        FUZZ_CHECK(QString::fromStdString(err.what()).contains(path));
    }
    QJsonParseError perr{};
    const QJsonDocument doc = QJsonDocument::fromJson(fuzzsupport::bytes(data, size).toByteArray(), &perr);
    if (perr.error == QJsonParseError::NoError) {
        FUZZ_CHECK(value);
        FUZZ_CHECK(doc.isObject() ? *value == QJsonValue(doc.object()) : *value == QJsonValue(doc.array()));
    }
    if (value) {
        if (value->isObject()) {
            const QJsonObject o = value->toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                check_entry(it.value());
        } else if (value->isArray()) {
            for (const auto& item : value->toArray())
                check_entry(item);
        }
        check_entry(*value);
    }

    const auto rows = dataIO::readTXT_lineSpace(path);
    FUZZ_CHECK(rows);
    const QByteArrayView raw = fuzzsupport::bytes(data, size);
    const qsizetype lines = raw.count('\n') + ((size > 0 && raw.back() != '\n') ? 1 : 0);
    FUZZ_CHECK(rows->size() == lines);
    for (const QStringList& row : *rows)
        for (const QString& field : row)
            FUZZ_CHECK(!field.isEmpty());
    return 0;
}
