// Solid booleans of two selected bodies and the geology cut, as a user
// meets them on the synthetic geology model through the ribbon: the first
// body takes the union, difference or intersection (its volume checked
// against CGAL's on the same triangles), a boolean that fails or leaves
// nothing leaves both bodies and says so, and a horizontal, a vertical and a grid cut run from
// choosing the model to "剖切完成。" with the cut plane and the pieces in the
// view and the pieces' layers in the geology tree.
#include "ProgramHarness.h"
#include "SolidOracle.h"

#include "AssociationPane.h"
#include "AssociationRecords.h"
#include "GeoCutDialogs.h"
#include "GeoCutSession.h"
#include "ViewDialogs.h"
#include "vyplat/Text.h"

#include <DragHandler.h>
#include <QnGpOsgModelObject.h>
#include <QnGsOsgNode.h>

#include <osg/NodeVisitor>
#include <osg/TriangleFunctor>

#include <QDir>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

using namespace harness;

namespace {

const QString& shotDir()
{
    static const QString dir = [] {
        const QString d = QString::fromStdString(SCREENSHOT_DIR);
        QDir().mkpath(d);
        return d;
    }();
    return dir;
}

// Triangles drawn below a scene node.
size_t drawnTriangles(osg::Node* node)
{
    struct Count {
        size_t* n = nullptr;
        void operator()(const osg::Vec3&, const osg::Vec3&, const osg::Vec3&) const { ++*n; }
    };
    struct Visitor : osg::NodeVisitor {
        Visitor() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Drawable& drawable) override
        {
            osg::TriangleFunctor<Count> count;
            count.n = &n;
            drawable.accept(count);
        }
        size_t n = 0;
    } visitor;
    if (node)
        node->accept(visitor);
    return visitor.n;
}

oracle::Soup soupOf(const orvista::MeshEntity& m) { return {m.vertices, m.triangles}; }

// What the dialogs and message boxes of a command are answered with; every
// message box is kept (text and caption) and closed with OK.
struct Answers {
    QString elevation;             // the altitude dialog's text (empty: as it starts)
    QString cellLength, cellWidth; // the grid dialog's texts
    bool cancelChoice = false;     // the cut-model dialog: cancelled, or its top item chosen
    std::function<void()> chosen;  // run once the cut-model dialog's item is chosen, before OK
    std::vector<QString> texts, captions, details;
    int dialogs = 0;
};

// Runs `work` while a timer answers the windows it opens; a window left
// open for 30 seconds is rejected, so that a test fails instead of hanging.
void answering(Answers& a, const std::function<void()>& work)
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
            a.captions.push_back(box->windowTitle());
            a.details.push_back(box->informativeText());
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        } else if (auto* altitude = qobject_cast<AltitudeDialog*>(modal)) {
            ++a.dialogs;
            if (!a.elevation.isEmpty())
                altitude->edit()->setText(a.elevation);
            altitude->accept();
        } else if (auto* grid = qobject_cast<GridDialog*>(modal)) {
            ++a.dialogs;
            grid->lengthEdit()->setText(a.cellLength);
            grid->widthEdit()->setText(a.cellWidth);
            grid->accept();
        } else if (auto* choice = qobject_cast<CutModelDialog*>(modal)) {
            ++a.dialogs;
            if (a.cancelChoice) {
                choice->reject();
            } else {
                if (choice->Tree()->topLevelItemCount() > 0)
                    choice->Tree()->setCurrentItem(choice->Tree()->topLevelItem(0));
                if (a.chosen)
                    a.chosen();
                choice->accept();
            }
        }
    });
    timer.start();
    work();
}

} // namespace

class SolidsAndCuts : public ProgramUi {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openGeologyFrom("leftfront")); }
    void TearDown() override
    {
        GeoCutSession::of(*frame()).exit();
        frame()->trees().setSelection({});
        frame()->trees().setTreeKind(TreeController::Kind::Integrated);
    }
    static MainFrame* frame() { return s_app->mainFrame(); }

    // The ribbon button of a command: its category becomes the active one
    // and the button is clicked as a user clicks it.
    static void clickRibbon(const char* name) { harness::clickRibbon(frame(), name); }
    static int categoryIndex(const QString& name)
    {
        Ribbon* ribbon = frame()->ribbon();
        for (int i = 0; i < ribbon->count(); ++i)
            if (ribbon->tabText(i) == name)
                return i;
        return -1;
    }
    // The first entity of that name.
    static DbObjectId named(const wchar_t* name) { return model().named(name); }
    // One body alone, from the left front, the others shown again after.
    QImage firstAloneFromLeftFront(const DbObjectId& body)
    {
        SetEntitiesVisibility(model().allIds(), false);
        SetEntitiesVisibility({body}, true);
        s_app->command(QStringLiteral("redrawall"));
        s_app->command(QStringLiteral("operView leftfront"));
        const QImage image = grabView();
        SetEntitiesVisibility(model().allIds(), true);
        s_app->command(QStringLiteral("redrawall"));
        return image;
    }

    static void savePicture(const QImage& image, const QString& name)
    {
        const QString path = shotDir() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
};

