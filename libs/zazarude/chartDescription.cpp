/*
 * Holds a chart's data series and its style settings. Series are kept in order of first setting
 * and looked up by name. Style entries are key and value pairs limited to a fixed key list, and
 * those keys may not be used as series names. The typed getters read a style value, accept some
 * looser forms of it, and give nothing when the key is absent or its type does not match.
 */
#include "libs/zazarude/chartDescription.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace zazarude::chart {
namespace {

// The only keys set() accepts and the names set_series() refuses.
constexpr std::array kStyleKeys{"title", "xlabel", "ylabel",      "alpha", "style",   "size", "series_per_subplot",
                                "xtick", "ytick",  "ytick_minor", "ratio", "x-invert"};

} // namespace

bool Description::is_style_key(const QString& key) {
    return std::any_of(kStyleKeys.begin(), kStyleKeys.end(), [&](const char* k) { return key == QLatin1String(k); });
}

void Description::set_series(const QString& name, Numbers y) {
    // Goes through the x/y overload so name checking and insert-or-replace live in one place, then
    // clears has_x, which that overload always sets; the find always hits because the call just
    // made or updated the entry.
    set_series(name, {}, std::move(y));
    auto it = std::find_if(series_.begin(), series_.end(), [&](const Series& s) { return s.name == name; });
    it->has_x = false;
}

void Description::set_series(const QString& name, Numbers x, Numbers y) {
    if (is_style_key(name))
        throw std::invalid_argument("\"" + name.toStdString() + "\" is a style key, not a series name");
    // Setting an existing name replaces its x and y in place and keeps its position; a new name is
    // appended.
    auto it = std::find_if(series_.begin(), series_.end(), [&](const Series& s) { return s.name == name; });
    if (it == series_.end()) {
        series_.push_back(Series{name, {}, {}, false});
        it = series_.end() - 1;
    }
    it->x = std::move(x);
    it->y = std::move(y);
    it->has_x = true;
}

bool Description::has_series(const QString& name) const {
    return std::any_of(series_.begin(), series_.end(), [&](const Series& s) { return s.name == name; });
}

void Description::set(const QString& key, Value value) {
    if (!is_style_key(key))
        throw std::invalid_argument("\"" + key.toStdString() + "\" is no style key of a chart");
    // An existing key is overwritten in place, so no key appears twice and the order of first
    // setting is kept.
    for (auto& [k, v] : style_)
        if (k == key) {
            v = std::move(value);
            return;
        }
    style_.emplace_back(key, std::move(value));
}

// Lets a caller pass C strings read as UTF-8, e.g. set("ylabel", {"a", "b"}).
void Description::set(const QString& key, std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts)
        list << QString::fromUtf8(t);
    set(key, Value(std::move(list)));
}

const Description::Value* Description::find(const QString& key) const {
    for (const auto& [k, v] : style_)
        if (k == key)
            return &v;
    return nullptr;
}

bool Description::has(const QString& key) const {
    return find(key) != nullptr;
}

void Description::remove(const QString& key) {
    // Removing a key that was never set does nothing.
    style_.erase(std::remove_if(style_.begin(), style_.end(), [&](const auto& kv) { return kv.first == key; }),
                 style_.end());
}

std::optional<QString> Description::text(const QString& key) const {
    const Value* v = find(key);
    if (v && std::holds_alternative<QString>(*v))
        return std::get<QString>(*v);
    return std::nullopt;
}

std::optional<double> Description::number(const QString& key) const {
    const Value* v = find(key);
    if (v && std::holds_alternative<double>(*v))
        return std::get<double>(*v);
    return std::nullopt;
}

std::optional<Description::Numbers> Description::numbers(const QString& key) const {
    const Value* v = find(key);
    if (v && std::holds_alternative<Numbers>(*v))
        return std::get<Numbers>(*v);
    // A single number reads as a one-element list, e.g. 3.0 gives {3.0}.
    if (v && std::holds_alternative<double>(*v))
        return Numbers{std::get<double>(*v)};
    return std::nullopt;
}

std::optional<QStringList> Description::texts(const QString& key) const {
    const Value* v = find(key);
    if (v && std::holds_alternative<QStringList>(*v))
        return std::get<QStringList>(*v);
    // A single text reads as a one-element list.
    if (v && std::holds_alternative<QString>(*v))
        return QStringList{std::get<QString>(*v)};
    return std::nullopt;
}

std::optional<Description::Triples> Description::triples(const QString& key) const {
    const Value* v = find(key);
    if (v && std::holds_alternative<Triples>(*v))
        return std::get<Triples>(*v);
    // A plain number list is wrapped as the only entry of the result, e.g. {1, 0, 10}.
    if (v && std::holds_alternative<Numbers>(*v))
        return Triples{std::get<Numbers>(*v)};
    return std::nullopt;
}

bool Description::flag(const QString& key) const {
    const Value* v = find(key);
    if (!v)
        return false;
    if (std::holds_alternative<bool>(*v))
        return std::get<bool>(*v);
    if (std::holds_alternative<QString>(*v))
        return std::get<QString>(*v).trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    return false;
}

} // namespace zazarude::chart
