#pragma once
// The live 2-D position view: up to three clusters and three raw detections
// of the module's results in the x-z plane, each with a short trail. Every
// result is drawn at once inside the main window's line routing; there is no
// refresh timer.
#include "libs/zazarude/parseTools.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QEvent;
class QPushButton;
class QSpinBox;
class QTimer;
class QWidget;
class QChart;
class QScatterSeries;
class QValueAxis;

// Start ranges of the axes: x spans -MAX_X_AXIS..MAX_X_AXIS, z spans 0..MAX_Z_AXIS.
inline constexpr int MAX_X_AXIS = 1000;
inline constexpr int MAX_Z_AXIS = 2000;

class PlaneFix : public QObject {
    Q_OBJECT
public:
    // Loads "ui/planeFix.ui"; throws when the form cannot be opened or loaded,
    // or lacks plot_host, btn_xzRangeReset or spin_histo.
    explicit PlaneFix(QObject* parent = nullptr);
    ~PlaneFix() override;

    QWidget* ui = nullptr;

    // Null where the form lacks them; the actions that need one fail clearly.
    QPushButton* btn_xzRangeReset = nullptr;
    QSpinBox* spin_clstNumber = nullptr;
    QSpinBox* spin_rawNumber = nullptr;
    QSpinBox* spin_histo = nullptr;
    QCheckBox* chk_closeReset = nullptr;
    QCheckBox* chk_asmt = nullptr;

    QChart* chart = nullptr; // owned by its view inside plot_host
    QScatterSeries* series_clst1 = nullptr;
    QScatterSeries* series_clst2 = nullptr;
    QScatterSeries* series_clst3 = nullptr;
    std::array<QScatterSeries*, 3> clst_series{};
    QScatterSeries* series_raw1 = nullptr;
    QScatterSeries* series_raw2 = nullptr;
    QScatterSeries* series_raw3 = nullptr;
    std::array<QScatterSeries*, 3> raw_series{};
    QValueAxis* axX = nullptr;
    QValueAxis* axY = nullptr;

    // Current axis extents; they only grow until the reset button.
    std::int64_t _x_max = MAX_X_AXIS;
    std::int64_t _z_max = MAX_Z_AXIS;
    // The trail setting: a drawn series keeps _max_points - 1 points.
    int _max_points = 0;

    // Show, raise and activate the form.
    void show();

    bool eventFilter(QObject* obj, QEvent* ev) override;

    QScatterSeries* _make_scatter(const QString& name, double size, const QColor& fill, const QColor& stroke,
                                  double stroke_w);

    // Widens the axes to whole thousands when a point lies beyond them.
    // Throws for a non-finite or out-of-range value.
    void _maybe_expand_axis(double ax_abs, double z);
    // step when value <= 0, else the smallest multiple of step >= value.
    static std::int64_t _ceil_to_step(double value, std::int64_t step = 1000);

public slots:
    // Draws one result. Lets its errors out to the caller (the main window's
    // line routing): what was drawn before the error stays drawn.
    void handle_det2Dresult(const zazarude::parseTools::DetectionResult& result);
    void on_xzRangeReset_clicked();

signals:
    void sig_send_reset();

private:
    QTimer* _repaint_pace = nullptr;
    enum class Pass { Clusters, Raw };
    void draw_pass(Pass pass, const zazarude::parseTools::DetectionResult& result);
    void collect_points(const std::vector<zazarude::parseTools::Entry>& data, int n, int n_src, const char* what,
                        bool clusters, std::array<std::optional<QPointF>, 3>& fresh);
};
