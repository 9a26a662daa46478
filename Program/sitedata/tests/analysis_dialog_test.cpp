// The analysis window as a user meets it: each kind's caption and columns,
// the list filled a moment after opening, the filter choices narrowing the
// current data, and the date range narrowing the time-effect data.
#include "MonitorAnalysisDialog.h"
#include "MonitorDb.h"
#include "sitedata_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QTest>
#include <QTreeWidget>

using namespace orvista;
using namespace sitedata_test;

QApplication* Application(); // made once for the dialog tests

namespace {

// Two settlement points with limits; S1 beyond its change limit at its last
// observation (15 March), S2 observed on 1 March only.
std::wstring AnalysisDatabase(const ScratchFolder& dir)
{
    const std::wstring path = dir.file(L"analysis.db");
    EXPECT_TRUE(CreateMonitorSchema(path));
    const OleDate d[] = {OleDateFromParts(2021, 1, 10), OleDateFromParts(2021, 2, 20),
                         OleDateFromParts(2021, 3, 5), OleDateFromParts(2021, 3, 15)};
    std::string sql = "INSERT INTO MonitorPointType(ID,CNAME,CHARTSTYLE) VALUES('T','沉降',2);"
                      "INSERT INTO MonitorPoint(ID,CODE,MPTPID,PX,PY,PZ) VALUES"
                      "('P1','S1','T',1,2,3),('P2','S2','T',4,5,6);"
                      "INSERT INTO MonitorPointIndex(ID,MPID,FLDCODE,UPLIMIT,LOWLIMIT,INDEXUNIT) "
                      "VALUES('I1','P1','累积变化量指标',10,0,'mm'),('I2','P1','变化速率指标',2,0,"
                      "'mm/d'),('I3','P2','累积变化量指标',10,0,'mm');";
    const double acc[] = {3, 12, 15, 11}, speed[] = {0.5, 1, 3, 1.5};
    for (int i = 0; i < 4; ++i)
        sql += "INSERT INTO MonitorPointDatas(ID,MPID,MPTPID,SUVDATE,CURVAL,FLDCODE,UPLOADDATE,"
               "YEAR,CURVAR,ACCVAR,SPEED) VALUES('O" +
               std::to_string(i) + "','P1','T'," + std::to_string(d[i].value) + ",0,'沉降量'," +
               "44300,2021,0," + std::to_string(acc[i]) + "," + std::to_string(speed[i]) + ");";
    sql += "INSERT INTO MonitorPointDatas(ID,MPID,MPTPID,SUVDATE,CURVAL,FLDCODE,UPLOADDATE,YEAR,"
           "CURVAR,ACCVAR,SPEED) VALUES('O9','P2','T'," +
           std::to_string(OleDateFromParts(2021, 3, 1).value) + ",0,'沉降量',44300,2021,0,1,0.1);";
    EXPECT_TRUE(Sql(path, sql));
    return path;
}

QStringList Column(QTreeWidget* list, int column)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(column);
    return out;
}

// Waits (bounded) for the list to be filled after opening.
bool Loaded(MonitorAnalysisDialog& dialog)
{
    return QTest::qWaitFor([&] { return dialog.loaded(); }, 5000);
}

} // namespace

TEST(MonitorAnalysisDialog, CurrentDataFillsAfterOpeningAndFilters)
{
    Application();
    ScratchFolder dir;
    MonitorAnalysisDialog dialog(0, AnalysisDatabase(dir));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("监测模型数据统计分析- 当前数据"));
    EXPECT_EQ(dialog.resultList()->topLevelItemCount(), 0); // not yet read
    EXPECT_FALSE(dialog.startPicker()->isEnabled());
    ASSERT_TRUE(Loaded(dialog));
    QTreeWidget* list = dialog.resultList();
    EXPECT_EQ(list->headerItem()->text(8), QStringLiteral("综合检查结果"));
    EXPECT_EQ(Column(list, 2), (QStringList{"S1", "S2"}));
    EXPECT_EQ(list->topLevelItem(0)->text(4), QStringLiteral("11.000"));
    EXPECT_EQ(list->topLevelItem(0)->text(8), QStringLiteral("累积变化量超界"));
    EXPECT_EQ(list->topLevelItem(1)->text(7), QString()); // no rate limit

    // "超界", then "未超界", as the user picks them.
    QComboBox* filter = dialog.filterBox();
    ASSERT_EQ(filter->count(), 3);
    EXPECT_EQ(filter->currentText(), QStringLiteral("所有"));
    filter->setCurrentIndex(1);
    EXPECT_EQ(Column(list, 2), (QStringList{"S1"}));
    filter->setCurrentIndex(2);
    EXPECT_EQ(Column(list, 2), (QStringList{"S2"}));
    EXPECT_EQ(Column(list, 0), (QStringList{"1"}));
}

