#pragma once
// What a chart shows: named series in insertion order, and style keys.
//
// A series is a list of Y values (drawn against their positions) or a pair of
// X and Y lists. Setting a series name again replaces its values in place.
// The per-series style lists ("alpha", "style", "size") follow the series
// order. Style keys and their value forms:
//   "title", "xlabel"        text
//   "ylabel"                 text, or texts (one per subplot from the top)
//   "alpha"                  numbers 0..1, one per series
//   "style"                  texts, one per series: "o", ".", "-", "-o"
//   "size"                   numbers, one per series: marker area in points^2
//   "series_per_subplot"     numbers: how many consecutive series each subplot takes
//   "xtick"                  [step, min, max]; [0, 0, 0] is automatic
//   "ytick"                  [step, min, max], or one such triple per subplot
//   "ytick_minor"            number: minor tick step of the Y axis
//   "ratio"                  "keep" (same scale on both axes) or "nonkeep"
//   "x-invert"               the text "True" or true: X runs from max to min
// A key that is not a style key names a series.
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <variant>
#include <vector>

namespace zazarude::chart {

struct Series {
    QString name;
    std::vector<double> x; // empty with has_x false: positions 0, 1, 2, ...
    std::vector<double> y;
    bool has_x = false;
};

class Description {
public:
    using Numbers = std::vector<double>;
    using Triples = std::vector<Numbers>;
    using Value = std::variant<QString, double, bool, Numbers, QStringList, Triples>;

    static bool is_style_key(const QString& key);

    // Throws std::invalid_argument when `name` is a style key.
    void set_series(const QString& name, Numbers y);
    void set_series(const QString& name, Numbers x, Numbers y);
    const std::vector<Series>& series() const { return series_; }
    bool has_series(const QString& name) const;

    // Style keys. Throws std::invalid_argument for a key that is no style key.
    void set(const QString& key, Value value);
    void set(const QString& key, const char* text) { set(key, Value(QString::fromUtf8(text))); }
    void set(const QString& key, std::initializer_list<double> numbers) { set(key, Value(Numbers(numbers))); }
    void set(const QString& key, std::initializer_list<Numbers> triples) { set(key, Value(Triples(triples))); }
    void set(const QString& key, std::initializer_list<const char*> texts);
    bool has(const QString& key) const;
    void remove(const QString& key);

    // Typed readers; nothing when the key is absent or of another form
    // (a number list is also read as one triple, a text as one text list).
    std::optional<QString> text(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    std::optional<Numbers> numbers(const QString& key) const;
    std::optional<QStringList> texts(const QString& key) const;
    std::optional<Triples> triples(const QString& key) const;
    // "x-invert" given as true or the text "True".
    bool flag(const QString& key) const;

private:
    const Value* find(const QString& key) const;

    std::vector<Series> series_;
    std::vector<std::pair<QString, Value>> style_;
};

} // namespace zazarude::chart