TEST_F(SolidsAndCuts, TheFirstBodyTakesTheBooleanWithTheVolumeCgalGives)
{
    // The limestone and the grade-III rock mass overlap in part.
    const struct {
        const char* command;
        oracle::Boolean op;
        const char* picture;
    } cases[] = {
        {"solid.union", oracle::Boolean::Union, "solid-union.png"},
        {"solid.difference", oracle::Boolean::Difference, "solid-difference.png"},
        {"solid.intersection", oracle::Boolean::Intersection, "solid-intersection.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
        const DbObjectId first = named(L"灰岩"), second = named(L"III级围岩");
        ASSERT_FALSE(first.isNull());
        ASSERT_FALSE(second.isNull());
        const auto a = model().find(first), b = model().find(second);
        ASSERT_TRUE(a && b);
        const double origin[3] = {a->vertices[0], a->vertices[1], a->vertices[2]};
        double expected = 0, before = 0;
        ASSERT_TRUE(oracle::BooleanVolume(soupOf(*a), soupOf(*b), c.op, origin, expected));
        ASSERT_TRUE(oracle::ClosedSolidVolume(soupOf(*a), origin, before));
        ASSERT_GT(std::fabs(expected - before), 1.0); // the boolean changes the volume

        frame()->trees().setSelection({first, second});
        Answers answers;
        answering(answers, [&] { clickRibbon(c.command); });
        EXPECT_TRUE(answers.texts.empty()) << answers.texts.front().toStdString();

        const auto result = model().find(first), other = model().find(second);
        ASSERT_TRUE(result && other);
        double volume = 0;
        ASSERT_TRUE(oracle::ClosedSolidVolume(soupOf(*result), origin, volume))
            << "the result is no closed solid";
        EXPECT_NEAR(volume, expected, 1e-9 * expected);
        // The first body keeps what it was besides its shape; the second is
        // not touched.
        EXPECT_EQ(result->name, a->name);
        EXPECT_EQ(result->guid, a->guid);
        EXPECT_EQ(result->layer, a->layer);
        EXPECT_EQ(other->vertices, b->vertices);
        EXPECT_EQ(other->triangles, b->triangles);

        // The result's picture: the first body alone, from the front.
        frame()->trees().setSelection({});
        SetEntitiesVisibility(model().allIds(), false);
        SetEntitiesVisibility({first}, true);
        s_app->command(QStringLiteral("redrawall"));
        s_app->command(QStringLiteral("operView front"));
        savePicture(grabView(), QString::fromLatin1(c.picture));
        s_app->command(QStringLiteral("operView leftfront"));
        // The stored normals of the old shape are gone with it.
        QnDbEntity* entity = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(entity, first, WqDb::kForRead), Ncad::eOk);
        EXPECT_EQ(VySpTriMesh::cast(entity)->NormalArray().length(), 0);
        entity->close();

        // The view draws every triangle of the new shape, not the ranges of
        // triangles it kept from the old one.
        ASSERT_EQ(vydbOpenQnDbEntity(entity, first, WqDb::kForRead), Ncad::eOk);
        auto* node = dynamic_cast<QnGsOsgNode*>(entity->gsNode());
        const size_t drawn = node ? drawnTriangles(node->osgNode()) : 0;
        entity->close();
        EXPECT_EQ(drawn, result->triangles.size() / 3);
    }
}

