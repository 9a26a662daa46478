/*
 * Draws monitoring series in a Qt chart with at most one axis on each side. showPointCharts picks
 * a plan from the first point's chart style and the window's mode; drawPlan then makes the axes,
 * adds the series and fits the automatic value axis to them. A series is attached to the axes
 * standing on its sides at that moment, so the axes must come first. Dates are OLE days in the
 * data but milliseconds on the chart, and ticks are worked out again when the plot area or a value
 * range changes. The environment overlay uses the right axis and is found again by its series
 * name.
 */
#include "MonitorChartWindow.h"

#include "ChartAxes.h"
#include "MonitorQueries.h"

#include <ColorScheme.h>

#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <QDateTime>
#include <QPen>
#include <QResizeEvent>

#include <algorithm>

namespace orvista {

namespace {

// These names are also the key by which removeOverlay finds its series, so the names
// showEnvironmentSeries gives to temperature and rainfall must stay the same as here.
const char* const kOverlayNames[] = {"变化速率", "气温", "降雨量"};
// The bytes run blue, green, red: 0xCA16C4 is red 0xC4, green 0x16 and blue 0xCA.
constexpr int32_t kTemperatureColour = 0xCA16C4;
constexpr int32_t kRainfallColour = 0x00FF00;

// A COLORREF (0x00BBGGRR) as a Qt colour.
QColor colourOf(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The property that marks the date axis: a category axis over UTC
// milliseconds whose categories are the ticks of the date rule, so that
// ticks fall on whole days, months or years.
const char kDateAxis[] = "orvDateAxis";

// Date and label axes are both QCategoryAxis, so the class cannot tell them apart; the property
// set in makeAxis does. A null axis counts as no date axis.
bool isDateAxis(const QAbstractAxis* axis) { return axis && axis->property(kDateAxis).toBool(); }

// Returns null for a side without an axis, which attach takes as leaving that side empty. The
// caller owns the new axis until it is added to the chart.
QAbstractAxis* makeAxis(const ChartAxisSpec& spec, const QString& title, double min, double max)
{
    QAbstractAxis* axis = nullptr;
    switch (spec.kind) {
    case ChartAxisSpec::Date: {
        auto* dates = new QCategoryAxis;
        // By default a category's label stands in the middle of its span; here each category marks
        // a tick, so the label has to stand at the value itself.
        dates->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        dates->setProperty(kDateAxis, true);
        axis = dates;
        break;
    }
    case ChartAxisSpec::Label: {
        auto* labels = new QCategoryAxis;
        labels->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        axis = labels;
        break;
    }
    case ChartAxisSpec::Value: {
        auto* values = new QValueAxis;
        values->setReverse(spec.inverted);
        axis = values;
        break;
    }
    case ChartAxisSpec::None:
        return nullptr;
    }
    axis->setVisible(spec.visible);
    axis->setGridLineVisible(spec.grid);
    if (spec.titled)
        axis->setTitleText(title);
    // A range with min above max is ignored, and the axis keeps the range it was created with.
    if (spec.fixedRange && spec.visible && min <= max) {
        if (spec.kind == ChartAxisSpec::Date) {
            // A single date is widened by a day each way: no empty span.
            const double lo = max > min ? min : min - 1, hi = max > min ? max : max + 1;
            // With min and max both 43970 the axis runs from 43969 to 43971.
            axis->setRange(OleDateToMsecs(lo), OleDateToMsecs(hi));
        } else {
            // Equal ends are moved apart upwards: 5 to 5 becomes 5 to 6.
            axis->setRange(min, max > min ? max : max + 1);
        }
    }
    return axis;
}

// The date axis's categories: one per tick of the date rule over its range,
// labelled in the tick base's format. Category labels must differ: a label
// met again (the same hour on another day) is told apart by zero-width
// spaces.
void setDateTicks(QCategoryAxis* axis, int lengthPixels)
{
    // The labels come as a list of their own, so removing categories does not disturb the loop.
    for (const QString& label : axis->categoriesLabels())
        axis->remove(label);
    const double lo = MsecsToOleDate(axis->min()), hi = MsecsToOleDate(axis->max());
    const DateTicks ticks = DateAxisTicks(lo, hi, lengthPixels);
    QStringList used;
    for (double date : ticks.dates) {
        QString label = QString::fromUtf8(DateAxisLabel(date, ticks.base).c_str());
        // If "12:00" comes up three times, the second gets one zero-width space and the third two,
        // and all three look the same on screen.
        while (used.contains(label))
            label += QChar(0x200B);
        used << label;
        // QCategoryAxis ignores a category whose value is not above the last one, so the tick
        // dates must come in rising order.
        axis->append(label, OleDateToMsecs(date));
    }
}

// A value axis's ticks by the automatic step rule: from the first multiple
// of the step in the range, with the decimals the step needs; the range
// stays as it was set.
void setValueTicks(QValueAxis* axis, int lengthPixels, bool horizontal)
{
    int decimals = 0;
    const double step =
        AutoTickIncrement(axis->min(), axis->max(), lengthPixels, horizontal, &decimals);
    // Without a usable step the axis keeps the ticks it had.
    if (step <= 0.0)
        return;
    // Dynamic ticks are counted from the anchor instead of dividing the range evenly: a range of 3
    // to 27 with step 5 gets ticks at 5, 10, 15, 20 and 25.
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(FirstTickValue(axis->min(), step));
    axis->setTickInterval(step);
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(decimals) + QStringLiteral("f"));
}

} // namespace

MonitorChartWindow::MonitorChartWindow(const std::wstring& monitorDb, QWidget* parent)
    : QWidget(parent),
      m_db(monitorDb)
{
    // The chart view made below takes ownership of the chart.
    m_chart = new QChart;
    m_chart->setBackgroundBrush(Qt::white);
    m_chart->legend()->setVisible(true);
    m_view = new QChartView(m_chart, this);
    // The automatic ticks follow the length of the axes.
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { refreshTicks(); });
    m_view->setObjectName(QStringLiteral("ChartCtrl"));
    m_view->setBackgroundBrush(Qt::white);
    m_view->move(7, 7);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    for (unsigned long c : Chromaven::GetChartColorByIndex(-1))
        m_colours.push_back(static_cast<int32_t>(c));
}

