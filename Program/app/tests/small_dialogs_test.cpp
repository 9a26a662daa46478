// The small dialogs and the type-code dialog as a user meets them (widgets
// only, no GL): what they show, what OK refuses, and what they keep.
#include "ViewDialogs.h"
#include "TypeCodeDialog.h"

#include "orvista/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Creates the process's one QApplication on the first call and returns the same one later, so each
// test can call this first whatever order the tests run in. It is never deleted.
QApplication* application()
{
    if (!qApp) {
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // are static rather than locals of this call.
        static int argc = 1;
        static char name[] = "OrvistaDialogTests";
        static char* argv[] = {name, nullptr};
        // The platform plugin is picked while QApplication is constructed, so this has to come
        // before the `new`; with "offscreen" no display is needed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(qApp);
}

// The texts of the message boxes that come up while `work` runs; each is
// answered with OK.
QStringList boxesDuring(const std::function<void()>& work)
{
    QStringList texts;
    QTimer timer;
    timer.setInterval(20);
    // A modal box runs its own event loop inside `work`, and the timer fires in that loop. Closing
    // the box there lets `work` go on; without it the test would hang. If `work` opens no box it
    // returns without a tick and the list stays empty. Other kinds of window are left alone.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                // Caption and text are joined as "caption|text", the form that the expectations
                // below compare with.
                texts << box->windowTitle() + QLatin1Char('|') + box->text();
                box->done(QMessageBox::Ok);
            }
    });
    timer.start();
    work();
    return texts;
}

// Presses OK on a dialog that is shown; whether it closed accepted, with
// the boxes that came up.
template <class D> bool pressOk(D& dialog, QStringList& boxes)
{
    // The same dialog is pressed several times in some tests, so an Accepted left by an earlier
    // press must not count for this one.
    dialog.setResult(0);
    boxes = boxesDuring([&] { dialog.accept(); });
    // The qualified call reads the result code kept by QDialog itself, whatever D declares under
    // that name.
    return !dialog.isVisible() && dialog.QDialog::result() == QDialog::Accepted;
}

} // namespace

TEST(SmallDialogs, TheGridDialogTakesCellsFromATenthToAThousandMetres)
{
    application();
    // Both limits are themselves allowed: 0.1 and 1000 pass, while 0.05 and 1000.5 fall just
    // outside. Each refused case has one bad value and expects one box.
    const struct {
        const char* length;
        const char* width;
        bool ok;
    } cases[] = {{"0.05", "1", false},
                 {"1", "1000.5", false},
                 {"abc", "1", false},
                 {"0.1", "1000", true},
                 {"2.5", "3", true}};
    for (const auto& c : cases) {
        // A new dialog for each case, so that the starting text "1" is checked every time and no
        // value carries over.
        GridDialog dialog;
        dialog.show();
        EXPECT_EQ(dialog.lengthEdit()->text(), QStringLiteral("1"));
        dialog.lengthEdit()->setText(QString::fromLatin1(c.length));
        dialog.widthEdit()->setText(QString::fromLatin1(c.width));
        QStringList boxes;
        EXPECT_EQ(pressOk(dialog, boxes), c.ok) << c.length << " " << c.width;
        EXPECT_EQ(boxes.size(), c.ok ? 0 : 1) << c.length << " " << c.width;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(dialog.cellLength, QString::fromLatin1(c.length).toDouble());
            EXPECT_DOUBLE_EQ(dialog.cellWidth, QString::fromLatin1(c.width).toDouble());
        } else {
            EXPECT_DOUBLE_EQ(dialog.cellLength, 1.0);
        }
    }
}

TEST(SmallDialogs, TheAltitudeDialogShowsTwoDecimalsAndRefusesWhatIsNoNumber)
{
    application();
    AltitudeDialog dialog;
    // Set before show(), after which the field holds the rounded text: 123.456 reads 123.46. The
    // member keeps its third decimal, which the loop checks after each refusal.
    dialog.altitude = 123.456;
    dialog.show();
    EXPECT_EQ(dialog.edit()->text(), QStringLiteral("123.46"));
    QStringList boxes;
    // "12m" shows that the whole text must be a number; a leading number is not enough.
    for (const char* bad : {"abc", "", "12m"}) {
        dialog.edit()->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(pressOk(dialog, boxes)) << bad;
        // Stops the test here if no box came up, since boxes[0] would then be out of range.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("错误|")));
        EXPECT_DOUBLE_EQ(dialog.altitude, 123.456);
    }
    // A negative altitude is a valid number and is taken.
    dialog.edit()->setText(QStringLiteral("-12.5"));
    EXPECT_TRUE(pressOk(dialog, boxes));
    EXPECT_DOUBLE_EQ(dialog.altitude, -12.5);
}