TEST_F(SolidsAndCuts, AFailedOrEmptyBooleanLeavesBothBodiesAndSaysSo)
{
    // Bodies far apart have an empty intersection, told as such (no body
    // can hold it); the open terrain surface is no solid to unite.
    const struct {
        const char* command;
        const wchar_t* first;
        const wchar_t* second;
        const char* text;
        const char* caption;
    } cases[] = {
        {"solid.intersection", L"粉质黏土", L"灰岩", "实体交集的结果为空，两个实体均未改变。",
         "提示"},
        {"solid.union", L"地表地形面", L"灰岩", "实体并集运算失败", "错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const DbObjectId first = named(c.first), second = named(c.second);
        ASSERT_FALSE(first.isNull());
        ASSERT_FALSE(second.isNull());
        const auto a = model().find(first), b = model().find(second);
        frame()->trees().setSelection({first, second});
        Answers answers;
        answering(answers, [&] { clickRibbon(c.command); });
        ASSERT_EQ(answers.texts.size(), 1u);
        EXPECT_TRUE(answers.texts[0].startsWith(QString::fromUtf8(c.text)))
            << answers.texts[0].toStdString();
        EXPECT_EQ(answers.captions[0], QString::fromUtf8(c.caption));
        const auto afterA = model().find(first), afterB = model().find(second);
        EXPECT_EQ(afterA->vertices, a->vertices);
        EXPECT_EQ(afterA->triangles, a->triangles);
        EXPECT_EQ(afterB->vertices, b->vertices);
        EXPECT_EQ(afterB->triangles, b->triangles);
    }

    // One or three selected bodies: nothing happens, and nothing is said.
    const DbObjectId bodies[3] = {named(L"灰岩"), named(L"III级围岩"), named(L"粉质黏土")};
    const auto limestone = model().find(bodies[0]);
    for (size_t n : {1u, 3u}) {
        frame()->trees().setSelection(std::vector<DbObjectId>(bodies, bodies + n));
        Answers answers;
        answering(answers, [&] { clickRibbon("solid.union"); });
        EXPECT_TRUE(answers.texts.empty()) << n;
        EXPECT_EQ(model().find(bodies[0])->vertices, limestone->vertices) << n;
    }
}

TEST_F(SolidsAndCuts, BooleansOfBodiesAsUsersHaveThemKeepOnlyCheckedSolids)
{
    // Bodies shaped like users' (each stratum on its own grid, so that
    // strata that touch share a contact sampled differently on each side;
    // fault blocks touching along the fault; a lens filling its host's
    // cavity; borehole segments end to end), the model turned about the
    // vertical axis as survey grids are against a model's strike. A body
    // takes a result only when it is a closed solid with CGAL's volume;
    // any other outcome is said and leaves both bodies as they were.
    static const std::string path = [] {
        const std::string p = scratchDir() + "/层状实体.qnqmd";
        EXPECT_EQ(run({GEO_FIXTURE_EXE, p, "--layered-solids", "--turn=30"}), 0);
        return p;
    }();
    const struct {
        const char* command;
        oracle::Boolean op;
        const wchar_t* first;
        const wchar_t* second;
    } cases[] = {
        {"solid.union", oracle::Boolean::Union, L"stratum 2 footwall", L"stratum 2 hanging wall"},
        {"solid.intersection", oracle::Boolean::Intersection, L"stratum 2 footwall",
         L"stratum 2 hanging wall"},
        {"solid.difference", oracle::Boolean::Difference, L"stratum 3 footwall",
         L"stratum 3 hanging wall"},
        {"solid.union", oracle::Boolean::Union, L"stratum 1", L"stratum 2"},
        {"solid.intersection", oracle::Boolean::Intersection, L"stratum 1", L"stratum 2"},
        {"solid.union", oracle::Boolean::Union, L"host", L"lens"},
        {"solid.difference", oracle::Boolean::Difference, L"host", L"lens"},
        {"solid.difference", oracle::Boolean::Difference, L"segment 1", L"segment 2"},
        {"solid.union", oracle::Boolean::Union, L"segment 2", L"segment 3"},
    };
    int kept = 0, told = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + vyplat::wideToUtf8(c.first) + ", " +
                     vyplat::wideToUtf8(c.second));
        ASSERT_TRUE(doc()->open(QString::fromStdString(path))) << doc()->lastError().toStdString();
        const DbObjectId first = named(c.first), second = named(c.second);
        ASSERT_FALSE(first.isNull());
        ASSERT_FALSE(second.isNull());
        const auto a = model().find(first), b = model().find(second);
        ASSERT_TRUE(a && b);
        const double origin[3] = {a->vertices[0], a->vertices[1], a->vertices[2]};
        double before = 0, expected = 0;
        ASSERT_TRUE(oracle::ClosedSolidVolume(soupOf(*a), origin, before));
        const bool cgal = oracle::BooleanVolume(soupOf(*a), soupOf(*b), c.op, origin, expected);

        frame()->trees().setSelection({first, second});
        Answers answers;
        answering(answers, [&] { clickRibbon(c.command); });
        const auto result = model().find(first), other = model().find(second);
        ASSERT_TRUE(result && other);
        EXPECT_EQ(other->vertices, b->vertices);
        EXPECT_EQ(other->triangles, b->triangles);
        if (answers.texts.empty()) {
            // Kept: a closed solid that does not cross itself, with the
            // volume CGAL's corefinement gives.
            ++kept;
            double volume = 0;
            ASSERT_TRUE(oracle::ClosedSolidVolume(soupOf(*result), origin, volume))
                << "the result is no closed solid";
            ASSERT_TRUE(cgal);
            EXPECT_NEAR(volume, expected, 1e-6 * std::fabs(expected));
            continue;
        }
        // Told: the first body is as it was.
        ++told;
        ASSERT_EQ(answers.texts.size(), 1u);
        EXPECT_EQ(result->vertices, a->vertices);
        EXPECT_EQ(result->triangles, a->triangles);
        if (answers.captions[0] == QStringLiteral("提示")) {
            // Empty: so for CGAL too (touching bodies share no volume).
            EXPECT_TRUE(answers.texts[0].contains(QStringLiteral("的结果为空")))
                << answers.texts[0].toStdString();
            if (cgal)
                EXPECT_LT(std::fabs(expected), 1e-6 * before);
        } else {
            EXPECT_EQ(answers.captions[0], QStringLiteral("错误"));
            EXPECT_TRUE(answers.texts[0].contains(QStringLiteral("两个实体均未改变")))
                << answers.texts[0].toStdString();
        }
    }
    // The first of two selected bodies is the first in the model. Some of
    // these results are sound solids, and the program keeps them.
    EXPECT_GE(kept, 2);
    std::printf("booleans of users' bodies: %d kept, %d told\n", kept, told);
}