// The 14 is twice the 7 pixel offset given to the view in the constructor, so the margin is equal
// all round: a 500 by 300 window gets a 486 by 286 view. A window smaller than the margins gives
// size 0, not a negative one.
void MonitorChartWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_view->resize(std::max(0, width() - 14), std::max(0, height() - 14));
}

QAbstractAxis* MonitorChartWindow::axis(Qt::Alignment side) const
{
    for (QAbstractAxis* a : m_chart->axes())
        if (a->alignment() == side)
            return a;
    return nullptr;
}

// A null axis just clears the side. Removing an axis from the chart gives it back to the caller,
// hence the delete, and also detaches the series that used it, so axes are to be replaced before
// new series are added.
void MonitorChartWindow::attach(QAbstractAxis* axis, Qt::Alignment side)
{
    // A new axis replaces the one on its side.
    if (QAbstractAxis* old = this->axis(side)) {
        m_chart->removeAxis(old);
        delete old;
    }
    if (axis) {
        // The axis must be on the chart before refreshTicks runs, as that walks the chart's own
        // axes. Value axes are watched because drawPlan and showEnvironmentSeries set their range
        // later.
        m_chart->addAxis(axis, side);
        if (auto* values = qobject_cast<QValueAxis*>(axis))
            connect(values, &QValueAxis::rangeChanged, this, [this] { refreshTicks(); });
        refreshTicks();
    }
}

void MonitorChartWindow::refreshTicks()
{
    // Setting the ticks changes no range, but the date axis's categories
    // are made again within it.
    if (m_refreshingTicks)
        return;
    // New labels can change the plot area, whose signal leads back here; the flag turns that
    // nested call away instead of letting it recurse.
    m_refreshingTicks = true;
    const QRectF plot = m_chart->plotArea();
    for (QAbstractAxis* a : m_chart->axes()) {
        const bool horizontal = a->orientation() == Qt::Horizontal;
        const int pixels = int(horizontal ? plot.width() : plot.height());
        if (isDateAxis(a))
            setDateTicks(static_cast<QCategoryAxis*>(a), pixels);
        else if (a->type() == QAbstractAxis::AxisTypeValue)
            setValueTicks(static_cast<QValueAxis*>(a), pixels, horizontal);
    }
    m_refreshingTicks = false;
}

