#pragma once
// The parameter set dialog. Init puts the module into parameter mode (reset,
// then the command configured under "knobBoard"); Set sends every parameter
// row of "./knobBoard.txt", one every 250 ms; Save, Clear and Exit send their
// words. The buttons follow the operator's presses:
//   Idle            Init enabled; Set, Save, Clear disabled
//   Init sent       all enabled
//   Rows scheduled  Init disabled; Set, Save, Clear enabled
// Exit is always enabled. Nothing cancels a send once scheduled.
#include "dialogs/dialogFrame.h"

#include <QStringList>
#include <optional>

class QPushButton;

class KnobBoard : public DialogFrame {
    Q_OBJECT
public:
    // The module takes a row typed at 5 ms a character in this time when it
    // is at most 50 characters long.
    static constexpr int ROW_INTERVAL_MS = 250;

    // Throws when the form cannot be loaded or lacks one of the five buttons.
    explicit KnobBoard(QObject* parent = nullptr);

    // The text sent for a row of the file, or nothing when the row is skipped
    // (with its log line).
    std::optional<QString> row_text(const QStringList& row) const;

    QPushButton* btn_init = nullptr;
    QPushButton* btn_set = nullptr;
    QPushButton* btn_save = nullptr;
    QPushButton* btn_clear = nullptr;
    QPushButton* btn_exit = nullptr;

public slots:
    void on_btn_init();
    void on_btn_set();
    void on_btn_save();
    void on_btn_clear();
    void on_btn_exit();

private:
    // Emits the word from the event loop, after the buttons show Idle.
    void send_word(const QString& word);
    void set_rows_enabled(bool on);
};