namespace {

// The entities on layers the cuts made ("GeoCut,<GUID>").
std::vector<DbObjectId> cutPieces(const ModelQuery& query)
{
    std::vector<DbObjectId> pieces;
    for (const DbObjectId& id : query.allIds())
        if (auto m = query.find(id); m && m->layer.rfind(L"GeoCut,", 0) == 0)
            pieces.push_back(id);
    return pieces;
}

std::vector<DbObjectId> onPlaneLayer(const ModelQuery& query)
{
    std::vector<DbObjectId> out;
    for (const DbObjectId& id : query.allIds())
        if (auto m = query.find(id); m && m->layer == L"GeoCut-plane")
            out.push_back(id);
    return out;
}

double minZ(const orvista::MeshEntity& m)
{
    double z = m.vertices.at(2);
    for (size_t i = 2; i < m.vertices.size(); i += 3)
        z = std::min(z, m.vertices[i]);
    return z;
}

double maxZ(const orvista::MeshEntity& m)
{
    double z = m.vertices.at(2);
    for (size_t i = 2; i < m.vertices.size(); i += 3)
        z = std::max(z, m.vertices[i]);
    return z;
}

} // namespace

TEST_F(SolidsAndCuts, ACutRunsFromChoosingTheModelToThePiecesInTheTreeAndTheView)
{
    const auto sandstone = model().find(named(L"砂岩下段"));
    ASSERT_TRUE(sandstone);
    const double elevation = (minZ(*sandstone) + maxZ(*sandstone)) / 2;
    // Each cut, with how far the dragger lifts the plane before the cut and
    // the one body the plane then crosses (null: every body).
    const struct {
        const char* command;
        int mode;
        double lift;
        const wchar_t* crossed;
        const char* root;
        const char* name;
    } cases[] = {
        {"geocut.horizontal", 0, 0.0, L"砂岩下段", "竖直剖切1", "horizontal"},
        {"geocut.horizontal", 0, 10.0, L"砂岩上段", "竖直剖切1", "horizontal-lifted"},
        {"geocut.vertical", 1, 0.0, nullptr, "竖直剖切1", "vertical"},
        {"geocut.inclined", 2, 0.0, nullptr, "竖直剖切1", "inclined"},
        {"geocut.grid", 3, 0.0, nullptr, "栅格剖切1", "grid"},
    };
    MainFrame* f = frame();
    ModelView* view = f->view();
    GeoCutSession& session = GeoCutSession::of(*f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
        s_app->command(QStringLiteral("operView leftfront"));
        view->zoomAll();
        // The cut works on the geology view: only the engineering-geology
        // model is shown.
        f->runCommand("tree.geology");
        const QImage before = grabView();
        ClassTreePane* tree = f->geologyPane();
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        const CString modelId = tree->itemData(tree->topLevelItem(0))->id();
        // The model as it stands: its strata beside the open fault surface.
        const std::vector<DbObjectId> inModel = f->trees().geoItemEntityIds(modelId);
        const DbObjectId fault = named(L"F1断层面");
        ASSERT_NE(std::find(inModel.begin(), inModel.end(), fault), inModel.end());
        std::vector<DbObjectId> bodies;
        double bodiesVolume = 0;
        const double origin[3] = {sandstone->vertices[0], sandstone->vertices[1],
                                  sandstone->vertices[2]};
        for (const DbObjectId& id : inModel) {
            double v = 0;
            if (oracle::ClosedSolidVolume(soupOf(*model().find(id)), origin, v)) {
                bodiesVolume += v;
                bodies.push_back(id);
            }
        }
        ASSERT_GE(bodies.size(), 4u);
        ASSERT_GT(bodiesVolume, 0);

        // The command's dialogs: the elevation or the grid, then the model.
        Answers begin;
        begin.elevation = QString::number(elevation, 'f', 2);
        begin.cellLength = QStringLiteral("60");
        begin.cellWidth = QStringLiteral("80");
        answering(begin, [&] { clickRibbon(c.command); });
        EXPECT_EQ(begin.dialogs, c.mode == 1 || c.mode == 2 ? 1 : 2);
        EXPECT_TRUE(begin.texts.empty());
        ASSERT_FALSE(session.cutPlane.isNull());
        EXPECT_EQ(session.modelId, modelId);
        EXPECT_EQ(session.mode, c.mode);
        EXPECT_EQ(onPlaneLayer(model()), std::vector<DbObjectId>{session.cutPlane});
        // The cut category is up, and the cut plane follows the move dragger.
        const int cutting = categoryIndex(QStringLiteral("剖切"));
        ASSERT_GE(cutting, 0);
        EXPECT_TRUE(f->ribbon()->isTabVisible(cutting));
        EXPECT_EQ(f->ribbon()->currentIndex(), cutting);
        EXPECT_EQ(view->mode(), ModelView::Mode::DragEntities);
        EXPECT_EQ(view->viewStatus().dragger, 12);
        EXPECT_EQ(frameworkSelection(), std::vector<DbObjectId>{session.cutPlane});

        // The cut plane is drawn: the view changed, and somewhere it is the
        // first thing a pick meets, at the elevation for a horizontal cut
        // (looked at without the dragger, which is drawn over everything).
        s_app->command(QStringLiteral("Drag_EntityStop"));
        const QImage withPlane = grabView();
        EXPECT_GT(differingPixels(before, withPlane), 500);
        savePicture(withPlane, QStringLiteral("geocut-%1-plane.png").arg(c.name));
        int planeHits = 0;
        for (int y = 20; y < view->height(); y += 40)
            for (int x = 20; x < view->width(); x += 40) {
                const auto hit = view->pickEntities(QPointF(x, y));
                if (hit.empty() || hit.front() != session.cutPlane)
                    continue;
                ++planeHits;
                double px = 0, py = 0, pz = 0;
                if (c.mode == 0) {
                    ASSERT_TRUE(view->pickWorld(QPointF(x, y), px, py, pz));
                    EXPECT_NEAR(pz, elevation, 0.05);
                }
            }
        EXPECT_GT(planeHits, 3);

        // Turning and moving the plane are the rotate and move draggers.
        clickRibbon("geocut.rotatePlane");
        EXPECT_EQ(view->viewStatus().dragger, 9);
        clickRibbon("geocut.movePlane");
        EXPECT_EQ(view->viewStatus().dragger, 12);
        EXPECT_EQ(view->mode(), ModelView::Mode::DragEntities);
        EXPECT_EQ(frameworkSelection(), std::vector<DbObjectId>{session.cutPlane});
        if (c.lift != 0.0) {
            // The move dragger pulled up by the lift, and let go over the
            // window: the cut follows the plane where it now stands.
            grabView();
            QnGsOsgView* osgView = osgViewOf(view);
            ASSERT_NE(osgView, nullptr);
            ASSERT_TRUE(osgView->kernel()->dragHandler()->attached());
            osgView->kernel()->sceneObject()->transformRoot()->setMatrix(
                osg::Matrixd::translate(0, 0, c.lift));
            const QPointF at(view->width() * 0.75, view->height() / 2.0);
            QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &release);
            waitFrames(2);
        }

        // The cut.
        Answers cut;
        answering(cut, [&] { clickRibbon("geocut.start"); });
        ASSERT_EQ(cut.texts.size(), 1u);
        EXPECT_EQ(cut.texts[0], QStringLiteral("剖切完成。"));
        EXPECT_EQ(cut.captions[0], QStringLiteral("地质体剖切"));
        // The fault surface was passed over, and the report names it.
        EXPECT_TRUE(cut.details[0].contains(QStringLiteral("F1断层面")))
            << cut.details[0].toStdString();
        EXPECT_TRUE(session.cutPlane.isNull());
        EXPECT_TRUE(onPlaneLayer(model()).empty());
        EXPECT_FALSE(f->ribbon()->isTabVisible(cutting));
        EXPECT_EQ(f->ribbon()->currentIndex(), categoryIndex(QStringLiteral("地质专题")));
        EXPECT_EQ(view->mode(), ModelView::Mode::EngageRotate);

        // The pieces: plane cuts split the bodies into closed pieces that
        // make up their volume; a grid gives section faces.
        const std::vector<DbObjectId> pieces = cutPieces(model());
        ASSERT_FALSE(pieces.empty());
        if (c.mode != 3) {
            // Pieces carry their body's name; a body the plane crosses
            // gives two, whose volumes make up the body's.
            std::map<std::wstring, std::vector<double>> byBody;
            for (const DbObjectId& id : pieces) {
                const auto piece = model().find(id);
                double v = 0;
                EXPECT_TRUE(oracle::ClosedSolidVolume(soupOf(*piece), origin, v));
                byBody[piece->name].push_back(v);
            }
            for (const DbObjectId& id : bodies) {
                const auto body = model().find(id);
                auto at = byBody.find(body->name);
                if (at == byBody.end())
                    continue;
                double whole = 0;
                ASSERT_TRUE(oracle::ClosedSolidVolume(soupOf(*body), origin, whole));
                EXPECT_EQ(at->second.size(), 2u);
                EXPECT_NEAR(at->second[0] + at->second[1], whole, 1e-9 * whole);
            }
            // A horizontal plane crosses one body; the upright and the
            // inclined one through the model's middle cross every body.
            if (c.crossed) {
                EXPECT_EQ(byBody.size(), 1u);
                EXPECT_EQ(byBody.count(c.crossed), 1u);
            } else {
                EXPECT_EQ(byBody.size(), bodies.size());
            }
        }
        // Their layers are in the geology tree below the model's item.
        QTreeWidgetItem* top = tree->topLevelItem(0);
        QTreeWidgetItem* result = nullptr;
        for (int i = 0; i < top->childCount(); ++i)
            if (top->child(i)->text(0) == QString::fromUtf8(c.root))
                result = top->child(i);
        ASSERT_NE(result, nullptr) << "no " << c.root << " below the model";
        EXPECT_GE(result->childCount(), 1);
        // Each result item gives the pieces on its layer, so that it can be
        // cut again; together they give every piece once.
        std::vector<DbObjectId> itemPieces;
        for (int i = 0; i < result->childCount(); ++i) {
            const std::vector<DbObjectId> on =
                f->trees().geoItemEntityIds(tree->itemData(result->child(i))->id());
            EXPECT_FALSE(on.empty()) << result->child(i)->text(0).toStdString();
            itemPieces.insert(itemPieces.end(), on.begin(), on.end());
        }
        std::vector<DbObjectId> allPieces = pieces;
        std::sort(itemPieces.begin(), itemPieces.end());
        std::sort(allPieces.begin(), allPieces.end());
        EXPECT_EQ(itemPieces, allPieces);
        EXPECT_TRUE(tree->isVisible());

        // The pieces in the view: with the bodies hidden they still draw
        // the model (or its sections).
        SetEntitiesVisibility(bodies, false);
        s_app->command(QStringLiteral("redrawall"));
        const QImage piecesShown = grabView();
        savePicture(piecesShown, QStringLiteral("geocut-%1-pieces.png").arg(c.name));
        SetEntitiesVisibility(pieces, false);
        s_app->command(QStringLiteral("redrawall"));
        const QImage nothing = grabView();
        EXPECT_GT(differingPixels(piecesShown, nothing), 500);
        SetEntitiesVisibility(bodies, true);
        SetEntitiesVisibility(pieces, true);
    }
}