// The layout depends on m_chartKind and m_mode, so both must be set before the call. When the
// layout has no bottom axis, only the title changes and the axes already there stay.
void MonitorChartWindow::setupAxes(const QString& title, const QString& xTitle,
                                   const QString& leftTitle, const QString& rightTitle,
                                   const QString& topTitle, double min, double max)
{
    m_chart->setTitle(title);
    const ChartAxesLayout l = AxesLayoutFor(m_chartKind, m_mode);
    if (l.bottom.kind == ChartAxisSpec::None)
        return;
    // Only the layout's fixed axes take the range.
    attach(makeAxis(l.bottom, xTitle, min, max), Qt::AlignBottom);
    attach(makeAxis(l.left, leftTitle, min, max), Qt::AlignLeft);
    attach(makeAxis(l.right, rightTitle, min, max), Qt::AlignRight);
    attach(makeAxis(l.top, topTitle, min, max), Qt::AlignTop);
}

// Finds its axes by side, and the kind of the horizontal one decides whether xs are converted from
// OLE days to milliseconds. A side without an axis is left unattached.
void MonitorChartWindow::addLineSeries(const QString& name, const std::vector<double>& xs,
                                       const std::vector<double>& ys, int32_t colour,
                                       bool secondaryHorizontal, bool secondaryVertical)
{
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(colourOf(colour));
    pen.setWidth(2);
    series->setPen(pen);
    QAbstractAxis* h = axis(secondaryHorizontal ? Qt::AlignTop : Qt::AlignBottom);
    QAbstractAxis* v = axis(secondaryVertical ? Qt::AlignRight : Qt::AlignLeft);
    const bool dates = isDateAxis(h);
    QList<QPointF> points;
    // Lists of unequal length are cut to the shorter one: 5 positions with 4 values draw 4 points.
    const size_t n = std::min(xs.size(), ys.size());
    points.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i)
        points.append(QPointF(dates ? OleDateToMsecs(xs[i]) : xs[i], ys[i]));
    series->replace(points);
    // attachAxis needs both the series and the axis on the same chart, so the series is added
    // first.
    m_chart->addSeries(series);
    if (h)
        series->attachAxis(h);
    if (v)
        series->attachAxis(v);
}

void MonitorChartWindow::addBarSeries(const QString& name, const std::vector<double>& xs,
                                      const std::vector<double>& ys, int32_t colour,
                                      bool secondaryVertical)
{
    // Bars at dates: one filled outline of rectangles above 0, each bar a
    // third of a day wide about its date.
    QAbstractAxis* h = axis(Qt::AlignBottom);
    QAbstractAxis* v = axis(secondaryVertical ? Qt::AlignRight : Qt::AlignLeft);
    const bool dates = isDateAxis(h);
    auto* upper = new QLineSeries;
    // Half a bar on a date axis is 86400000 / 6 = 14400000 ms, or 4 hours, so a bar dated 12:00
    // reaches from 08:00 to 16:00.
    const double half = dates ? 86400000.0 / 6 : 1.0 / 6;
    const size_t n = std::min(xs.size(), ys.size());
    std::vector<std::pair<double, double>> bars;
    for (size_t i = 0; i < n; ++i)
        bars.emplace_back(dates ? OleDateToMsecs(xs[i]) : xs[i], ys[i]);
    // One line draws all the bars, so bars out of order would make it run back across those
    // already drawn.
    std::sort(bars.begin(), bars.end());
    // A bar of value 12 at x adds (x - half, 0), (x - half, 12), (x + half, 12) and (x + half, 0);
    // the line then follows 0 to the next bar.
    for (const auto& b : bars) {
        upper->append(b.first - half, 0);
        upper->append(b.first - half, b.second);
        upper->append(b.first + half, b.second);
        upper->append(b.first + half, 0);
    }
    auto* series = new QAreaSeries(upper);
    // The area series does not own its outline, so this parent makes the outline go when the
    // series is deleted.
    upper->setParent(series);
    series->setName(name);
    series->setColor(colourOf(colour));
    series->setBorderColor(colourOf(colour));
    m_chart->addSeries(series);
    if (h)
        series->attachAxis(h);
    if (v)
        series->attachAxis(v);
}

