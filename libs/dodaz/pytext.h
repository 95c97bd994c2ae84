#pragma once
// Texts in the forms the tool's messages use: float repr, quoted strings,
// lists, True/False, an error as Kind('message'), and locale-independent
// fixed decimals as printf's %.Nf writes them.
#include <QString>
#include <QStringList>

namespace dodaz::pytext {

// Shortest text that reads back to the same double: fixed notation with at
// least one digit after the point for 1e-4 <= |v| < 1e16 ("0.2", "1.0"),
// else exponent form with sign and two or more digits ("1e-05", "2.5e+16");
// "inf", "-inf", "nan".
QString float_repr(double v);
// Whole numbers in plain decimal, anything else as float_repr.
QString number_text(double v);
// 'text' with the quoting and escapes of a Python string repr.
QString str_repr(const QString& s);
// ['a', 'b']
QString list_repr(const QStringList& items);
// [1, 2]
QString int_list_repr(const QList<qint64>& items);
QString bool_text(bool v);
// Kind('message')
QString error_repr(const QString& kind, const QString& message);
// printf("%.<decimals>f") in the C locale; -0.0 prints as printf does ("-0.0").
QString fixed(double v, int decimals);

} // namespace dodaz::pytext
