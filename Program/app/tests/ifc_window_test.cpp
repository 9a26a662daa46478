// An IFC building model opened as a user: through 模型 > 加载 and its file
// dialog; the classification pane shows the building's storeys and the view
// draws the house. A long load is stopped from its progress window.
#include "ProgramHarness.h"

#include "CommandTable.h"
#include "IfcFixtures.h"
#include "ProgressDialog.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>

#include <fstream>

using namespace harness;

namespace {

QTreeWidgetItem* findItem(QTreeWidgetItem* item, const QString& text)
{
    if (item->text(0) == text)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = findItem(item->child(i), text))
            return found;
    return nullptr;
}

// The product the IFC reader is at, from the progress window's text
// ("正在读取（k/n）"); 0 before it reads products.
int readingStep(const QString& text)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("（(\\d+)/")).match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

TEST_F(ProgramUi, AnIfcHouseShowsItsStoreysInTheTreeAndIsDrawn)
{
    const std::string house = "/usr/share/assimp/models/IFC/AC14-FZK-Haus.ifc";
    if (!std::ifstream(house).good())
        GTEST_SKIP() << "assimp's IFC test model is not installed: " << house;
    MainFrame* frame = s_app->mainFrame();
    frame->runCommand("file.close");
    FileDialogAnswer answer(QStringLiteral("LoadDialog"), QString::fromStdString(house));
    frame->runCommand("model.load");
    ASSERT_TRUE(answer.answered);
    // The house's 110 shown products, each one entity.
    EXPECT_GE(model().count(), 100u);

    QTreeWidget* tree = frame->classPane();
    ASSERT_GE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* ground = nullptr;
    QTreeWidgetItem* roof = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (!ground)
            ground = findItem(tree->topLevelItem(i), QStringLiteral("0. Erdgeschoss"));
        if (!roof)
            roof = findItem(tree->topLevelItem(i), QStringLiteral("1. Dachgeschoss"));
    }
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(roof, nullptr);
    // The storeys hold the elements they contain.
    EXPECT_GT(ground->childCount(), 10);

    ModelView* view = frame->view();
    view->zoomAll();
    const QImage image = grabView();
    ASSERT_FALSE(image.isNull());
    long drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += (image.pixel(x, y) & 0xFFFFFF) != 0x333333u;
    // The house fills a good part of the view, and the background shows
    // around it.
    EXPECT_GT(drawn, long(image.width()) * image.height() / 10);
    EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0x333333u);
    EXPECT_FALSE(view->pickEntities(QPointF(view->width() / 2.0, view->height() / 2.0)).empty());
}

TEST_F(ProgramUi, ALongIfcLoadStoppedFromItsProgressWindowLeavesTheModelAsItWas)
{
    const std::string dir = scratchDir();
    const std::string large = dir + "/walls.ifc";
    const std::string small = dir + "/few walls.ifc";
    ASSERT_TRUE(ifcbench::WriteWalls(large, 40000));
    ASSERT_TRUE(ifcbench::WriteWalls(small, 12));
    MainFrame* frame = s_app->mainFrame();
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    const std::vector<DbObjectId> before = model().allIds();
    ASSERT_FALSE(before.empty());
    QTreeWidget* tree = frame->classPane();
    const int topItems = tree->topLevelItemCount();
    ASSERT_GE(topItems, 1);
    auto clickFirstItem = [tree] {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(tree->topLevelItem(0)).center());
    };

    const struct {
        const char* what;
        std::function<void(ProgressDialog*)> stop;
    } ways[] = {
        {"the cancel button",
         [](ProgressDialog* d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); }},
        {"Esc in the progress window",
         [](ProgressDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"Esc in the main window",
         [frame](ProgressDialog*) { QTest::keyClick(frame, Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        tree->setCurrentItem(nullptr);
        // Once the reader has built a few walls, the user clicks the
        // classification tree (nothing happens) and stops the load.
        int stoppedAt = 0;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            ProgressDialog* dialog = frame->progress().progressDialog();
            if (stoppedAt || !dialog || !dialog->cancelButton()->isVisible())
                return;
            const int step = readingStep(dialog->text());
            if (step < 3)
                return;
            clickFirstItem();
            way.stop(dialog);
            EXPECT_FALSE(dialog->cancelButton()->isEnabled());
            stoppedAt = step;
        });
        watch.start();
        FileDialogAnswer answer(QStringLiteral("LoadDialog"), QString::fromStdString(large));
        frame->runCommand("model.load");
        watch.stop();
        ASSERT_TRUE(answer.answered);
        ASSERT_GT(stoppedAt, 0) << "the load ended before the progress window offered to stop it";
        // Nothing of the file is left, the tree is as it was, no error is
        // reported and the progress window is gone.
        EXPECT_EQ(model().allIds(), before);
        EXPECT_EQ(tree->topLevelItemCount(), topItems);
        EXPECT_EQ(tree->currentItem(), nullptr);
        EXPECT_TRUE(doc()->lastError().isEmpty()) << doc()->lastError().toStdString();
        EXPECT_EQ(frame->progress().progressDialog(), nullptr);
    }

    // The program goes on: the next load adds the whole file, and the tree
    // takes clicks again.
    FileDialogAnswer answer(QStringLiteral("LoadDialog"), QString::fromStdString(small));
    frame->runCommand("model.load");
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(model().count(), before.size() + 12);
    tree->setCurrentItem(nullptr);
    clickFirstItem();
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
}

