#pragma once
// The rename analyzer: gives recordings new names that begin with the angle
// at which each was taken, the angles taken one after another from the angle
// list `comb_rnDegree`. It has no window of its own; it works on the analyzer
// hub's form `ui` and is run by the hub's Rename button.
#include <QObject>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

class Sieve_Rename : public QObject {
    Q_OBJECT
public:
    // Finds the widgets on ui and wires them. Throws a clear error when one
    // of the form's rename widgets is missing.
    explicit Sieve_Rename(QWidget* ui, QObject* parent = nullptr);

    // One whole batch, in the GUI thread, before it returns. Called by the
    // hub; lets a failure outside the per-file move out to its caller.
    void do_rnRename();
    // Whether a batch runs now (it lets events run after each move and
    // waits on its boxes, so requests can arrive meanwhile).
    bool busy() const { return _busy; }

    // The new base-and-extension name of one recording (no folder).
    struct NameParts {
        QString angle; // the list item, unchanged
        QString subtitle_or_date;
        QString time;
        QString old_file_name; // name with extension
        bool add_detout = false;
    };
    static QString new_file_name(const NameParts& p);

    QWidget* ui = nullptr;
    QString _last_dir_rn;

    QLineEdit* lineE_rnPath = nullptr;
    QLineEdit* lineE_rnTargetFolder = nullptr;
    QLineEdit* lineE_rnSubTitle = nullptr;
    QLineEdit* lineE_rnStartDeg = nullptr;
    QLineEdit* lineE_rnEndDeg = nullptr;
    QLineEdit* lineE_rnInvDeg = nullptr;
    QLineEdit* lineE_rnPreview = nullptr;
    QLineEdit* lineE_rnPreviewFix = nullptr;
    QComboBox* comb_rnDegree = nullptr;
    QPushButton* btn_rnLoadCfg = nullptr;
    QToolButton* btn_rnPath = nullptr;
    QPushButton* btn_rnAutoGen = nullptr;
    QCheckBox* chk_rnAddDetout = nullptr;
    QCheckBox* chk_rnSubTitle = nullptr;
    QCheckBox* chk_rnToDepApp = nullptr;
    QCheckBox* chk_rnReverseDeg = nullptr;

    // Auto Gen refuses a range of more plain angles than this.
    static constexpr long long MAX_AUTO_DEGREES = 10000;

public slots:
    void _on_chk_rnSubTitle_changed(int state);
    void on_rnLoadCfg();
    void on_rnAutoGen();
    void update_rnPreview();

private:
    void _find_widgets();
    void _setup_connections();
    void _pick_data_folder();
    // Fills the angle list (signals blocked meanwhile); logs with log_prefix.
    void _fill_degrees(const QStringList& items, bool info, const QString& log_prefix);
    // Name checks made before anything is collected; false after their box.
    bool _names_are_safe(const QString& target, const QStringList& items, bool use_subtitle, const QString& subtitle);
    void _rename_batch();

    bool _busy = false;
};