namespace {

// What the geology tree shows below its top item: each child's name with
// its children's names, and the entities each result item gives.
struct Shown {
    std::vector<QString> names;
    std::vector<std::vector<QString>> children;
    std::vector<size_t> pieces;
    bool operator==(const Shown& o) const
    {
        return names == o.names && children == o.children && pieces == o.pieces;
    }
};

Shown shownBelowTop(MainFrame* f)
{
    Shown shown;
    ClassTreePane* tree = f->geologyPane();
    if (tree->topLevelItemCount() != 1)
        return shown;
    QTreeWidgetItem* top = tree->topLevelItem(0);
    for (int i = 0; i < top->childCount(); ++i) {
        QTreeWidgetItem* item = top->child(i);
        shown.names.push_back(item->text(0));
        std::vector<QString> names;
        for (int k = 0; k < item->childCount(); ++k) {
            names.push_back(item->child(k)->text(0));
            shown.pieces.push_back(
                f->trees().geoItemEntityIds(tree->itemData(item->child(k))->id()).size());
        }
        shown.children.push_back(names);
    }
    return shown;
}

} // namespace

// The results of the cuts stay in the geology tree, in the order of the
// cuts, when the tree is built again (another tree kind and back) and when
// the project is saved and opened again.
TEST_F(SolidsAndCuts, CutResultsStayInTheGeologyTreeWhenItIsBuiltAgain)
{
    MainFrame* f = frame();
    f->runCommand("tree.geology");
    const Shown uncut = shownBelowTop(f);
    Answers place;
    place.cellLength = QStringLiteral("60");
    place.cellWidth = QStringLiteral("80");
    for (const char* command : {"geocut.vertical", "geocut.grid"}) {
        answering(place, [&] { clickRibbon(command); });
        Answers cut;
        answering(cut, [&] { clickRibbon("geocut.start"); });
        ASSERT_EQ(cut.texts.size(), 1u);
        ASSERT_EQ(cut.texts[0], QStringLiteral("剖切完成。"));
    }
    const Shown cut = shownBelowTop(f);
    ASSERT_EQ(cut.names.size(), uncut.names.size() + 2);
    EXPECT_EQ(cut.names[cut.names.size() - 2], QStringLiteral("竖直剖切1"));
    EXPECT_EQ(cut.names.back(), QStringLiteral("栅格剖切1"));
    ASSERT_FALSE(cut.pieces.empty());
    for (size_t n : cut.pieces)
        EXPECT_GT(n, 0u);

    // Another tree kind and back.
    f->runCommand("tree.integrated");
    f->runCommand("tree.geology");
    EXPECT_EQ(shownBelowTop(f), cut);

    // Saved and opened again.
    f->runCommand("tree.integrated");
    const QString project = QString::fromStdString(scratchDir()) + QStringLiteral("/剖切.vypx");
    ASSERT_TRUE(doc()->save(project)) << doc()->lastError().toStdString();
    ASSERT_TRUE(doc()->open(project)) << doc()->lastError().toStdString();
    f->runCommand("tree.geology");
    EXPECT_EQ(shownBelowTop(f), cut);

    // A kept text that does not read leaves the tree as the model gives it.
    f->runCommand("tree.integrated");
    SetNamedObjectText(CString(L"<GeoCuts><root"), CString(L"QnTavrel"), CString(L"GeoCut"));
    f->runCommand("tree.geology");
    EXPECT_EQ(shownBelowTop(f).names, uncut.names);
}

