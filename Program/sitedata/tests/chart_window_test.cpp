// The monitoring chart window in a real window: the axes of a history
// chart, a point's line in the first chart colour, and the rainfall and
// temperature overlay switched on and off, with the drawn pixels checked.
#include "MonitorChartWindow.h"
#include "MonitorDb.h"
#include "sitedata_test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QtCharts/QChart>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

#include <gtest/gtest.h>

using namespace orvista;
using namespace sitedata_test;

namespace {

QApplication* Application()
{
    static int argc = 1;
    static char name[] = "OrvSiteDataChartTests";
    static char* argv[] = {name, nullptr};
    if (!qgetenv("DISPLAY").size())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qApp)
        new QApplication(argc, argv);
    return static_cast<QApplication*>(qApp);
}

// Pixels of exactly this colour in the drawn chart.
int countColour(MonitorChartWindow& w, QRgb colour)
{
    QApplication::processEvents();
    const QImage image = w.chartView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

QStringList seriesNames(const MonitorChartWindow& w)
{
    QStringList names;
    for (QAbstractSeries* s : w.chart()->series())
        names << s->name();
    return names;
}

struct ChartFixture {
    ScratchFolder dir;
    std::wstring db = dir.file(L"Monitor.db");
    ChartFixture()
    {
        EXPECT_TRUE(CreateMonitorSchema(db));
        // Three days of rainfall from 2 to 10 mm, 2021-03-15 on.
        EXPECT_TRUE(Sql(db, "INSERT INTO Environment VALUES('E1',44270,2021,12.5,2,44270,'');"
                            "INSERT INTO Environment VALUES('E2',44271,2021,14.0,10,44271,'');"
                            "INSERT INTO Environment VALUES('E3',44272,2021,13.0,5,44272,'');"));
    }
};

} // namespace

TEST(MonitorChartWindow, HistoryOfOnePointWithRainfallAndTemperatureOverlay)
{
    Application();
    ChartFixture f;
    MonitorChartWindow w(f.db);
    w.resize(640, 420);
    w.show();
    ASSERT_EQ(w.colours().size(), 20u);
    EXPECT_EQ(w.chartView()->size(), QSize(626, 406));

    w.setChartKind(2);
    w.setMode(kChartOnePoint);
    w.setupAxes(QStringLiteral("JC-1"), QStringLiteral("日期"), QStringLiteral("沉降(mm)"),
                QString(), QString(), 44270, 44291);
    EXPECT_EQ(w.chart()->title(), QStringLiteral("JC-1"));
    auto* dates = qobject_cast<QCategoryAxis*>(w.axis(Qt::AlignBottom));
    ASSERT_NE(dates, nullptr);
    // Three weeks: by day, every fifth day (eight ticks fit in 480 to 540
    // pixels, so four steps of five), on whole days.
    QApplication::processEvents();
    ASSERT_GE(w.chart()->plotArea().width(), 480);
    ASSERT_LT(w.chart()->plotArea().width(), 540);
    EXPECT_EQ(dates->categoriesLabels(),
              (QStringList{QStringLiteral("03月15日"), QStringLiteral("03月20日"),
                           QStringLiteral("03月25日"), QStringLiteral("03月30日"),
                           QStringLiteral("04月04日")}));
    EXPECT_EQ(dates->endValue(QStringLiteral("03月20日")), 1615766400000 + 5 * 86400000.0);
    EXPECT_EQ(dates->min(), 1615766400000);
    auto* left = qobject_cast<QValueAxis*>(w.axis(Qt::AlignLeft));
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->isReverse()); // settlement grows downwards
    EXPECT_EQ(left->titleText(), QStringLiteral("沉降(mm)"));
    ASSERT_NE(w.axis(Qt::AlignRight), nullptr);
    EXPECT_TRUE(w.axis(Qt::AlignRight)->isVisible());
    EXPECT_FALSE(w.axis(Qt::AlignTop)->isVisible());

    // The point's line in the first chart colour.
    const int32_t first = w.colours()[0];
    const QRgb line = qRgb(first & 0xFF, (first >> 8) & 0xFF, (first >> 16) & 0xFF);
    w.addLineSeries(QStringLiteral("JC-1"), {44270, 44280, 44291}, {-1, -3, -4}, first, false,
                    false);
    left->setRange(-5, 0);
    EXPECT_GT(countColour(w, line), 100);
    const QRgb green = qRgb(0, 255, 0);
    EXPECT_EQ(countColour(w, green), 0);

    // Rainfall: green bars on a right axis from 0 to 12.47.
    w.showEnvironmentSeries(false, true);
    auto* right = qobject_cast<QValueAxis*>(w.axis(Qt::AlignRight));
    ASSERT_NE(right, nullptr);
    EXPECT_NEAR(right->max(), 12.47, 0.005);
    EXPECT_EQ(right->min(), 0.0);
    EXPECT_EQ(right->titleText(), QStringLiteral("降雨量(mm)"));
    EXPECT_EQ(seriesNames(w), (QStringList{QStringLiteral("JC-1"), QStringLiteral("降雨量")}));
    EXPECT_GT(countColour(w, green), 200);

    // Temperature replaces the rainfall.
    w.showEnvironmentSeries(true, false);
    EXPECT_EQ(seriesNames(w), (QStringList{QStringLiteral("JC-1"), QStringLiteral("气温")}));
    EXPECT_EQ(w.axis(Qt::AlignRight)->titleText(), QStringLiteral("气温(℃)"));
    EXPECT_EQ(countColour(w, green), 0);
    EXPECT_GT(countColour(w, qRgb(0xC4, 0x16, 0xCA)), 50);

    // Both off: the overlay goes and the right axis is hidden.
    w.showEnvironmentSeries(false, false);
    EXPECT_EQ(seriesNames(w), QStringList{QStringLiteral("JC-1")});
    EXPECT_FALSE(w.axis(Qt::AlignRight)->isVisible());
    EXPECT_GT(countColour(w, line), 100);
}

