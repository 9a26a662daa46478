// The pieces of a geology cut as a user looks at them in the main window:
// choosing a cut's item in the geology tree highlights the pieces it holds,
// unticking the cut bodies' model in the integrated tree leaves the pieces
// drawn, and one side of a plane cut is looked at alone by unticking the
// other side's item. Screenshots go to the build tree.
#include "ModelViewing.h"
#include "ProgramHarness.h"

#include "GeoCutDialogs.h"
#include "GeoCutSession.h"
#include "ViewDialogs.h"

#include <QDir>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>

using namespace harness;
using namespace viewing;

namespace {

// Answers the windows a cut opens as a user would: the model is the
// geology tree's top item, message boxes are closed with OK and kept.
struct CutAnswers {
    std::vector<QString> texts;
};

void answeringCut(CutAnswers& a, const std::function<void()>& work)
{
    QTimer timer;
    timer.setInterval(30);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (clock.elapsed() > 30000) {
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            a.texts.push_back(box->text());
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        } else if (auto* altitude = qobject_cast<AltitudeDialog*>(modal)) {
            altitude->accept(); // the middle of what is shown
        } else if (auto* grid = qobject_cast<GridDialog*>(modal)) {
            grid->lengthEdit()->setText(QStringLiteral("60"));
            grid->widthEdit()->setText(QStringLiteral("80"));
            grid->accept();
        } else if (auto* choice = qobject_cast<CutModelDialog*>(modal)) {
            if (choice->Tree()->topLevelItemCount() > 0)
                choice->Tree()->setCurrentItem(choice->Tree()->topLevelItem(0));
            choice->accept();
        }
    });
    timer.start();
    work();
}

// A click on a tree item's text, as a user chooses it.
void clickItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    ASSERT_NE(item, nullptr);
    tree->scrollToItem(item);
    QApplication::processEvents();
    const QRect rect = tree->visualItemRect(item);
    ASSERT_FALSE(rect.isEmpty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(rect.left() + 40, rect.center().y()));
    QApplication::processEvents();
}

// The item chosen with a click, then its tick changed with the space bar.
void toggleTick(QTreeWidget* tree, QTreeWidgetItem* item)
{
    clickItem(tree, item);
    ASSERT_EQ(tree->currentItem(), item);
    QTest::keyClick(tree->viewport(), Qt::Key_Space);
    QApplication::processEvents();
}

} // namespace

class CutPieces : public ProgramUi {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openGeologyFrom("leftfront")); }
    void TearDown() override
    {
        GeoCutSession::of(*frame()).exit();
        frame()->trees().setSelection({});
        frame()->trees().setTreeKind(TreeController::Kind::Integrated);
    }
    static MainFrame* frame() { return s_app->mainFrame(); }

    static void clickRibbon(const char* name) { harness::clickRibbon(frame(), name); }

    // A plane cut of the geology model through the ribbon, from choosing
    // the model to "剖切完成。".
    static void cut(const char* command)
    {
        frame()->action("tree.geology")->trigger();
        CutAnswers place;
        answeringCut(place, [&] { clickRibbon(command); });
        ASSERT_TRUE(place.texts.empty());
        CutAnswers done;
        answeringCut(done, [&] { clickRibbon("geocut.start"); });
        ASSERT_EQ(done.texts.size(), 1u);
        ASSERT_EQ(done.texts[0], QStringLiteral("剖切完成。"));
    }
};

// The entities a pick meets first on a grid over the view, each hit once.
std::vector<DbObjectId> pickedOnGrid(ModelView* view)
{
    std::vector<DbObjectId> hits;
    for (int y = 10; y < view->height(); y += 25)
        for (int x = 10; x < view->width(); x += 25) {
            const std::vector<DbObjectId> hit = view->pickEntities(QPointF(x, y));
            if (!hit.empty())
                hits.push_back(hit.front());
        }
    return hits;
}