TEST_F(SolidsAndCuts, LeavingTheCutOrCancellingKeepsTheModel)
{
    MainFrame* f = frame();
    GeoCutSession& session = GeoCutSession::of(*f);
    const size_t count = model().count();
    // Cancelled in the model choice: no cut plane, no cut category.
    Answers cancel;
    cancel.cancelChoice = true;
    answering(cancel, [&] { clickRibbon("geocut.vertical"); });
    EXPECT_TRUE(session.cutPlane.isNull());
    EXPECT_FALSE(f->ribbon()->isTabVisible(categoryIndex(QStringLiteral("剖切"))));
    EXPECT_EQ(model().count(), count);

    // Placed twice (the second a grid): the first plane goes; then left:
    // the grid and the category go.
    Answers place;
    answering(place, [&] { clickRibbon("geocut.vertical"); });
    ASSERT_FALSE(session.cutPlane.isNull());
    const DbObjectId first = session.cutPlane;
    place.cellLength = QStringLiteral("50");
    place.cellWidth = QStringLiteral("50");
    answering(place, [&] { clickRibbon("geocut.grid"); });
    ASSERT_FALSE(session.cutPlane.isNull());
    EXPECT_NE(session.cutPlane, first);
    EXPECT_EQ(onPlaneLayer(model()), std::vector<DbObjectId>{session.cutPlane});
    EXPECT_EQ(model().count(), count + 1);
    clickRibbon("geocut.exit");
    EXPECT_TRUE(session.cutPlane.isNull());
    EXPECT_EQ(model().count(), count);
    EXPECT_FALSE(f->ribbon()->isTabVisible(categoryIndex(QStringLiteral("剖切"))));
    EXPECT_EQ(f->view()->mode(), ModelView::Mode::EngageRotate);

    // Cutting after the cut mode was left only says it is done; the model
    // stays as it was.
    Answers again;
    answering(again, [&] { f->runCommand("geocut.start"); });
    ASSERT_EQ(again.texts.size(), 1u);
    EXPECT_EQ(again.texts[0], QStringLiteral("剖切完成。"));
    EXPECT_EQ(model().count(), count);
    EXPECT_TRUE(cutPieces(model()).empty());
}

