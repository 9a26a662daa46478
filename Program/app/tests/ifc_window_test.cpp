// An IFC building model opened as a user: through 模型 > 加载 and its file
// dialog; the classification pane shows the building's storeys and the view
// draws the house.
#include "ProgramHarness.h"

#include "CommandTable.h"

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

} // namespace

TEST_F(ProgramUi, AnIfcHouseShowsItsStoreysInTheTreeAndIsDrawn)
{
    const std::string house = "/usr/share/assimp/models/IFC/AC14-FZK-Haus.ifc";
    if (!std::ifstream(house).good())
        GTEST_SKIP() << "assimp's IFC test model is not installed: " << house;
    MainFrame* frame = s_app->mainFrame();
    frame->runCommand("file.close");
    FileDialogAnswer answer(QStringLiteral("LoadDialog"), QString::fromStdString(house));
    frame->runCommand(cmd::kLoadModel);
    ASSERT_TRUE(answer.answered);
    // The house's 110 shown products, each one entity.
    EXPECT_GE(model().count(), 100u);

    QTreeWidget* tree = frame->classTree();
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
