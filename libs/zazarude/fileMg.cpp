/*
 * Holds the shared file helpers: loading a file that contains any one JSON value, making and
 * removing folders, and moving a file with an optional backup copy. It also picks backup names
 * that never overwrite different content and splits file names into fields. Failures are thrown as
 * std::runtime_error or std::out_of_range carrying the path and the system's reason. The only
 * shared state is the module logger, which backup_destination and rmdir use for warnings.
 */
#include "libs/zazarude/fileMg.h"

#include "libs/zazarude/app_logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
    // The parser's offset includes the added "[", and the file's offset includes a stripped BOM.
    // For example, an error at byte 5 after a BOM is reported by the parser as 6, which becomes 6
    // - 1 + 3 = 8.
    if (err.error != QJsonParseError::NoError) {
        // The offset counts from the file's start, without the "[" added above.
        throw std::runtime_error(
            QStringLiteral("invalid JSON in %1: %2 at offset %3")
                .arg(path, err.errorString(), QString::number(std::clamp(err.offset - 1, 0, int(data.size())) + bom))
                .toStdString());
    }
    // An empty or blank file parses as "[\n]" and gives zero values. A file holding "1, 2" gives
    // two values.
    const qsizetype values = doc.array().size();
    if (values != 1) {
        throw std::runtime_error(QStringLiteral("invalid JSON in %1: %2")
                                     .arg(path, values == 0 ? QStringLiteral("no value") : QStringLiteral("more than one value"))
                                     .toStdString());
    }
    return doc.array().at(0);
}

namespace {

zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("fileMg");

std::runtime_error failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

// Same size and the same bytes, read in bounded pieces.
bool same_content(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    // Sizes are compared before opening. Two missing files both report size 0, but they still give
    // false because open fails.
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kPiece = qint64(1) << 20;
    for (;;) {
        const QByteArray pa = fa.read(kPiece), pb = fb.read(kPiece);
        if (pa != pb)
            return false;
        // Both pieces are empty only at the end or on a read error. atEnd tells the two apart, so
        // a failed read never counts as a match.
        if (pa.isEmpty())
            return fa.atEnd() && fb.atEnd();
    }
}

} // namespace

bool is_plain_folder_name(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0)) && !QDir::isAbsolutePath(name);
}

QString generate_output_path(const QString& folder, const QString& name) {
    if (!is_plain_folder_name(name))
        throw failure(QStringLiteral("not a folder name: %1").arg(name));
    const QString path = QDir(folder).filePath(name);
    // mkpath also succeeds for a folder that already exists. isDir confirms the path really is a
    // folder afterwards.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw failure(QStringLiteral("cannot make the folder %1").arg(path));
    return path;
}

void move_file_force(const QString& src, const QString& dest, const QString& backup) {
    if (!QFileInfo(src).isFile())
        throw failure(QStringLiteral("cannot move %1: no such file").arg(src));
    if (!backup.isEmpty()) {
        // QFile::copy refuses to overwrite an existing file, so any old backup is removed first.
        QFile::remove(backup);
        QFile from(src);
        if (!from.copy(backup))
            throw failure(QStringLiteral("cannot copy %1 to %2: %3").arg(src, backup, from.errorString()));
    }
    // When src and dest are one file there is nothing to move. Going on could remove src after
    // copying it onto itself.
    if (QFileInfo(src).absoluteFilePath() == QFileInfo(dest).absoluteFilePath())
        return;
    // rename(2) replaces dest in one step on the same file system; across
    // file systems the copy goes to a temporary name first, so dest is never
    // left half written and src stays until the copy is whole.
    if (std::rename(QFile::encodeName(src).constData(), QFile::encodeName(dest).constData()) == 0)
        return;
    const int err = errno;
    // EXDEV means src and dest are on different file systems, so only a copy can move the file.
    if (err != EXDEV)
        throw failure(
            QStringLiteral("cannot move %1 to %2: %3").arg(src, dest, QString::fromLocal8Bit(std::strerror(err))));
    const QString tmp = dest + QStringLiteral(".part");
    // A leftover .part file from an earlier failed move would make the copy fail.
    QFile::remove(tmp);
    QFile from(src);
    if (!from.copy(tmp))
        throw failure(QStringLiteral("cannot move %1 to %2: %3").arg(src, dest, from.errorString()));
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(dest).constData()) != 0) {
        const int e2 = errno;
        QFile::remove(tmp);
        throw failure(
            QStringLiteral("cannot move %1 to %2: %3").arg(src, dest, QString::fromLocal8Bit(std::strerror(e2))));
    }
    // src is removed only once dest holds the whole copy. If this removal fails, no error is
    // reported.
    QFile::remove(src);
}

QString write_error_text(const QIODevice& device, int err) {
    return err != 0 ? QString::fromLocal8Bit(std::strerror(err)) : device.errorString();
}

QString last_extension(const QString& file_name) {
    const qsizetype dot = file_name.lastIndexOf(u'.');
    // "b.log" has its dot at 1 and gives ".log". ".log" has its dot at 0 and gives nothing, and a
    // name without a dot (-1) also gives nothing.
    return dot > 0 ? file_name.mid(dot) : QString();
}

QString backup_destination(const QString& src, const QString& folder) {
    const QFileInfo fi(src);
    const QDir dir(folder);
    const QString name = fi.fileName();
    const QString ext = last_extension(name);
    const QString stem = name.chopped(ext.size());
    for (int n = 0;; ++n) {
        const QString candidate = dir.filePath(n == 0 ? name : stem + u'-' + QString::number(n) + ext);
        const QFileInfo c(candidate);
        // A candidate is taken when it is missing or is a regular file with identical bytes. A
        // folder of that name is always skipped. If "a.log" holds other bytes, the next name tried
        // is "a-1.log".
        if (c.exists() && !(c.isFile() && same_content(src, candidate)))
            continue;
        if (n > 0)
            g_log.warning(QStringLiteral("[WARN] %1 already holds another %2, backed up as %3")
                              .arg(QDir::toNativeSeparators(folder), name, c.fileName()));
        return candidate;
    }
}

bool is_matching_fileName(const QString& name, const QString& prefix, const QString& suffix) {
    return name.startsWith(prefix) && name.endsWith(suffix);
}

void rmdir(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isDir())
        return;
    // Hidden and system entries count as content, so a folder holding only dot files stays.
    if (!QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        g_log.warning(
            QStringLiteral("[WARN] folder not removed, it is not empty: %1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (!QDir().rmdir(path))
        g_log.warning(QStringLiteral("[WARN] folder not removed: %1").arg(QDir::toNativeSeparators(path)));
}

QStringList extractFileNameInfo(const QString& name, const QList<int>& partNumber, const QString& sp) {
    // "rec_2_b" with positions {0, 2} gives ["rec", "b"]. "a__b" splits into three fields with an
    // empty middle one.
    const QStringList fields = name.split(sp, Qt::KeepEmptyParts);
    QStringList out;
    for (int p : partNumber) {
        // The first bad position throws, and nothing gathered so far is returned.
        if (p < 0 || p >= fields.size())
            throw std::out_of_range(
                QStringLiteral("name has %1 fields, position %2 asked").arg(fields.size()).arg(p).toStdString());
        out << fields[p];
    }
    return out;
}

} // namespace zazarude::fileMg