// The model chosen in the cut dialog is passed on as a node of another
// tree: the association pane lists the documents of what is highlighted
// now, while the view's highlight, the classification pane's items and the
// properties pane stay as they were.
TEST_F(SolidsAndCuts, ANodeChosenInTheCutDialogReachesTheDocumentList)
{
    MainFrame* f = frame();
    const DbObjectId body = named(L"灰岩"), shown = named(L"III级围岩");
    ASSERT_FALSE(body.isNull());
    ASSERT_FALSE(shown.isNull());
    association::DocumentLink link;
    link.id = L"doc-1";
    link.code = L"D-01";
    link.name = L"岩体说明";
    link.filelink = L"/nowhere/说明.txt";
    ASSERT_EQ(AppendEntityXDataText(body, CString(L"DocumentLink"),
                                    CString(association::AttachDocumentText(L"", link).c_str())),
              1);
    f->runCommand("pane.association");
    AssociationPane* pane = f->associationPane();
    ASSERT_TRUE(pane->isVisible());
    pane->showTab(AssociationPane::kDocuments);
    pane->loadDocumentLinks();
    QTableWidget* list = pane->documentList();
    f->trees().setSelection({shown});
    f->propertiesPane()->showEntities({shown});
    const std::vector<DbObjectId> itemsBefore = f->classPane()->selectedEntities();
    ASSERT_EQ(list->rowCount(), 0);
    // The body is highlighted behind the frame's back: the list does not
    // know yet.
    DbObjectIdArray highlight;
    highlight.append(body);
    vyedSSel(highlight);
    ASSERT_EQ(list->rowCount(), 0);

    int rowsWhenChosen = -1;
    QString markWhenChosen;
    std::vector<DbObjectId> viewWhenChosen, itemsWhenChosen;
    DbObjectId propertiesWhenChosen;
    Answers choose;
    choose.chosen = [&] {
        rowsWhenChosen = list->rowCount();
        if (rowsWhenChosen > 0)
            markWhenChosen = list->item(0, 5)->text();
        viewWhenChosen = f->trees().selection();
        itemsWhenChosen = f->classPane()->selectedEntities();
        propertiesWhenChosen = f->propertiesPane()->currentEntity();
    };
    answering(choose, [&] { clickRibbon("geocut.vertical"); });
    EXPECT_EQ(choose.dialogs, 1);
    EXPECT_EQ(rowsWhenChosen, 1);
    EXPECT_EQ(markWhenChosen, QStringLiteral("√"));
    EXPECT_EQ(viewWhenChosen, std::vector<DbObjectId>{shown});
    EXPECT_EQ(itemsWhenChosen, itemsBefore);
    EXPECT_EQ(propertiesWhenChosen, shown);
    f->runCommand("pane.association");
}

TEST_F(SolidsAndCuts, AModelWithABrokenBodyIsRefusedAndTheCutStaysOn)
{
    // A stratum that lost a triangle is no solid any more.
    MainFrame* f = frame();
    GeoCutSession& session = GeoCutSession::of(*f);
    const DbObjectId limestone = named(L"灰岩");
    ASSERT_FALSE(limestone.isNull());
    {
        QnDbEntity* entity = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(entity, limestone, WqDb::kForWrite), Ncad::eOk);
        VySpTriMesh* mesh = VySpTriMesh::cast(entity);
        ASSERT_NE(mesh, nullptr);
        WqArray<int> indices;
        for (int i = 0; i + 1 < mesh->FaceIndexArray().length(); ++i) {
            const tagGeIndex3* t = mesh->FaceIndexArray()[i];
            indices.append(t->a);
            indices.append(t->b);
            indices.append(t->c);
        }
        mesh->FaceIndexArray(indices);
        entity->close();
    }
    const size_t count = model().count();
    Answers place;
    answering(place, [&] { clickRibbon("geocut.vertical"); });
    ASSERT_FALSE(session.cutPlane.isNull());
    const DbObjectId plane = session.cutPlane;
    Answers cut;
    answering(cut, [&] { clickRibbon("geocut.start"); });
    ASSERT_EQ(cut.texts.size(), 1u);
    EXPECT_EQ(cut.texts[0],
              QStringLiteral("当前模型数据有错误，不能继续剖切。请检查数据源是否正确。"));
    EXPECT_EQ(cut.captions[0], QStringLiteral("提示"));
    // The broken body is named; the fault surface beside it is not.
    EXPECT_TRUE(cut.details[0].contains(QStringLiteral("灰岩"))) << cut.details[0].toStdString();
    EXPECT_FALSE(cut.details[0].contains(QStringLiteral("断层")));
    // Nothing was cut, and the cut is still on.
    EXPECT_EQ(session.cutPlane, plane);
    EXPECT_EQ(model().count(), count + 1);
    EXPECT_TRUE(cutPieces(model()).empty());
    EXPECT_TRUE(f->ribbon()->isTabVisible(categoryIndex(QStringLiteral("剖切"))));

    // A model item without bodies is told as such.
    session.modelId = CString(L"no such item");
    Answers empty;
    answering(empty, [&] { clickRibbon("geocut.start"); });
    ASSERT_EQ(empty.texts.size(), 1u);
    EXPECT_EQ(empty.texts[0],
              QStringLiteral("当前模型中没有发现土层体和岩层体。无法后续剖切操作。"));
    EXPECT_EQ(session.cutPlane, plane);
}

