#pragma once
// The window that charts the observations of monitoring points: a chart
// whose axes follow the chart kind's layout, line and bar series in the
// chart colours, and the temperature or rainfall overlay on the right
// axis. A thin Qt layer over the layouts and tick rules of ChartLayout.h
// and ChartAxes.h.
#include "ChartLayout.h"
#include "ChartPlans.h"

#include <QWidget>

#include <string>
#include <vector>

class QAbstractAxis;
class QChart;
class QChartView;

namespace orvista {

class MonitorChartWindow : public QWidget {
    Q_OBJECT
public:
    explicit MonitorChartWindow(const std::wstring& monitorDb, QWidget* parent = nullptr);

    QChart* chart() const { return m_chart; }
    QChartView* chartView() const { return m_view; }
    int mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    int chartKind() const { return m_chartKind; }
    void setChartKind(int kind) { m_chartKind = kind; }
    const std::vector<int32_t>& colours() const { return m_colours; }

    // The chart's axis on a side (Qt::AlignBottom, AlignLeft, AlignRight,
    // AlignTop); null when none is attached there.
    QAbstractAxis* axis(Qt::Alignment side) const;
    // Titles the chart and attaches the axes of the chart kind in the
    // current mode; min .. max is the range of the kind's fixed axis (OLE
    // dates for the date axis).
    void setupAxes(const QString& title, const QString& xTitle, const QString& leftTitle,
                   const QString& rightTitle, const QString& topTitle, double min, double max);
    // A line of count points on the bottom (or top) and left (or right)
    // axes, 2 pixels wide. Date axes take OLE dates as x.
    void addLineSeries(const QString& name, const std::vector<double>& xs,
                       const std::vector<double>& ys, int32_t colour, bool secondaryHorizontal,
                       bool secondaryVertical);
    // Bars at dates on the bottom axis and the left (or right) axis.
    void addBarSeries(const QString& name, const std::vector<double>& xs,
                      const std::vector<double>& ys, int32_t colour, bool secondaryVertical);
    // The temperature or rainfall line or bars on the right axis (rainfall
    // wins when both are asked); both off takes the overlay away.
    void showEnvironmentSeries(bool temperature, bool rainfall);
    bool showsTemperature() const { return m_showTemperature; }
    bool showsRainfall() const { return m_showRainfall; }
    // Charts the selected points (or a type's ID) by the mode, in the
    // chart kind of the first one's type; a type without a chart kind
    // leaves the chart as it was. valueTitle names the charted field.
    void showPointCharts(const std::vector<std::wstring>& ids,
                         const std::wstring& valueTitle = std::wstring());
    // Sets the plan's axes and adds its series.
    void drawPlan(const ChartPlan& plan);
    // Removes every series and the chart's title.
    void clearCharts();

protected:
    void resizeEvent(QResizeEvent* event) override;

    // Sets the ticks of every axis by the charts' tick rules for its range
    // and its length in the plot: the value axes' automatic steps and the
    // date axis's ticks on whole units (done whenever a range or the plot
    // changes).
    void refreshTicks();

private:
    void attach(QAbstractAxis* axis, Qt::Alignment side);
    void removeOverlay();

    std::wstring m_db;
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    std::vector<int32_t> m_colours;
    int m_mode = kChartOnePoint;
    int m_chartKind = 1;
    bool m_showTemperature = false, m_showRainfall = false;
    bool m_refreshingTicks = false;
};

} // namespace orvista
