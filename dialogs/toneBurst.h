#pragma once
// The CW mode dialog: resets the module and then sends the command configured
// under "toneBurst" with a value built from the dialog's frequency, power and
// duration fields ("<freq> <power> <seconds>").
#include "dialogs/dialogFrame.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class ToneBurst : public DialogFrame {
    Q_OBJECT
public:
    static constexpr std::int64_t DEFAULT_FREQ = 60500;
    static constexpr std::int64_t DEFAULT_SEC = 5;

    // Throws when the form cannot be loaded or has no btn_start; the fields
    // and the power box are optional.
    explicit ToneBurst(QObject* parent = nullptr);

    // The value a press sends, from the fields as they are now.
    QString field_value() const;
    // The power setting of a power-box index; unknown indexes give 0.
    static int tx_power_map(int index);

    QPushButton* btn_start = nullptr;
    QComboBox* combo_txPower = nullptr;
    QLineEdit* lineE_freq = nullptr;
    QLineEdit* lineE_sec = nullptr;

public slots:
    void on_btn_start();
};
