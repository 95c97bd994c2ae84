/*
 * Locates and loads Designer forms. ui_dir picks the folder, resolve_form_path maps a form name
 * into it, and load_form opens the file and builds the widget, turning each failure into
 * std::runtime_error.
 */
#include "libs/dodaz/ui_tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUiLoader>
#include <stdexcept>

namespace dodaz::ui_tools {

QString ui_dir() {
    const QByteArray env = qgetenv("HALVIX_UI_DIR");
    // An empty variable counts as unset, so the folder beside the executable is used.
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ui");
}

QString resolve_form_path(const QString& name) {
    QString rel = name;
    // Only one leading "ui/" is stripped, so "ui/a.ui" and "a.ui" resolve to the same file; an
    // absolute path is returned as given.
    if (rel.startsWith(QStringLiteral("ui/")))
        rel = rel.mid(3);
    if (QFileInfo(rel).isAbsolute())
        return rel;
    return QDir(ui_dir()).filePath(rel);
}

QWidget* load_form(const QString& name, QWidget* parent) {
    const QString path = resolve_form_path(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Open UI failed: %1 (%2)").arg(file.errorString(), path).toStdString());
    QUiLoader loader;
    // The loaded widget gets parent as its parent; with nullptr it is a top-level widget the
    // caller must own.
    QWidget* w = loader.load(&file, parent);
    if (!w)
        throw std::runtime_error(QStringLiteral("Load %1 failed").arg(path).toStdString());
    return w;
}

} // namespace dodaz::ui_tools