bool holds(const std::vector<DbObjectId>& ids, const DbObjectId& id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST_F(CutPieces, TheItemsOfACutShowItsPiecesApartFromTheBodies)
{
    MainFrame* f = frame();
    ModelView* view = f->view();
    const struct {
        const char* command;
        const char* root;
        const char* name;
        bool halves; // the plane halves every body upright (seen as two halves)
    } cases[] = {
        {"geocut.vertical", "竖直剖切1", "vertical", true},
        // Through every body, its upper side covering most of the top.
        {"geocut.inclined", "竖直剖切1", "inclined", false},
        // At the middle elevation, through one stratum.
        {"geocut.horizontal", "竖直剖切1", "horizontal", false},
        {"geocut.grid", "栅格剖切1", "grid", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
        s_app->command(QStringLiteral("operView leftfront"));
        view->zoomAll();
        ASSERT_NO_FATAL_FAILURE(cut(c.command));
        const QImage whole = grabView();
        const int wholePixels = modelPixels(whole);

        // The geology tree: the cut's item below the model, an item per
        // side (or the grid's sections) below it.
        ClassTreePane* geo = f->geologyPane();
        QTreeWidgetItem* result = itemNamed(geo, QString::fromUtf8(c.root));
        ASSERT_NE(result, nullptr);
        ASSERT_GE(result->childCount(), 1);
        const int sides = result->childCount();
        const bool twoSides = sides == 2;
        const CString layerA = geo->itemData(result->child(0))->geo->m_strLayer;
        const std::vector<DbObjectId> sideA = onLayer(layerA);
        ASSERT_FALSE(sideA.empty());
        std::vector<DbObjectId> sideB;
        if (twoSides)
            sideB = onLayer(geo->itemData(result->child(1))->geo->m_strLayer);

        // Choosing a side's item highlights the pieces it holds, and the
        // view shows them highlighted.
        clickItem(geo, result->child(0));
        std::vector<DbObjectId> selected = frameworkSelection(), expected = sideA;
        std::sort(selected.begin(), selected.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected);
        const QImage chosen = grabView();
        savePicture(chosen, QStringLiteral("%1-side-chosen.png").arg(c.name));
        EXPECT_GT(differingPixels(whole, chosen), 300);
        f->trees().setSelection({});

        // The bodies' model unticked in the integrated tree: back in the
        // geology view the pieces are still drawn, where the bodies were.
        f->action("tree.integrated")->trigger();
        ClassTreePane* tree = f->classPane();
        QTreeWidgetItem* bodies = itemNamed(tree, QStringLiteral("工程地质模型"));
        ASSERT_NO_FATAL_FAILURE(toggleTick(tree, bodies));
        ASSERT_EQ(bodies->checkState(0), Qt::Unchecked);
        f->action("tree.geology")->trigger();
        const QImage pieces = grabView();
        savePicture(pieces, QStringLiteral("%1-bodies-hidden.png").arg(c.name));
        const std::vector<DbObjectId> seen = pickedOnGrid(view);
        ASSERT_FALSE(seen.empty()) << "the view is empty with the bodies hidden";
        for (const DbObjectId& id : seen)
            EXPECT_TRUE(holds(sideA, id) || holds(sideB, id)) << "not a piece";
        if (c.halves) {
            // Closed pieces fill the bodies' place.
            EXPECT_GT(modelPixels(pieces), wholePixels * 8 / 10);
        }

        // The cut's items in the integrated tree: the other side unticked,
        // one side is drawn alone.
        f->action("tree.integrated")->trigger();
        QTreeWidgetItem* group = itemNamed(tree, QString::fromUtf8(c.root));
        ASSERT_NE(group, nullptr) << "the cut is not in the integrated tree";
        // (The geology tree was built anew: its items are other ones now.)
        ASSERT_EQ(group->childCount(), sides);
        if (twoSides) {
            ASSERT_NO_FATAL_FAILURE(toggleTick(tree, group->child(1)));
            f->action("tree.geology")->trigger();
            const QImage alone = grabView();
            savePicture(alone, QStringLiteral("%1-one-side.png").arg(c.name));
            const std::vector<DbObjectId> now = pickedOnGrid(view);
            ASSERT_FALSE(now.empty());
            for (const DbObjectId& id : now)
                EXPECT_TRUE(holds(sideA, id)) << "a piece of the other side is drawn";
            if (c.halves) {
                EXPECT_LT(modelPixels(alone), modelPixels(pieces) * 8 / 10);
                EXPECT_GT(modelPixels(alone), modelPixels(pieces) / 5);
            }
        }
        if (c.halves) {
            // Saved and opened again, the cut's items still lead to its
            // pieces: choosing the first side highlights them.
            f->action("tree.integrated")->trigger();
            const QString project =
                QString::fromStdString(scratchDir()) + QStringLiteral("/剖切件.vypx");
            ASSERT_TRUE(doc()->save(project)) << doc()->lastError().toStdString();
            ASSERT_TRUE(doc()->open(project)) << doc()->lastError().toStdString();
            QTreeWidgetItem* again = itemNamed(tree, QString::fromUtf8(c.root));
            ASSERT_NE(again, nullptr);
            ASSERT_EQ(again->childCount(), sides);
            clickItem(tree, again->child(0));
            std::vector<DbObjectId> reopened = frameworkSelection();
            EXPECT_EQ(reopened.size(), sideA.size());
            for (const DbObjectId& id : reopened)
                EXPECT_EQ(model().find(id)->layer, std::wstring(layerA.GetString()));
        }
    }
}
