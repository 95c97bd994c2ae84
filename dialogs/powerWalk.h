#pragma once
// The bring-up dialog: each of its three buttons runs one of the module's
// check points 1, 2 and 5 (the command configured under "bringUpCP1",
// "bringUpCP2", "bringUpCP5"), then tells the operator to reset the system
// with its hardware key. A failed press shows why in a "Config Error" box.
#include "dialogs/dialogFrame.h"

class QPushButton;

class PowerWalker : public DialogFrame {
    Q_OBJECT
public:
    // Throws when the form cannot be loaded or lacks one of the three buttons.
    explicit PowerWalker(QObject* parent = nullptr);

    // Modal for a dialog form (its result), else shown with 0 returned at once.
    int exec();

    QPushButton* btn_checkPoint1 = nullptr;
    QPushButton* btn_checkPoint2 = nullptr;
    QPushButton* btn_checkPoint5 = nullptr;

public slots:
    void on_checkPoint(const QString& cfg_key);
};
