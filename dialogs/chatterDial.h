#pragma once
// The log level dialog: each of its three buttons resets the module and then
// sends the command configured under its key ("sysLogError", "sysLogNormal",
// "sysLogDebug").
#include "dialogs/dialogFrame.h"

class QPushButton;

class ChatterDial : public DialogFrame {
    Q_OBJECT
public:
    // Throws when the form cannot be loaded or lacks one of the three buttons.
    explicit ChatterDial(QObject* parent = nullptr);

    // Modal for a dialog form (its result), else shown with 0 returned at once.
    int exec();

    QPushButton* btn_error = nullptr;
    QPushButton* btn_normal = nullptr;
    QPushButton* btn_debug = nullptr;

public slots:
    void on_set_log_level(const QString& cfg_key);
};