// The chart returns its series as a separate list, so they can be removed during the loop.
// removeSeries hands ownership back, which is why each one is deleted here.
void MonitorChartWindow::removeOverlay()
{
    for (QAbstractSeries* s : m_chart->series())
        for (const char* name : kOverlayNames)
            if (s->name() == QString::fromUtf8(name)) {
                m_chart->removeSeries(s);
                delete s;
                // The series is gone now; going on with the next name would read a deleted object.
                break;
            }
}

// Shows one overlay at a time, and rainfall wins when both are asked for. With neither, the
// overlay is removed and the right axis hidden. When there are no environment rows or no right
// axis, the chart stays as it is, though both choices are already stored.
void MonitorChartWindow::showEnvironmentSeries(bool temperature, bool rainfall)
{
    m_showTemperature = temperature;
    m_showRainfall = rainfall;
    QAbstractAxis* right = axis(Qt::AlignRight);
    if (!temperature && !rainfall) {
        if (right) {
            removeOverlay();
            right->setVisible(false);
        }
        return;
    }
    const std::vector<EnvironmentRecord> rows = ReadEnvironmentData(m_db);
    if (rows.empty() || !right)
        return;
    removeOverlay();
    std::vector<double> xs, ys;
    for (const EnvironmentRecord& r : rows) {
        // A row without a readable date has no place on the axis. Position and value are skipped
        // together, so the two lists stay in step.
        if (!r.date.valid)
            continue;
        xs.push_back(r.date.value);
        ys.push_back(rainfall ? r.rainfall : r.temperature);
    }
    right->setTitleText(rainfall ? QStringLiteral("降雨量(mm)") : QStringLiteral("气温(℃)"));
    right->setVisible(true);
    right->setGridLineVisible(false);
    if (rainfall) {
        const auto [lo, hi] = std::minmax_element(ys.begin(), ys.end());
        // For an empty list both iterators point at its end, so emptiness is tested before they
        // are read.
        const double top = ys.empty() ? 1.0 : RainfallAxisMaximum(*lo, *hi);
        // Bars stand on 0, so the axis starts there. A top that is not above 0 becomes 1 to keep
        // the span from being empty.
        right->setRange(0.0, top > 0 ? top : 1.0);
        addBarSeries(QStringLiteral("降雨量"), xs, ys, kRainfallColour, true);
    } else {
        addLineSeries(QStringLiteral("气温"), xs, ys, kTemperatureColour, false, true);
        if (auto* values = qobject_cast<QValueAxis*>(right); values && !ys.empty()) {
            const auto [lo, hi] = std::minmax_element(ys.begin(), ys.end());
            // The axis closes in on the readings; if all are 20 it runs from 20 to 21.
            values->setRange(*lo, *hi > *lo ? *hi : *lo + 1);
        }
    }
}

