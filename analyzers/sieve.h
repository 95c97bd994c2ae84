#pragma once
// The data analyzer hub: one window whose form carries the location-log,
// SNR and rename analyzers. It owns only the Rename button and the box that
// asks for log-to-CSV first, and coordinates that one action across two
// analyzers: with the box ticked, a Rename press runs the log-to-CSV job and
// renames once that job has ended well.
#include <QObject>
#include <QString>

class QCheckBox;
class QPushButton;
class QWidget;
class Sieve_NoiseGain;
class Sieve_Rename;
class Sieve_TrackSheet;

class Sieve : public QObject {
    Q_OBJECT
public:
    // Loads "ui/sieve.ui" and builds the three analyzers on it. Throws
    // "Open UI failed: ..." / "Load ... failed" for a form that cannot be
    // read, and a clear error for a missing Rename button.
    explicit Sieve(QObject* parent = nullptr);
    ~Sieve() override;

    QWidget* ui = nullptr;
    QPushButton* btn_rnRename = nullptr;
    QCheckBox* chk_logToCSV_beforeRename = nullptr;
    Sieve_Rename* rn_manager = nullptr;
    Sieve_TrackSheet* loc_manager = nullptr;
    Sieve_NoiseGain* snr_manager = nullptr;
    // A rename waits for the end of the log-to-CSV job it started.
    bool _pending_rename = false;

public slots:
    void on_btn_rnRename();
    void _on_loc_task_finished_logic(QObject* btn_obj, const QString& msg);
};