TEST(MonitorAnalysisDialog, CharacteristicValuesAndRegressionKinds)
{
    Application();
    ScratchFolder dir;
    const std::wstring path = AnalysisDatabase(dir);
    MonitorAnalysisDialog values(1, path);
    values.show();
    ASSERT_TRUE(Loaded(values));
    EXPECT_EQ(values.windowTitle(), QStringLiteral("监测模型数据统计分析- 当前特征值"));
    QTreeWidget* list = values.resultList();
    // S1: change and rate; S2: change.
    EXPECT_EQ(Column(list, 3), (QStringList{"累积变化量", "变化速率", "累积变化量"}));
    EXPECT_EQ(list->topLevelItem(0)->text(4), QStringLiteral("15.000")); // March maximum
    EXPECT_EQ(list->topLevelItem(0)->text(6), QStringLiteral("12.000")); // history
    EXPECT_EQ(list->topLevelItem(2)->text(6), QStringLiteral("-"));      // S2 has no history
    values.filterBox()->setCurrentIndex(1);
    EXPECT_EQ(Column(list, 3), (QStringList{"累积变化量", "变化速率"}));

    // Regression: its caption, no columns and no rows.
    MonitorAnalysisDialog regression(4, path);
    regression.show();
    ASSERT_TRUE(Loaded(regression));
    EXPECT_EQ(regression.windowTitle(), QStringLiteral("监测模型数据统计分析- 回归分析"));
    EXPECT_EQ(regression.resultList()->topLevelItemCount(), 0);
    EXPECT_EQ(regression.filterBox()->count(), 0);
}

TEST(MonitorAnalysisDialog, TimeEffectNarrowsByTheDateRange)
{
    Application();
    ScratchFolder dir;
    MonitorAnalysisDialog dialog(2, AnalysisDatabase(dir));
    dialog.show();
    ASSERT_TRUE(Loaded(dialog));
    EXPECT_TRUE(dialog.startPicker()->isEnabled());
    EXPECT_EQ(dialog.startPicker()->date(), QDate(2021, 1, 10));
    EXPECT_EQ(dialog.endPicker()->date(), QDate(2021, 3, 15));
    QTreeWidget* list = dialog.resultList();
    EXPECT_EQ(Column(list, 2), (QStringList{"S1", "S2"}));
    EXPECT_EQ(list->topLevelItem(0)->text(5), QStringLiteral("4"));
    EXPECT_EQ(list->topLevelItem(0)->text(9), QStringLiteral("3")); // above 10: 12, 15, 11
    EXPECT_EQ(list->topLevelItem(0)->text(11), QStringLiteral("1"));
    EXPECT_EQ(list->topLevelItem(1)->text(10), QStringLiteral("-"));

    // A later start: S2 (1 March) drops out, S1 keeps two observations.
    dialog.startPicker()->setDate(QDate(2021, 3, 2));
    EXPECT_EQ(Column(list, 2), (QStringList{"S1"}));
    EXPECT_EQ(list->topLevelItem(0)->text(5), QStringLiteral("2"));
    // An end before the start leaves nothing.
    dialog.endPicker()->setDate(QDate(2021, 3, 1));
    EXPECT_EQ(list->topLevelItemCount(), 0);
}
