// The point import dialog in a real window: the points grouped by type in
// the tree, the list following the chosen type, OK writing and Cancel not.
#include "MonitorDb.h"
#include "MonitorImportDialog.h"
#include "sitedata_test_support.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace orvista;
using namespace sitedata_test;

// The program's one application, shared by the dialog tests.
QApplication* Application()
{
    // QApplication keeps referring to argc and argv for as long as it lives, so they are static
    // rather than locals that would be gone once this function returns.
    static int argc = 1;
    static char name[] = "OrvSiteDataDialogTests";
    static char* argv[] = {name, nullptr};
    // qApp is null until an application exists. The first test to call this makes one and later
    // calls get the same object, since Qt allows only one per process.
    if (!qApp)
        new QApplication(argc, argv);
    return static_cast<QApplication*>(qApp);
}

namespace {

// The type is given by its name, not by a database ID. Each point carries one limit name with one
// value, so each written point should add one row to MonitorPointIndex. Only x differs between the
// points; y and z are fixed.
MonitorPointRecord Point(const wchar_t* code, const wchar_t* type, double x)
{
    MonitorPointRecord p;
    p.id = vyplat::newGuidText();
    p.code = code;
    p.type = type;
    p.x = x;
    p.y = 2.5;
    p.z = 3;
    p.indexNames = {L"累积变化量指标"};
    p.indexValues = {30};
    return p;
}

// Looks the button up by its role, so the search does not depend on the caption. Null means that
// no button has the role.
QPushButton* Button(QDialog& dialog, QDialogButtonBox::ButtonRole role)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == role)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

// Sends a real mouse click, so the choice runs through the tree's own input handling.
// visualItemRect gives viewport coordinates, which is why the click goes to the viewport. The
// window must be shown first, so that the row has a place.
void Choose(QTreeWidget* tree, int row)
{
    QTreeWidgetItem* item = tree->topLevelItem(row);
    const QRect rect = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// A cell without an item gives an empty text, so the result has one entry per row and comparing it
// checks the row count too.
std::vector<QString> Column(QTableWidget* list, int column)
{
    std::vector<QString> out;
    for (int r = 0; r < list->rowCount(); ++r)
        out.push_back(list->item(r, column) ? list->item(r, column)->text() : QString());
    return out;
}

} // namespace

TEST(MonitorImportDialog, GroupsPointsByTypeAndWritesThemOnOk)
{
    Application();
    ScratchFolder dir;
    const std::wstring path = dir.file(L"m.mon");
    ASSERT_TRUE(CreateMonitorSchema(path));
    // 沉降 and JC-1 are stored beforehand under the IDs K1 and OLD, with x at 0, so the import meets
    // one known type with a known point and one new type.
    ASSERT_TRUE(Sql(path, "INSERT INTO MonitorPointType VALUES('K1','沉降',1,'','',0,'');"
                          "INSERT INTO MonitorPoint VALUES('OLD','JC-1','K1',0,0,0,'');"));

    RecordingUi ui;
    // The two 水位 points stand apart in the input, so the grouping has to gather them.
    MonitorImportDialog dialog(
        {Point(L"SW-1", L"水位", 1.5), Point(L"JC-1", L"沉降", 7), Point(L"SW-2", L"水位", 100)},
        path, &ui);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 5000));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("监测点数据导入"));

    QTreeWidget* tree = dialog.typeTree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("水位")); // the new type first
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("沉降"));
    QTableWidget* list = dialog.pointList();
    ASSERT_EQ(list->columnCount(), 7);
    // The limit's name from Point() serves as the title of its column.
    EXPECT_EQ(list->horizontalHeaderItem(5)->text(), QStringLiteral("累积变化量指标"));
    // The first type is chosen from the start.
    EXPECT_EQ(Column(list, 1), (std::vector<QString>{"SW-1", "SW-2"}));
    // Numbers run within the chosen type: SW-2 is third in the input but 2 here.
    EXPECT_EQ(Column(list, 0), (std::vector<QString>{"1", "2"}));
    EXPECT_EQ(Column(list, 2), (std::vector<QString>{"1.5", "100"}));
    EXPECT_EQ(Column(list, 3), (std::vector<QString>{"2.5", "2.5"}));

    Choose(tree, 1);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
    // The new choice replaces the rows of the old one; nothing is appended.
    EXPECT_EQ(Column(list, 1), std::vector<QString>{"JC-1"});
    EXPECT_EQ(Column(list, 2), std::vector<QString>{"7"});

    // Nothing is written before OK.
    EXPECT_EQ(Rows(path, "SELECT count(*) FROM MonitorPoint"), std::vector<std::string>{"1"});
    QPushButton* ok = Button(dialog, QDialogButtonBox::AcceptRole);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("确定(&O)"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_NE(dialog.treeXml().find(L"Name=\"SW-2\""), std::wstring::npos);
    // JC-1 keeps its ID OLD while x goes from 0 to 7, so a known code is updated and not added
    // again. The new points have IDs made at run time, so these are read back from the table.
    EXPECT_EQ(Rows(path, "SELECT p.ID, p.CODE, t.CNAME, p.PX FROM MonitorPoint p JOIN "
                         "MonitorPointType t ON t.ID = p.MPTPID ORDER BY p.CODE"),
              (std::vector<std::string>{"OLD|JC-1|沉降|7.0",
                                        Rows(path, "SELECT ID FROM "
                                                   "MonitorPoint WHERE "
                                                   "CODE='SW-1'")[0] +
                                            "|SW-1|水位|1.5",
                                        Rows(path, "SELECT ID FROM MonitorPoint WHERE "
                                                   "CODE='SW-2'")[0] +
                                            "|SW-2|水位|100.0"}));
    // Three points with one limit each make three rows.
    EXPECT_EQ(Rows(path, "SELECT count(*) FROM MonitorPointIndex"), std::vector<std::string>{"3"});
    EXPECT_TRUE(ui.messages.empty());
}

TEST(MonitorImportDialog, CancelWritesNothingAndNoPointsShowAnEmptyTree)
{
    Application();
    ScratchFolder dir;
    const std::wstring path = dir.file(L"m.mon");
    {
        // The block destroys this dialog before the second one opens.
        MonitorImportDialog dialog({Point(L"SW-1", L"水位", 1)}, path);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 5000));
        QTest::mouseClick(Button(dialog, QDialogButtonBox::RejectRole), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.treeXml().empty());
        // The schema made on opening stays; no point went in.
        EXPECT_EQ(Rows(path, "SELECT count(*) FROM MonitorPoint"), std::vector<std::string>{"0"});
    }
    const std::wstring other = dir.file(L"other.mon");
    // Without points the file is not even made, neither on opening nor on OK, unlike the dialog
    // above, which made its schema at once.
    MonitorImportDialog dialog({}, other);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 5000));
    EXPECT_EQ(dialog.typeTree()->topLevelItemCount(), 0);
    EXPECT_EQ(dialog.pointList()->rowCount(), 0);
    QTest::mouseClick(Button(dialog, QDialogButtonBox::AcceptRole), Qt::LeftButton);
    EXPECT_TRUE(dialog.treeXml().empty());
    EXPECT_FALSE(vyplat::pathExists(other));
}