TEST(SmallDialogs, TheExplodeDialogRefusesRatiosOfZeroOrLessAndKeepsThreeDecimals)
{
    application();
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Config.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The three values match the three checks after show(): base point 2, mode 1 and ratio
        // 0.5. The enclosing block closes the file, so that the text is on disk before the dialog
        // reads it.
        f.write("[VIEWPARA]\nvpbasepnt=2\nvptype=1\nvpscale=0.5\n");
    }
    ExplodeParamDialog dialog(ini);
    dialog.show();
    EXPECT_EQ(dialog.basePointBox()->currentText(), QStringLiteral("顶面中心点"));
    EXPECT_EQ(dialog.modeBox()->currentText(), QStringLiteral("径向"));
    EXPECT_EQ(dialog.ratioEdit()->text(), QStringLiteral("0.5"));
    QStringList boxes;
    for (const char* bad : {"0", "-1", "x"}) {
        dialog.ratioEdit()->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(pressOk(dialog, boxes)) << bad;
        ASSERT_EQ(boxes.size(), 1);
    }
    // The loop ended with "x", so zero is entered once more to check the wording of its box.
    dialog.ratioEdit()->setText(QStringLiteral("0"));
    pressOk(dialog, boxes);
    EXPECT_EQ(boxes.value(0), QStringLiteral("错误|输入的值应该大于0。"));
    orvista::IniFile config;
    // Read from disk, not from the dialog: the refused presses must not have changed the stored
    // 0.5.
    config.load(ini.toStdWString());
    EXPECT_EQ(config.getString(L"VIEWPARA", L"vpscale", L""), L"0.5");

    dialog.basePointBox()->setCurrentIndex(4);
    dialog.modeBox()->setCurrentIndex(0);
    // Rounded to three decimals, 1.23456 becomes 1.235, both in the file and in settings(). The
    // two boxes are stored as their indexes, 4 and 0.
    dialog.ratioEdit()->setText(QStringLiteral("1.23456"));
    EXPECT_TRUE(pressOk(dialog, boxes));
    // Loaded again because `config` still holds the file as it was before this OK.
    config.load(ini.toStdWString());
    EXPECT_EQ(config.getString(L"VIEWPARA", L"vpbasepnt", L""), L"4");
    EXPECT_EQ(config.getString(L"VIEWPARA", L"vptype", L""), L"0");
    EXPECT_EQ(config.getString(L"VIEWPARA", L"vpscale", L""), L"1.235");
    EXPECT_DOUBLE_EQ(dialog.settings().ratio, 1.235);
    EXPECT_FALSE(dialog.isVisible());
}

namespace {

// A program folder with a catalogue: "T" (operator, no children), "S"
// (operator with a child "S1" that is an operator leaf), "F" (fixed).
struct CatalogueFolder {
    QTemporaryDir dir;
    QString file;
    CatalogueFolder()
    {
        // QFile::open creates no folders, so the path has to exist first.
        QDir(dir.path()).mkpath(QStringLiteral("Config/Property"));
        file = dir.filePath(QStringLiteral("Config/Property/QnStandardProperty.json"));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        // "code-3" lies two levels below "F", so finding it by ID at the end of the first test
        // takes a search into nested nodes.
        f.write("{\"F\": {\"ID\": \"F\", \"Fa\": {\"Fb\": {\"ID\": \"code-3\"}}},"
                " \"S\": {\"ID\": \"S\", \"IsOperator\": true,"
                "        \"S1\": {\"ID\": \"S1\", \"IsOperator\": true}},"
                " \"T\": {\"ID\": \"T\", \"IsOperator\": true}}");
    }
    QString folder() const { return dir.path() + QLatin1Char('/'); }
};

// Gives the first top-level item with exactly this label, or null when there is none.
QTreeWidgetItem* topItem(QTreeWidget* tree, const QString& label)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == label)
            return tree->topLevelItem(i);
    return nullptr;
}

} // namespace

