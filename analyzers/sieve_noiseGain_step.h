#pragma once
// The SNR analyzer's work on one FIFO recording, run in the job's thread: the
// mean SNR, peak and noise of chirp 1 on receive antennas 1 and 2 inside a
// window of FFT bins, with the angle and title taken from the file name.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// One receive antenna's means over the frames of a recording.
struct SnrAntenna {
    double avg_snr = 0.0;   // dB
    double avg_peak = 0.0;  // on the scale of the bin magnitudes
    double avg_noise = 0.0; // likewise
};

// The summary of one recording, one per recording with valid frames.
struct SnrSummary {
    QString filename; // the recording's name without its extension
    std::int64_t degree = 0;
    QString title; // name field 1
    SnrAntenna ant1;
    SnrAntenna ant2; // all 0.0 when there is no second antenna
};
Q_DECLARE_METATYPE(SnrSummary)

// The values a job reads once at its start and every step shares.
struct SnrJobValues {
    std::int64_t chirp_num = 1;
    std::int64_t ant_num = 1;
    std::int64_t remove_dc = 0;
    std::int64_t guard_cells = 0;
    bool is_dc_at_end = false;
};

// The mean of the values; 0.0 for none.
double get_avg(const std::vector<double>& values);

// The angle in a name's field 0: "m30" is -30, "30" is 30; a leading sign and
// blanks around the number are taken; anything else (also a number beyond
// 64 bits) is 0.
std::int64_t degree_from_field(const QString& field);

// One recording: nothing (after the warning "Invalid file: <name>") when the
// reader rejects it or finds no valid frame. Bins s_idx up to e_idx
// (excluded, cut to the bins there are) of each stored spectrum are
// evaluated. Failures of the reader, the frame parser or the SNR rule, and a
// name of fewer than three "_" fields, are let out: they end the whole job.
std::optional<SnrSummary> snr_calc_file(const QString& filepath, const QString& filename, std::int64_t s_idx,
                                        std::int64_t e_idx, const SnrJobValues& job);

// The step of one recording: returns a list holding its SnrSummary, or
// nothing for an invalid recording.
std::function<QVariant()> make_snr_calc_step(const QString& filepath, const QString& filename, std::int64_t s_idx,
                                             std::int64_t e_idx, const SnrJobValues& job);
