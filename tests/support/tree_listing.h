#pragma once
// A folder tree as names and content hashes, so a test can show that a job
// changed exactly the files it names and nothing else: list before, list
// after, and compare.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

// Relative path (with '/') -> "dir" for a folder, "link:<target>" for a
// symbolic link (never followed), or the SHA-256 of a file's bytes in hex.
using TreeListing = QMap<QString, QByteArray>;

// The hash a listing gives a file: SHA-256 of its bytes in hex, or
// "unreadable".
QByteArray content_hash(const QString& path);

// Every entry under root, hidden ones included; root itself is not listed.
// An unreadable file is listed as "unreadable", so it still shows up.
TreeListing list_tree(const QString& root);

struct TreeDiff {
    QStringList added;   // in after only
    QStringList removed; // in before only
    QStringList changed; // in both, different kind or content
    bool empty() const { return added.isEmpty() && removed.isEmpty() && changed.isEmpty(); }
    // "added: a, b; removed: c; changed: d" for a failure message.
    QString describe() const;
};

TreeDiff diff_trees(const TreeListing& before, const TreeListing& after);

// The entries of a listing whose relative path matches none of the
// wildcard patterns, each matched against the whole relative path
// ('*' stops at '/': "out/*" is every entry directly in out).
TreeListing without(const TreeListing& listing, const QStringList& patterns);

} // namespace testsupport
