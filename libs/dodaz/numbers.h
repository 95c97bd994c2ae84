#pragma once
// Strict readers of numbers typed into fields. A caller's own rule, where it
// has one, comes first; these are the defaults.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace dodaz::numbers {

// Trimmed "[+-]?[0-9]+" as a 64-bit integer; anything else, and overflow, is nothing.
std::optional<std::int64_t> parse_int(QStringView text);

// Trimmed decimal fraction: "[+-]?(d+[.d*]|.d+)([eE][+-]?d+)?", or inf,
// infinity and nan in any case with an optional sign. Hex, blanks inside,
// and empty text are nothing. Overflow gives +-inf as a float reader would.
std::optional<double> parse_real(QStringView text);

// Trimmed hexadecimal with or without "0x"/"0X"; unsigned 64-bit.
std::optional<std::uint64_t> parse_hex(QStringView text);

// Truncation toward zero; nothing for a non-finite value or one outside int64.
std::optional<std::int64_t> real_to_int(double v);

} // namespace dodaz::numbers
