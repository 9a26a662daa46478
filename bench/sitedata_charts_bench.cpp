// Twenty series of 10^4 points, built and drawn: the monitoring chart
// window (its plan, axes and series) against a bare chart whose line
// series take the same points through replace(). Both sides draw into an
// image of one size.
#include "MonitorChartWindow.h"
#include "bench_pairs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <cmath>

using namespace orvista;

namespace {

// Each side holds 20 x 10000 = 200000 points, the total the run checks both counts against.
constexpr int kSeries = 20, kPoints = 10000;
const QSize kSize(800, 600);

QApplication& app()
{
    // QApplication keeps references to argc and argv, so these are static and outlive it.
    static int argc = 1;
    static char name[] = "SiteDataChartsBench";
    static char* argv[] = {name, nullptr};
    // Without a display the offscreen platform is chosen; the variable must be set before the
    // QApplication below is constructed, which reads it.
    if (qgetenv("DISPLAY").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

ChartPlan makePlan()
{
    ChartPlan plan;
    plan.drawn = true;
    plan.chartKind = 1;
    plan.title = L"bench";
    plan.min = 44000;
    // At 24 points per unit of x the last point lies at 44000 + 9999 / 24 = 44416.625, just inside
    // the maximum of about 44416.667.
    plan.max = 44000 + kPoints / 24.0;
    for (int s = 0; s < kSeries; ++s) {
        PlannedSeries line;
        line.name = std::to_wstring(s);
        line.colour = size_t(s);
        for (int i = 0; i < kPoints; ++i) {
            line.xs.push_back(44000 + i / 24.0);
            // Series s swings within s - 10 to s + 10, so all twenty stay between -10 and 29,
            // inside the bare chart's fixed y range of -10 to 30.
            line.ys.push_back(std::sin(i * 0.01 + s) * 10 + s);
        }
        plan.series.push_back(std::move(line));
    }
    return plan;
}

// Counts the points held by the chart's line series, skipping other kinds of series; it does not
// look at the painted pixels.
size_t drawn(QChart* chart)
{
    size_t n = 0;
    for (QAbstractSeries* s : chart->series())
        if (auto* l = qobject_cast<QLineSeries*>(s))
            n += size_t(l->count());
    return n;
}

void BM_ChartWindowAgainstBareChart(benchmark::State& state)
{
    // Qt needs the application object before the first widget is made.
    app();
    const ChartPlan plan = makePlan();
    vybench::Pairs pairs;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        size_t ours = 0;
        {
            MonitorChartWindow w(L"");
            w.resize(kSize + QSize(14, 14));
            w.setMode(kChartSeveralPoints);
            w.drawPlan(plan);
            QImage image(kSize, QImage::Format_RGB32);
            QPainter painter(&image);
            w.chartView()->render(&painter);
            ours = drawn(w.chart());
        }
        // Read after the block has closed, so tearing down the window counts as well; the bare
        // chart's time is taken the same way.
        const double oursSeconds = t.nsecsElapsed() * 1e-9;
        t.restart();
        size_t peer = 0;
        {
            QChart chart;
            auto* x = new QValueAxis;
            auto* y = new QValueAxis;
            chart.addAxis(x, Qt::AlignBottom);
            chart.addAxis(y, Qt::AlignLeft);
            for (const PlannedSeries& s : plan.series) {
                auto* line = new QLineSeries;
                QList<QPointF> points;
                points.reserve(qsizetype(s.xs.size()));
                for (size_t i = 0; i < s.xs.size(); ++i)
                    points.append(QPointF(s.xs[i], s.ys[i]));
                line->replace(points);
                chart.addSeries(line);
                // A series must already belong to the chart before it can be attached to the
                // chart's axes.
                line->attachAxis(x);
                line->attachAxis(y);
            }
            x->setRange(plan.min, plan.max);
            y->setRange(-10, 30);
            QChartView view(&chart);
            view.resize(kSize);
            QImage image(kSize, QImage::Format_RGB32);
            QPainter painter(&image);
            view.render(&painter);
            peer = drawn(&chart);
            // The view takes ownership of the empty replacement and deletes it; declared after the
            // chart, the view is also destroyed before it.
            view.setChart(new QChart); // the view must not delete the stack chart
        }
        const double peerSeconds = t.nsecsElapsed() * 1e-9;
        // Times are kept only when both sides hold the full set of points; otherwise the process
        // ends before any report.
        if (ours != peer || ours != size_t(kSeries) * kPoints) {
            std::fprintf(stderr, "different points: %zu against %zu\n", ours, peer);
            std::exit(1);
        }
        pairs.add(oursSeconds, peerSeconds);
    }
    pairs.report(state, "chart_window", "bare_chart");
}

} // namespace

VY_PAIRED_BENCHMARK(
    BM_ChartWindowAgainstBareChart, ->Iterations(7)->UseRealTime()->Unit(benchmark::kMillisecond));
