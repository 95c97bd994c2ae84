#pragma once
// A plain reading of a written table for the tests: header and cells as
// texts, split at commas (the location tables hold no quoted cells), so the
// checks do not go through the reader they also test.
#include <QFile>
#include <QStringList>
#include <stdexcept>

namespace loctest {

struct CsvText {
    QStringList header;
    QList<QStringList> rows;
    bool lf_only = true;

    int col(const QString& name) const {
        const int c = int(header.indexOf(name));
        if (c < 0)
            throw std::runtime_error("no column " + name.toStdString());
        return c;
    }
    QString cell(int row, const QString& name) const { return rows.at(row).at(col(name)); }
    // The cell read as a number; empty cells give NaN.
    double num(int row, const QString& name) const {
        const QString t = cell(row, name);
        return t.isEmpty() ? qQNaN() : t.toDouble();
    }
};

inline CsvText read_csv_text(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QByteArray all = f.readAll();
    CsvText out;
    out.lf_only = !all.contains('\r');
    QList<QByteArray> lines = all.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList cells = QString::fromUtf8(lines[i]).split(QLatin1Char(','));
        if (i == 0)
            out.header = cells;
        else
            out.rows << cells;
    }
    return out;
}

} // namespace loctest