TEST(MonitorChartWindow, SeveralPointsStartWithoutTheRightAxisAndEmptyEnvironmentChangesNothing)
{
    Application();
    ChartFixture f;
    MonitorChartWindow w(f.db);
    w.resize(500, 300);
    w.setChartKind(1);
    w.setMode(kChartSeveralPoints);
    // A single date still gives the date axis a span.
    w.setupAxes(QStringLiteral("沉降"), QStringLiteral("日期"), QString(), QString(), QString(),
                44270, 44270);
    auto* dates = qobject_cast<QCategoryAxis*>(w.axis(Qt::AlignBottom));
    ASSERT_NE(dates, nullptr);
    EXPECT_LT(dates->min(), dates->max());
    ASSERT_NE(w.axis(Qt::AlignRight), nullptr);
    EXPECT_FALSE(w.axis(Qt::AlignRight)->isVisible());
    w.showEnvironmentSeries(false, true);
    EXPECT_TRUE(w.axis(Qt::AlignRight)->isVisible());
    EXPECT_EQ(w.axis(Qt::AlignRight)->titleText(), QStringLiteral("降雨量(mm)"));

    // Without environment rows, switching on changes nothing and switching
    // off still takes the overlay away.
    ASSERT_TRUE(Sql(f.db, "DELETE FROM Environment;"));
    w.showEnvironmentSeries(true, false);
    EXPECT_EQ(seriesNames(w), QStringList{QStringLiteral("降雨量")});
    w.showEnvironmentSeries(false, false);
    EXPECT_TRUE(seriesNames(w).isEmpty());
    EXPECT_FALSE(w.axis(Qt::AlignRight)->isVisible());
    // A kind without a layout attaches nothing.
    w.setChartKind(0);
    w.setupAxes(QStringLiteral("x"), QString(), QString(), QString(), QString(), 0, 1);
    EXPECT_EQ(w.chart()->title(), QStringLiteral("x"));
    EXPECT_NE(w.axis(Qt::AlignBottom), nullptr); // the earlier axes stay
}

