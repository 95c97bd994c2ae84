#pragma once
// The RX-only dialog: one button that resets the module and then sends the
// command configured under "listenPass", unchanged.
#include "dialogs/dialogFrame.h"

class QPushButton;

class ListenPass : public DialogFrame {
    Q_OBJECT
public:
    // Throws when the form cannot be loaded or has no btn_start.
    explicit ListenPass(QObject* parent = nullptr);

    QPushButton* btn_start = nullptr;

public slots:
    void on_btn_start();
};
