// A geology model with construction chambers, opened with the chambers
// switched on in the configuration ("[SPECIAL] construction=1"): the bodies
// are drawn as without the switch, and the chamber stands where the
// model's own chamber mesh is, inside the bodies, also after 缩放 > 全部.
// Screenshots go to the build tree.
#include "ModelViewing.h"
#include "ProgramHarness.h"

#include <QnDbExtents.h>

using namespace harness;
using namespace viewing;

class ChambersInTheView : public ProgramUi {
protected:
    // The program's configuration with the chambers switched on or off, as
    // a user writes it into the file.
    static void setChambers(bool on)
    {
        const QString file = QString::fromStdString(scratchDir()) + QStringLiteral("/Config.ini");
        QFile ini(file);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(on ? "[SPECIAL]\r\nconstruction=1\r\n" : "[SPECIAL]\r\nconstruction=0\r\n");
        ini.close();
        s_app->useConfigFile(file);
    }
    // 缩放 > 全部 from the ribbon's zoom button menu, as a user chooses it.
    static void zoomAllFromTheRibbon()
    {
        QAction* action = s_app->mainFrame()->action("view.zoomAll");
        ASSERT_NE(action, nullptr);
        action->trigger();
    }
};

TEST_F(ChambersInTheView, AModelWithChambersIsDrawnWithItsChambersInsideTheBodies)
{
    MainFrame* f = s_app->mainFrame();
    // Without the switch: the picture every body gives.
    setChambers(false);
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
    s_app->command(QStringLiteral("operView leftfront"));
    ASSERT_NO_FATAL_FAILURE(zoomAllFromTheRibbon());
    const QImage without = grabView();
    savePicture(without, QStringLiteral("chambers-off.png"));
    EXPECT_TRUE(onLayer(CString(L"施工模型-硐室")).empty());
    const orvista::Box3 bodies = model().extents();

    // With it: the tree shows the chamber, and the view the same model.
    setChambers(true);
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
    ASSERT_NE(itemNamed(f->classPane(), QStringLiteral("施工硐室")), nullptr);
    const std::vector<DbObjectId> chambers = onLayer(CString(L"施工模型-硐室"));
    ASSERT_EQ(chambers.size(), 1u);
    s_app->command(QStringLiteral("operView leftfront"));
    ASSERT_NO_FATAL_FAILURE(zoomAllFromTheRibbon());
    const QImage with = grabView();
    savePicture(with, QStringLiteral("chambers-on.png"));
    expectModelAtCentre(with, "with the chambers", false);
    EXPECT_GT(modelPixels(with), modelPixels(without) * 9 / 10);

    // The chamber lies inside the bodies, along the model's chamber mesh
    // (the generator's tunnel runs along x at mid y, 62 m up, 40 to 160 m
    // from the model's corner).
    QnDbExtents box;
    ASSERT_TRUE(entityBounds(chambers.front(), box));
    EXPECT_GE(box.minPoint().x, bodies.min[0] + 30);
    EXPECT_LE(box.maxPoint().x, bodies.max[0] - 30);
    EXPECT_GE(box.minPoint().y, bodies.min[1] + 80);
    EXPECT_LE(box.maxPoint().y, bodies.max[1] - 80);
    EXPECT_GE(box.minPoint().z, bodies.min[2]);
    EXPECT_LE(box.maxPoint().z, bodies.max[2]);
    EXPECT_GT(box.maxPoint().x - box.minPoint().x, 100);

    // Alone, it is drawn in the middle of the view.
    std::vector<DbObjectId> others;
    for (const DbObjectId& id : model().allIds())
        if (id != chambers.front())
            others.push_back(id);
    SetEntitiesVisibility(others, false);
    s_app->command(QStringLiteral("redrawall"));
    const QImage alone = grabView();
    savePicture(alone, QStringLiteral("chamber-alone.png"));
    EXPECT_GT(modelPixels(alone), 100);
    int hits = 0;
    for (int y = 10; y < f->view()->height(); y += 20)
        for (int x = 10; x < f->view()->width(); x += 20) {
            const std::vector<DbObjectId> hit = f->view()->pickEntities(QPointF(x, y));
            if (!hit.empty()) {
                EXPECT_EQ(hit.front(), chambers.front());
                ++hits;
            }
        }
    EXPECT_GT(hits, 3);
    SetEntitiesVisibility(others, true);
    setChambers(false);
}