TEST(MonitorChartWindow, SelectedPointsDrawTheirHistoriesAndDistributions)
{
    Application();
    ChartFixture f;
    // Settlement (chart kind 2) at three points, four days each; a type
    // without a chart kind.
    std::string sql =
        "INSERT INTO MonitorPointType (ID,CNAME,CHARTSTYLE) VALUES('T1','沉降',2),('T0','其他',0);"
        "INSERT INTO MonitorPoint (ID,CODE,MPTPID,PX,PY,PZ) VALUES('P1','A','T1',0,0,0),"
        "('P2','B','T1',1,0,0),('P3','C','T1',2,0,0),('P0','Z','T0',3,0,0);";
    for (int p = 1; p <= 3; ++p)
        for (int d = 0; d < 4; ++d)
            sql +=
                "INSERT INTO MonitorPointDatas (ID,MPID,MPTPID,SUVDATE,CURVAL,FLDCODE,UPLOADDATE) "
                "VALUES('D" +
                std::to_string(p * 10 + d) + "','P" + std::to_string(p) + "','T1'," +
                std::to_string(44270 + d) + "," + std::to_string(-p - d) + ",'ACCVAR',44300);";
    ASSERT_TRUE(Sql(f.db, sql));
    MonitorChartWindow w(f.db);
    w.resize(640, 420);
    w.show();

    w.setMode(kChartOnePoint);
    w.showPointCharts({L"P1"});
    EXPECT_EQ(w.chart()->title(), QStringLiteral("沉降 监测点 [A] 观测数据历时过程线"));
    EXPECT_EQ(seriesNames(w), QStringList{QStringLiteral("变化量")});
    EXPECT_EQ(w.axis(Qt::AlignLeft)->titleText(), QStringLiteral("位移(mm)"));

    // A type without a chart kind leaves the chart as it was.
    w.showPointCharts({L"P0"});
    EXPECT_EQ(seriesNames(w), QStringList{QStringLiteral("变化量")});

    // A water-level type's own rows (kind 1): bars of the values in the
    // first colour, standing on 0, the value axis up to the highest value.
    ASSERT_TRUE(Sql(f.db, "INSERT INTO MonitorPointType (ID,CNAME,CHARTSTYLE) "
                          "VALUES('TW','监测水位',1);"
                          "INSERT INTO MonitorPointDatas (ID,MPID,MPTPID,SUVDATE,CURVAL,FLDCODE,"
                          "UPLOADDATE) VALUES('W1','TW','TW',44270,12.5,'',44300),"
                          "('W2','TW','TW',44271,8,'',44300);"));
    w.clearCharts();
    w.showPointCharts({L"TW"});
    EXPECT_EQ(w.chart()->title(), QStringLiteral("监测水位"));
    EXPECT_EQ(seriesNames(w), QStringList{QStringLiteral("监测水位")});
    EXPECT_EQ(w.axis(Qt::AlignLeft)->titleText(), QStringLiteral("最低水位高程(米)"));
    auto* level = qobject_cast<QValueAxis*>(w.axis(Qt::AlignLeft));
    ASSERT_NE(level, nullptr);
    EXPECT_LE(level->min(), 0.0);
    EXPECT_GE(level->max(), 12.5);
    const int32_t first = w.colours()[0];
    EXPECT_GT(countColour(w, qRgb(first & 0xFF, (first >> 8) & 0xFF, (first >> 16) & 0xFF)), 200);

    w.clearCharts();
    w.setMode(kChartHorizontal);
    w.showPointCharts({L"P1", L"P2", L"P3"});
    EXPECT_EQ(w.chartKind(), 4);
    EXPECT_EQ(w.chart()->title(), QStringLiteral("沉降 监测点观测数据水平分布图"));
    auto* labels = qobject_cast<QCategoryAxis*>(w.axis(Qt::AlignBottom));
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->categoriesLabels(),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // Four epochs, one line each in the chart colours 0..3.
    EXPECT_EQ(seriesNames(w),
              (QStringList{QStringLiteral("2021-3-15"), QStringLiteral("2021-3-16"),
                           QStringLiteral("2021-3-17"), QStringLiteral("2021-3-18")}));
    for (int k = 0; k < 4; ++k) {
        const int32_t c = w.colours()[size_t(k)];
        EXPECT_GT(countColour(w, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)), 50) << k;
    }
}

// The axes take the charts' tick rules, not the chart library's own: values
// from 0 to 7 keep that range, with ticks every 1 on an axis of 140 to 280
// pixels (7 to 13 ticks fit, one per 20 pixels); a span of two and a half
// years is marked by year on the first of January; the ticks follow a
// change of the range.
TEST(MonitorChartWindow, AxesTakeTheChartsTickRules)
{
    Application();
    ChartFixture f;
    MonitorChartWindow w(f.db);
    w.resize(640, 330);
    w.show();
    w.setChartKind(2);
    w.setMode(kChartOnePoint);
    // 2019-07-01 .. 2021-12-31.
    w.setupAxes(QStringLiteral("JC-1"), QStringLiteral("日期"), QStringLiteral("沉降(mm)"),
                QString(), QString(), 43647, 44561);
    w.addLineSeries(QStringLiteral("JC-1"), {43647, 44000, 44561}, {0, 7, 3}, w.colours()[0], false,
                    false);
    auto* left = qobject_cast<QValueAxis*>(w.axis(Qt::AlignLeft));
    ASSERT_NE(left, nullptr);
    left->setRange(0, 7);
    QApplication::processEvents();
    const QRectF plot = w.chart()->plotArea();
    ASSERT_GE(plot.height(), 140);
    ASSERT_LT(plot.height(), 280);
    EXPECT_EQ(left->min(), 0.0);
    EXPECT_EQ(left->max(), 7.0);
    EXPECT_EQ(left->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(left->tickAnchor(), 0.0);
    EXPECT_EQ(left->tickInterval(), 1.0);
    EXPECT_EQ(left->labelFormat(), QStringLiteral("%.0f"));

    auto* dates = qobject_cast<QCategoryAxis*>(w.axis(Qt::AlignBottom));
    ASSERT_NE(dates, nullptr);
    EXPECT_EQ(dates->categoriesLabels(),
              (QStringList{QStringLiteral("2020年"), QStringLiteral("2021年")}));
    EXPECT_EQ(dates->endValue(QStringLiteral("2020年")), 1577836800000.0); // 2020-01-01Z
    // Kept in the test's working folder for a look.
    EXPECT_TRUE(w.grab().save(QStringLiteral("chart-ticks.png")));

    // A range of 0.69: tenths (0.69 / 13 is above 0.05, 0.69 / 7 at most
    // 0.1), which need one decimal, from the first multiple.
    left->setRange(0.03, 0.72);
    EXPECT_NEAR(left->tickInterval(), 0.1, 1e-12);
    EXPECT_NEAR(left->tickAnchor(), 0.1, 1e-12);
    EXPECT_EQ(left->labelFormat(), QStringLiteral("%.1f"));
}