// The cuts of a model shaped like users' (strata each meshed on its own
// grid, fault blocks, a lens in its cavity, a tunnel, borehole segments,
// turned): an upright cut splits every body it crosses into two closed
// pieces that make up the body, and leaves no other piece; a grid gives flat
// section faces.
TEST_F(SolidsAndCuts, CutsOfAModelShapedLikeUsersGiveSoundPieces)
{
    const std::string path = scratchDir() + "/分层实体.qnqmd";
    ASSERT_EQ(run({GEO_FIXTURE_EXE, path, "--layered-solids", "--turn=21", "--seed=3"}), 0);
    MainFrame* f = frame();
    ModelView* view = f->view();
    for (const char* command : {"geocut.vertical", "geocut.grid"}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(doc()->open(QString::fromStdString(path)));
        s_app->command(QStringLiteral("operView leftfront"));
        view->zoomAll();
        f->runCommand("tree.geology");
        ClassTreePane* tree = f->geologyPane();
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        const CString modelId = tree->itemData(tree->topLevelItem(0))->id();
        std::vector<DbObjectId> bodies;
        double origin[3] = {0, 0, 0};
        for (const DbObjectId& id : f->trees().geoItemEntityIds(modelId)) {
            const auto m = model().find(id);
            if (bodies.empty() && m) {
                origin[0] = m->vertices[0];
                origin[1] = m->vertices[1];
                origin[2] = m->vertices[2];
            }
            double v = 0;
            if (m && oracle::ClosedSolidVolume(soupOf(*m), origin, v))
                bodies.push_back(id);
        }
        ASSERT_GE(bodies.size(), 10u);
        Answers begin;
        begin.cellLength = QStringLiteral("90");
        begin.cellWidth = QStringLiteral("70");
        answering(begin, [&] { clickRibbon(command); });
        Answers cut;
        answering(cut, [&] { clickRibbon("geocut.start"); });
        ASSERT_EQ(cut.texts.size(), 1u);
        EXPECT_EQ(cut.texts[0], QStringLiteral("剖切完成。"));
        const std::vector<DbObjectId> pieces = cutPieces(model());
        ASSERT_FALSE(pieces.empty());
        if (std::string(command) == "geocut.vertical") {
            std::map<std::wstring, std::vector<double>> byBody;
            for (const DbObjectId& id : pieces) {
                const auto piece = model().find(id);
                double v = 0;
                EXPECT_TRUE(oracle::ClosedSolidVolume(soupOf(*piece), origin, v));
                EXPECT_GT(v, 0.0);
                byBody[piece->name].push_back(v);
            }
            size_t crossed = 0;
            for (const DbObjectId& id : bodies) {
                const auto body = model().find(id);
                auto at = byBody.find(body->name);
                if (at == byBody.end())
                    continue;
                ++crossed;
                double whole = 0;
                ASSERT_TRUE(oracle::ClosedSolidVolume(soupOf(*body), origin, whole));
                ASSERT_EQ(at->second.size(), 2u)
                    << QString::fromStdWString(body->name).toStdString();
                EXPECT_NEAR(at->second[0] + at->second[1], whole, 1e-6 * whole);
            }
            EXPECT_EQ(pieces.size(), 2 * crossed);
            EXPECT_GE(crossed, 2u);
        } else {
            // Each section face lies in one upright plane.
            for (const DbObjectId& id : pieces) {
                const auto face = model().find(id);
                const std::vector<double>& v = face->vertices;
                bool alongX = true, alongY = true;
                for (size_t k = 3; k + 2 < v.size(); k += 3) {
                    alongX = alongX && std::fabs(v[k] - v[0]) < 1e-6;
                    alongY = alongY && std::fabs(v[k + 1] - v[1]) < 1e-6;
                }
                EXPECT_TRUE(alongX || alongY);
            }
        }
        SetEntitiesVisibility(bodies, false);
        s_app->command(QStringLiteral("redrawall"));
        savePicture(grabView(),
                    QStringLiteral("geocut-layered-%1.png").arg(QString::fromLatin1(command)));
        SetEntitiesVisibility(bodies, true);
    }
}
