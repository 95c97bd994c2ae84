// The parameter-file reader on a file of any bytes. Properties: no crash; a
// readable file always gives its rows; one row per line, in file order; each
// field is a non-empty piece of its line without blanks, tabs or line breaks
// (so a row joined with single blanks is one line on the wire), and the
// fields of a row are found in their line in the same order.
#include "fuzz/fuzz_check.h"
#include "libs/zazarude/dataIO.h"

#include <QList>

using namespace zazarude;

namespace {

bool ascii_space(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The file's lines as bytes, without their line feed.
QList<QByteArrayView> lines_of(QByteArrayView raw) {
    QList<QByteArrayView> out;
    qsizetype from = 0;
    while (from < raw.size()) {
        qsizetype lf = raw.indexOf('\n', from);
        if (lf < 0)
            lf = raw.size();
        out << raw.sliced(from, lf - from);
        from = lf + 1;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzsupport::write_scratch("knobBoard.txt", data, size);
    const auto rows = dataIO::readTXT_lineSpace(path);
    FUZZ_CHECK(rows);
    const QList<QByteArrayView> lines = lines_of(fuzzsupport::bytes(data, size));
    FUZZ_CHECK(rows->size() == lines.size());
    for (qsizetype i = 0; i < rows->size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        qsizetype at = 0;
        for (const QString& field : rows->at(i)) {
            FUZZ_CHECK(!field.isEmpty());
            for (QChar c : field)
                FUZZ_CHECK(!ascii_space(c));
            at = line.indexOf(field, at);
            FUZZ_CHECK(at >= 0);
            at += field.size();
        }
    }
    return 0;
}
