/*
 * Builds the CW mode press. The constructor requires only the start button; the power box and the
 * two fields are looked up optionally and may be null. A press sends the configured "toneBurst"
 * command with a value that field_value assembles from whatever fields exist, with the line
 * written before the reset.
 */
#include "dialogs/toneBurst.h"

#include "libs/dodaz/guarded.h"
#include "libs/zazarude/app_logging.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using dodaz::ui_tools::find_child_safe;

namespace {
zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("toneBurst");
}

ToneBurst::ToneBurst(QObject* parent) : DialogFrame(QStringLiteral("toneBurst"), g_log, parent) {
    btn_start = required<QPushButton>("btn_start");
    // These three lookups use find_child_safe without require_found, so a form lacking them still
    // constructs and field_value falls back.
    combo_txPower = find_child_safe<QComboBox>(ui, QStringLiteral("combo_txPower"));
    lineE_freq = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_freq"));
    lineE_sec = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_sec"));
    connect(btn_start, &QPushButton::clicked, this, &ToneBurst::on_btn_start);
}

int ToneBurst::tx_power_map(int index) {
    switch (index) {
    // Only index 1 changes the power, to -10; every other index gives 0.
    case 1:
        return -10;
    default: // index 0, and -1 for a box without a current item
        return 0;
    }
}

QString ToneBurst::field_value() const {
    // A missing power box counts as index 0, so power 0.
    const int power = tx_power_map(combo_txPower ? combo_txPower->currentIndex() : 0);
    // An empty or non-numeric field, or a missing one, gives the default: freq "61000", power
    // index 1 and an empty seconds field make "61000 -10 5".
    const std::int64_t freq = _to_int(lineE_freq ? lineE_freq->text() : QString(), DEFAULT_FREQ);
    const std::int64_t sec = _to_int(lineE_sec ? lineE_sec->text() : QString(), DEFAULT_SEC);
    return QStringLiteral("%1 %2 %3").arg(freq).arg(power).arg(sec);
}

void ToneBurst::on_btn_start() {
    dodaz::guarded("toneBurst start", [&] {
        // The entry's own value is not sent: the fields make the value.
        run_configured({.key = QStringLiteral("toneBurst"),
                        .order = Press::Order::LineThenReset,
                        .value = [this](const QString&) { return field_value(); }});
    });
}
