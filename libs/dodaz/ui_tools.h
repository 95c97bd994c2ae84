#pragma once
// Forms drawn in Qt Designer, loaded at run time from the "ui" folder beside
// the executable (HALVIX_UI_DIR overrides it), and widget lookup by name.
#include <QObject>
#include <QString>
#include <QWidget>
#include <stdexcept>

namespace dodaz::ui_tools {

// The folder the forms are read from.
QString ui_dir();
// A form name such as "ui/planeFix.ui" (or "planeFix.ui") resolved in ui_dir().
QString resolve_form_path(const QString& name);

// Loads the form. Throws std::runtime_error with
//   "Open UI failed: <file error> (<path>)"  when the file cannot be opened,
//   "Load <path> failed"                     when the loader yields nothing.
QWidget* load_form(const QString& name, QWidget* parent = nullptr);

// The child of root with that class and object name, or nullptr. Never throws.
template <class T>
T* find_child_safe(const QObject* root, const QString& name) {
    if (!root)
        return nullptr;
    return root->findChild<T*>(name);
}

// w itself; for a missing widget an error "<owner>: widget not found in form:
// <name>" ("widget not found in form: <name>" without an owner).
template <class T>
T* require_found(T* w, const QString& name, const QString& owner = {}) {
    if (!w)
        throw std::runtime_error(
            ((owner.isEmpty() ? QString() : owner + QStringLiteral(": ")) + QStringLiteral("widget not found in form: ") + name)
                .toStdString());
    return w;
}

// Like find_child_safe, but a missing widget is a clear error naming it.
template <class T>
T* require_child(const QObject* root, const QString& name) {
    return require_found(find_child_safe<T>(root, name), name);
}

} // namespace dodaz::ui_tools