// Works in a fixed order: chart kind, axes, labels, series, and last the range of the automatic
// axis, which needs the values of all series. It removes no series itself; clearCharts does that.
void MonitorChartWindow::drawPlan(const ChartPlan& plan)
{
    const QString title = QString::fromStdWString(plan.title);
    // A plan that is not drawn can still bring a title; the axes and series stay untouched.
    if (!plan.drawn) {
        if (!plan.title.empty())
            m_chart->setTitle(title);
        return;
    }
    // A kind of 0 in the plan keeps the one already chosen. This has to come before setupAxes,
    // which picks the layout by it.
    if (plan.chartKind)
        m_chartKind = plan.chartKind;
    setupAxes(title, QString::fromStdWString(plan.xTitle), QString::fromStdWString(plan.leftTitle),
              QString::fromStdWString(plan.rightTitle), QString::fromStdWString(plan.topTitle),
              plan.min, plan.max);
    LabelAxis codes;
    if (codes.setLabels(plan.labels)) {
        auto* labels =
            qobject_cast<QCategoryAxis*>(axis(m_chartKind == 5 ? Qt::AlignLeft : Qt::AlignBottom));
        if (labels) {
            // Label i stands at value i on the axis.
            for (size_t i = 0; i < codes.labels().size(); ++i)
                labels->append(QString::fromStdWString(codes.label(double(i))), double(i));
            // A half step on both sides keeps the end points off the frame.
            labels->setRange(codes.minimum() - 0.5, codes.maximum() + 0.5);
        }
    }
    // The automatic value axes follow the series.
    const ChartAxesLayout l = AxesLayoutFor(m_chartKind, m_mode);
    // lo and hi count only once `any` is true, so the first value seeds both. Starting from the 0
    // here would stretch a range of 105 to 108 down to 0.
    double lo = 0, hi = 0;
    bool any = false;
    for (const PlannedSeries& s : plan.series) {
        if (s.bars) {
            // Bars stand on 0, which the value axis then shows.
            addBarSeries(QString::fromStdWString(s.name), s.xs, s.ys,
                         SeriesColour(m_colours, s.colour), false);
            // A first bar series with values 3 and 7 starts the range at 0 to 0, and the loop
            // below widens it to 0 to 7.
            lo = any ? std::min(lo, 0.0) : 0.0;
            hi = any ? std::max(hi, 0.0) : 0.0;
            any = true;
        } else {
            addLineSeries(QString::fromStdWString(s.name), s.xs, s.ys,
                          SeriesColour(m_colours, s.colour), s.onTop, false);
        }
        // A series on the top axis carries its values in xs, the others in ys.
        for (double v : s.onTop ? s.xs : s.ys) {
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
    }
    const bool top = m_chartKind == 3;
    auto* values = qobject_cast<QValueAxis*>(axis(top ? Qt::AlignTop : Qt::AlignLeft));
    // Only an automatic axis is fitted; a fixed one keeps the plan's range. The change of range
    // also brings new ticks through the connection made in attach.
    if (values && (top ? l.top.automatic : l.left.automatic) && any) {
        values->setRange(lo, hi > lo ? hi : lo + 1);
    }
    m_chart->legend()->setVisible(true);
}

// The first ID decides the chart kind and the type name for the whole list. An empty list or a
// kind of 0 returns before anything changes.
void MonitorChartWindow::showPointCharts(const std::vector<std::wstring>& ids,
                                         const std::wstring& valueTitle)
{
    if (ids.empty())
        return;
    const int kind = GetPointChartStyle(ids[0], m_db);
    if (kind == 0)
        return;
    m_chartKind = kind;
    const std::wstring typeName = GetPointTypeName(ids[0], m_db);
    auto seriesOf = [&](const std::wstring& id) { return ReadPointSeries(id, L"", m_db); };
    std::vector<std::vector<PointSeriesRecord>> all;
    switch (m_mode) {
    case kChartOnePoint:
        if (kind == 3) {
            drawPlan(PlanInclinometer(typeName, ReadInclinometerProfiles(ids[0], m_db)));
            break;
        }
        if (kind == 1 || kind == 2) {
            const std::vector<PointSeriesRecord> series = seriesOf(ids[0]);
            // A type's own rows (the ID is a type's) draw as bars.
            if (kind == 1 && !series.empty() && !series.front().key.empty()) {
                drawPlan(PlanTypeBars(series));
                break;
            }
            ChartPlan plan = PlanPointsHistory(typeName, {series}, valueTitle);
            // series[0] is read only for a drawn plan; one that is not drawn goes on to drawPlan
            // as it is.
            if (plan.drawn) {
                // The code is copied first, because series[0].name may be replaced below while the
                // title still needs it.
                const std::wstring code = plan.series[0].name;
                plan.title = typeName + L" 监测点 [" + code + L"] 观测数据历时过程线";
                if (kind == 2) {
                    plan.leftTitle = L"位移(mm)";
                    plan.series[0].name = L"变化量";
                } else if (typeName == L"监测水位") {
                    plan.rightTitle = L"变化速率（mm/d）";
                    plan.series[0].name = L"水位高程";
                }
            }
            drawPlan(plan);
        }
        break;
    case kChartSeveralPoints:
    case kChartHorizontal:
    case kChartVertical:
        // Each ID adds one entry in the order given, even when its series is empty.
        for (const std::wstring& id : ids)
            all.push_back(seriesOf(id));
        drawPlan(m_mode == kChartSeveralPoints
                     ? PlanPointsHistory(typeName, all, valueTitle)
                     : PlanDistribution(typeName, all, m_mode == kChartVertical));
        break;
    case kChartInclinometer:
        drawPlan(PlanInclinometer(typeName, ReadInclinometerProfiles(ids[0], m_db)));
        break;
    default:
        break;
    }
}

// removeAllSeries deletes the series as well. The axes stay until attach replaces them for the
// next plan.
void MonitorChartWindow::clearCharts()
{
    m_chart->removeAllSeries();
    m_chart->setTitle(QString());
}

} // namespace orvista