TEST(TypeCodeDialog, RightClicksDecideWhereNodesGoAndOkWritesTheCatalogue)
{
    application();
    CatalogueFolder folder;
    TypeCodeDialog dialog(folder.folder());
    QTreeWidget* tree = dialog.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    // The tree lists the catalogue's keys in reverse: the file has F, S, T, and the tree starts
    // with T and ends with F.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("T"));
    EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("F"));

    // Which entries a right click enables.
    const struct {
        // Null is a click on no item, where only adding is possible. "F" is no operator node and
        // allows neither; "S" can take children but cannot be deleted while it has one; the leaves
        // "T" and "S1" allow both.
        QTreeWidgetItem* item;
        bool add, remove;
    } clicks[] = {
        {nullptr, true, false},
        {topItem(tree, QStringLiteral("F")), false, false},
        {topItem(tree, QStringLiteral("T")), true, true},
        {topItem(tree, QStringLiteral("S")), true, false},
        {topItem(tree, QStringLiteral("S"))->child(0), true, true},
    };
    for (const auto& c : clicks) {
        dialog.prepareMenu(c.item);
        EXPECT_EQ(dialog.addAction()->isEnabled(), c.add)
            << (c.item ? qPrintable(c.item->text(0)) : "-");
        EXPECT_EQ(dialog.deleteAction()->isEnabled(), c.remove);
    }

    // OK without a node is refused.
    dialog.show();
    dialog.prepareMenu(nullptr);
    QStringList boxes = boxesDuring([&] { dialog.accept(); });
    EXPECT_EQ(boxes, QStringList{QStringLiteral("实体类型编码|请选择一个有效类型代码项")});
    EXPECT_TRUE(dialog.isVisible());

    // Added at the top without a material; below a top-level leaf without
    // one; below a second-level leaf with an empty one.
    dialog.prepareMenu(nullptr);
    // The node goes below the item last given to prepareMenu, or to the top for null, and becomes
    // the tree's current item. Each addNode here therefore follows its own prepareMenu.
    dialog.addNode();
    QTreeWidgetItem* added = tree->currentItem();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text(0), QStringLiteral("默认名称"));
    EXPECT_EQ(added->parent(), nullptr);
    // An item's UserRole data is its key path from the root, one string per level: one key here,
    // two below "T", three below "S1". node() takes the same path.
    const std::string addedKey = added->data(0, Qt::UserRole).toStringList().value(0).toStdString();
    EXPECT_FALSE(dialog.catalogue().node({addedKey})->isMember("材质"));

    dialog.prepareMenu(topItem(tree, QStringLiteral("T")));
    dialog.addNode();
    QStringList path = tree->currentItem()->data(0, Qt::UserRole).toStringList();
    ASSERT_EQ(path.size(), 2);
    EXPECT_FALSE(dialog.catalogue().node({"T", path[1].toStdString()})->isMember("材质"));

    dialog.prepareMenu(topItem(tree, QStringLiteral("S"))->child(0));
    dialog.addNode();
    path = tree->currentItem()->data(0, Qt::UserRole).toStringList();
    ASSERT_EQ(path.size(), 3);
    EXPECT_TRUE(dialog.catalogue().node({"S", "S1", path[2].toStdString()})->isMember("材质"));

    // Renamed in the grid: the tree's label and the node follow.
    QTreeWidgetItem* nameRow = dialog.grid()->topLevelItem(0)->child(0);
    ASSERT_EQ(nameRow->text(0), QStringLiteral("名称"));
    EXPECT_TRUE(nameRow->flags() & Qt::ItemIsEditable);
    // Setting the text acts as an edit in the grid. The label is checked next, the node itself
    // through chosenNode() after OK.
    nameRow->setText(1, QStringLiteral("支护"));
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("支护"));

    // Deleted by its key; the node under "T" goes from the file too.
    dialog.prepareMenu(topItem(tree, QStringLiteral("T"))->child(0));
    // The key is read before deleteNode(), because the item is gone afterwards. It is element 1 of
    // the path, after "T".
    const std::string doomed = topItem(tree, QStringLiteral("T"))
                                   ->child(0)
                                   ->data(0, Qt::UserRole)
                                   .toStringList()
                                   .value(1)
                                   .toStdString();
    dialog.deleteNode();
    EXPECT_EQ(topItem(tree, QStringLiteral("T"))->childCount(), 0);
    EXPECT_FALSE(dialog.catalogue().document()["T"].isMember(doomed));

    // Selects the renamed node below "S1", since the last right click was on the node just
    // deleted.
    tree->setCurrentItem(topItem(tree, QStringLiteral("S"))->child(0)->child(0));
    boxes = boxesDuring([&] { dialog.accept(); });
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(dialog.chosenNode()["名称"].asString(), "支护");
    EXPECT_FALSE(dialog.saveFailed());

    orvista::TypeCodeCatalogue written;
    ASSERT_EQ(written.load(folder.file.toStdWString()), orvista::TypeCodeCatalogue::Status::Ok);
    // A fresh catalogue read from disk equals the one in memory, so OK has written the additions,
    // the renaming and the deletion together.
    EXPECT_EQ(written.document(), dialog.catalogue().document());
    Json::Value found;
    EXPECT_TRUE(TypeCodeDialog::FindTypeNodeById(folder.folder(), dialog.resultId(), found));
    EXPECT_TRUE(TypeCodeDialog::FindTypeNodeById(folder.folder(), QStringLiteral("code-3"), found));
    // "S1" has this ID in the file but by now also has a child, and the lookup does not return it.
    EXPECT_FALSE(TypeCodeDialog::FindTypeNodeById(folder.folder(), QStringLiteral("S1"), found));
}

TEST(TypeCodeDialog, AWriteThatFailsIsReportedAndTheChoiceStillCounts)
{
    application();
    CatalogueFolder folder;
    TypeCodeDialog dialog(folder.folder());
    // The file's place is taken by a folder: it cannot be replaced.
    QFile::remove(folder.file);
    // The dialog read the catalogue in its constructor, so its tree is already filled and only the
    // write on OK meets the folder.
    ASSERT_TRUE(QDir().mkpath(folder.file));
    dialog.show();
    // The first item is "T", whose ID is expected as the result below.
    dialog.tree()->setCurrentItem(dialog.tree()->topLevelItem(0));
    const QStringList boxes = boxesDuring([&] { dialog.accept(); });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("错误|类型编码文件无法保存")));
    EXPECT_TRUE(dialog.saveFailed());
    EXPECT_EQ(dialog.QDialog::result(), QDialog::Accepted);
    EXPECT_EQ(dialog.resultId(), QStringLiteral("T"));
}
