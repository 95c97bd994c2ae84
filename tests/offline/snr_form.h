#pragma once
// The SNR analyzer's fields as the offline tests fill them: two chirps, two
// antennas, the whole 64-bin window, no chart opened in a viewer.
#include "analyzers/sieve_noiseGain.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace offlinetest {

inline void start_snr_job(Sieve_NoiseGain* s, const QString& folder) {
    s->lineE_snrPath->setText(folder);
    s->lineE_chirpNum->setText(QStringLiteral("2"));
    s->lineE_antNum->setText(QStringLiteral("2"));
    s->lineE_removeDC->setText(QStringLiteral("0"));
    s->lineE_guardCells->setText(QStringLiteral("0"));
    s->lineE_startIdx->setText(QStringLiteral("0"));
    s->lineE_endIdx->setText(QStringLiteral("64"));
    s->chk_showPlot->setChecked(false);
    s->btn_start->click();
}

} // namespace offlinetest
