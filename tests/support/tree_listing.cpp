/*
 * Lists a folder tree as a map from relative path to entry kind or content hash, and compares two
 * such listings. list_tree walks every entry below root, and entry_of classifies each one.
 * diff_trees sorts the keys into added, removed and changed. without drops entries whose paths
 * match wildcard patterns, so expected changes can be ignored before comparing. TreeListing is a
 * QMap, so every diff list comes out in sorted path order.
 */
#include "tests/support/tree_listing.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace testsupport {

namespace {

QByteArray entry_of(const QFileInfo& fi) {
    // The link test must come before isDir, which follows links. Otherwise a link to a folder
    // would be recorded as "dir".
    if (fi.isSymLink())
        return "link:" + fi.symLinkTarget().toUtf8();
    if (fi.isDir())
        return "dir";
    return content_hash(fi.filePath());
}

} // namespace

QByteArray content_hash(const QString& path) {
    QFile f(path);
    // Open failures and read failures both give "unreadable". Such a file is still listed, and a
    // change in whether it can be read shows up as changed.
    if (!f.open(QIODevice::ReadOnly))
        return "unreadable";
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return "unreadable";
    return h.result().toHex();
}

TreeListing list_tree(const QString& root) {
    TreeListing out;
    const QDir base(root);
    // Hidden and System bring in dotfiles and other special entries. Without FollowSymlinks, the
    // walk does not descend into linked folders.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        // Keys are relative to root with '/' separators, such as "out/a.bin".
        out.insert(base.relativeFilePath(fi.filePath()), entry_of(fi));
    }
    return out;
}

QString TreeDiff::describe() const {
    QStringList parts;
    if (!added.isEmpty())
        parts << QStringLiteral("added: ") + added.join(QStringLiteral(", "));
    if (!removed.isEmpty())
        parts << QStringLiteral("removed: ") + removed.join(QStringLiteral(", "));
    if (!changed.isEmpty())
        parts << QStringLiteral("changed: ") + changed.join(QStringLiteral(", "));
    // Only non-empty parts appear: one added and one changed path give "added: x; changed: y".
    return parts.isEmpty() ? QStringLiteral("no change") : parts.join(QStringLiteral("; "));
}

TreeDiff diff_trees(const TreeListing& before, const TreeListing& after) {
    TreeDiff d;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const auto found = after.constFind(it.key());
        // A path with the same value in both listings goes into no list.
        if (found == after.cend())
            d.removed << it.key();
        else if (found.value() != it.value())
            d.changed << it.key();
    }
    // A second pass over after finds the paths that before lacks.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            d.added << it.key();
    return d;
}

TreeListing without(const TreeListing& listing, const QStringList& patterns) {
    QList<QRegularExpression> res;
    for (const QString& p : patterns)
        res << QRegularExpression(QRegularExpression::wildcardToRegularExpression(p));
    TreeListing out;
    for (auto it = listing.cbegin(); it != listing.cend(); ++it) {
        const bool drop = std::any_of(res.cbegin(), res.cend(),
                                      [&](const QRegularExpression& re) { return re.match(it.key()).hasMatch(); });
        if (!drop)
            out.insert(it.key(), it.value());
    }
    return out;
}

} // namespace testsupport