TEST_F(ProgramUi, AnIfcProductThatCannotBeMeshedIsNamedInTheWarningAfterTheLoad)
{
    // A wall that meshes and a proxy whose only body item is a text.
    const std::string path = scratchDir() + "/text proxy.ifc";
    std::ofstream(path, std::ios::binary)
        << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
           "FILE_NAME('t.ifc','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
           "#1=IFCPROJECT('proj',$,'P',$,$,$,$,$,$);\n"
           "#20=IFCLOCALPLACEMENT($,#21);\n#21=IFCAXIS2PLACEMENT3D(#22,$,$);\n"
           "#22=IFCCARTESIANPOINT((0.,0.,0.));\n#23=IFCDIRECTION((0.,0.,1.));\n"
           "#24=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#21,$);\n"
           "#30=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,4.,0.3);\n"
           "#31=IFCEXTRUDEDAREASOLID(#30,#21,#23,3.);\n"
           "#32=IFCSHAPEREPRESENTATION(#24,'Body','SweptSolid',(#31));\n"
           "#33=IFCPRODUCTDEFINITIONSHAPE($,$,(#32));\n"
           "#40=IFCTEXTLITERAL('x',#21,.LEFT.);\n"
           "#41=IFCSHAPEREPRESENTATION(#24,'Body','Annotation',(#40));\n"
           "#42=IFCPRODUCTDEFINITIONSHAPE($,$,(#41));\n"
           "#50=IFCWALL('wall-guid',$,'Wall',$,$,#20,#33,$,$);\n"
           "#51=IFCBUILDINGELEMENTPROXY('proxy-guid',$,'Sign',$,$,#20,#42,$,$);\n"
           "ENDSEC;\nEND-ISO-10303-21;\n";
    s_app->mainFrame()->runCommand("file.close");
    const size_t before = model().count();
    std::vector<QString> captions;
    s_app->setMessageBoxesShown(true); // the tests run without boxes otherwise
    const std::vector<QString> texts = answeringBoxes(
        QMessageBox::Ok, [&] { EXPECT_TRUE(doc()->append(QString::fromStdString(path), 0)); },
        &captions);
    s_app->setMessageBoxesShown(false);
    // The wall is loaded; one warning names the proxy with its reason.
    EXPECT_EQ(model().count(), before + 1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(captions[0], QStringLiteral("警告"));
    EXPECT_TRUE(
        texts[0].contains(QStringLiteral("IFCBUILDINGELEMENTPROXY #51 proxy-guid \"Sign\"")))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("IFCTEXTLITERAL #40 is not read")))
        << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains(QStringLiteral("#50"))) << texts[0].toStdString();
}
