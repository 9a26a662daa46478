// The graphics view inside the framework: a document's entities drawn by the
// framework's redraw into the view on a hosted window, a snapshot of the
// document's view, and the view's erase-all ("_earseall") leaving the empty
// scene on the screen.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CQnGpOsgViewBaseUtils.h"
#include "ImGuiHandler.h"
#include "QnGpOsgModelObject.h"
#include "QnGsOsgUtils.h"
#include "QnGsManager.h"
#include "QnGsOsgView.h"
#include "QnLumevarGeometry.h"
#include "QnGpOsgViewKernelGs.h"
#include "VyDbOpen.h"
#include "VyEdCommand.h"
#include "VyFramework.h"
#include "lumevar_test_support.h"
#include "view_test_support.h"
#include "widget_app.h"
#include "vyplat/Host.h"
#include "vyplat/Paths.h"

namespace {

// Pixels that differ clearly from the background colour at (1, 1).
long modelPixels(const QImage& image)
{
    const QRgb background = image.pixel(1, 1);
    long n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background)) +
                    std::abs(qBlue(c) - qBlue(background)) >
                12)
                ++n;
        }
    return n;
}

// Drawables under the node: what would reach the screen.
unsigned drawables(osg::Node* node)
{
    struct Count : osg::NodeVisitor {
        Count() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Drawable&) override { ++n; }
        unsigned n = 0;
    } count;
    node->accept(count);
    return count.n;
}

// The framework started on a shown 240 x 180 widget as the program's only
// view; it ends with the object.
struct WidgetFramework {
    WidgetFramework()
    {
        widget.resize(240, 180);
        widget.show();
        QApplication::processEvents();
        vyInitialize(&app);
    }
    ~WidgetFramework() { vyUninitialize(); }
    WidgetFramework(const WidgetFramework&) = delete;
    WidgetFramework& operator=(const WidgetFramework&) = delete;
    // A new document in the widget's view.
    bool open() { return vyedCommand(L"new") == kVyCmdRan; }

    QApplication* qt = viewtest::app();
    lumevarqt::HostGLWidget widget{nullptr, 0};
    WidgetApp app{&widget};
};

} // namespace

TEST(ViewInFramework, SnapshotAndEraseAll)
{
    WidgetFramework framework;
    lumevarqt::HostGLWidget& widget = framework.widget;
    TestMesh::rxInit();
    ASSERT_TRUE(framework.open());
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    ASSERT_NE(db, nullptr);
    // Three coloured plates side by side, far from the origin.
    const VyDbCmColor colours[3] = {{200, 40, 40}, {40, 200, 40}, {230, 200, 40}};
    for (int i = 0; i < 3; ++i) {
        auto* mesh = new TestMesh;
        mesh->setRectangle(500000.0 + 12 * i, 3500000.0, 5, 10, 10);
        mesh->setColor(colours[i]);
        db->addWqDbEntity(mesh);
    }
    ASSERT_EQ(vyedCommand(L"redrawall"), kVyCmdRan);
    auto* view = dynamic_cast<QnGsOsgView*>(vygsGetGsView(0));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->kernel(), nullptr);
    view->kernel()->hudAxesCamera()->setNodeMask(0);
    // From above the plates' centre, the three in the picture.
    view->setView(QnGePoint(500017, 3500005, 120), QnGePoint(500017, 3500005, 5),
                  QnGeVector(0, 1, 0), 0, 0);
    const QImage before = widget.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    viewtest::keepPicture(before, "view_erase_all_before.png");
    EXPECT_GT(modelPixels(before), 2000);
    osg::Node* scene = view->kernel()->sceneObject()->sceneRoot();
    EXPECT_GE(drawables(scene), 3u);

    // A snapshot of the document's view: 800 x 600, written in the four
    // frames that it draws.
    viewtest::TempFolder dir;
    CQnGpOsgViewBaseUtils utils;
    const std::string file = dir / "snapshot.png";
    ASSERT_TRUE(utils.saveSnapshot(std::wstring(file.begin(), file.end())));
    const QImage snapshot = viewtest::loadImage(file);
    viewtest::keepPicture(snapshot, "view_snapshot.png");
    ASSERT_EQ(snapshot.size(), QSize(800, 600));
    // The same picture as the window's, at the snapshot's size.
    EXPECT_NEAR(modelPixels(snapshot) / (800.0 * 600.0), modelPixels(before) / (240.0 * 180.0),
                0.02);
    EXPECT_TRUE(view->isOffscreenIdle());

    EXPECT_EQ(view->eraseAll(), kVyCmdRan);
    DbObjectIdArray ids;
    ASSERT_EQ(vyedDbGet(ids), Ncad::eOk);
    EXPECT_TRUE(ids.isEmpty()); // every entity erased
    EXPECT_EQ(drawables(scene), 0u);
    const QImage after = widget.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    viewtest::keepPicture(after, "view_erase_all_after.png");
    EXPECT_EQ(modelPixels(after), 0);
    EXPECT_EQ(after.pixel(1, 1), before.pixel(1, 1));
    // Erasing an empty model changes nothing.
    EXPECT_EQ(view->eraseAll(), kVyCmdRan);

    // The scene roots hand a host UI object to the registered view
    // utilities, whose overlay handler then serves the view's events.
    struct NoUi : CQnGsImguiDrawBase {
        void drawFrame() override {}
        bool eventConsumed() override { return false; }
        void processEvent(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&,
                          osg::Object*) override
        {
        }
    } ui;
    auto* gsUtils = dynamic_cast<QnGsOsgUtils*>(vygsGetGsUtils());
    ASSERT_NE(gsUtils, nullptr);
    gsUtils->setGpViewBaseUtils(&utils, nullptr);
    view->kernel()->sceneObject()->addEventHandler(&ui);
    EXPECT_EQ(utils.imguiHandler()->drawObject(), &ui);
    // The graphics utilities hand theirs over through the scene roots of
    // the view that the registered utilities serve.
    struct ServingUtils : CQnGpOsgViewBaseUtils {
        CQnGpOsgModelObjectBase* scene = nullptr;
        CQnGpOsgModelObjectBase* getOsgModel() override { return scene; }
    } serving;
    serving.scene = view->kernel()->sceneObject();
    gsUtils->setGpViewBaseUtils(&serving, nullptr);
    NoUi other;
    gsUtils->SetImguiDrawObject(&other);
    EXPECT_EQ(serving.imguiHandler()->drawObject(), &other);
    EXPECT_EQ(gsUtils->imguiHandler()->drawObject(), &other);
    view->kernel()->removeEventHandler(serving.imguiHandler());
    gsUtils->setGpViewBaseUtils(&utils, nullptr);
    const auto& handlers = view->kernel()->getEventHandlers();
    EXPECT_EQ(std::count(handlers.begin(), handlers.end(), utils.imguiHandler()), 1);
    view->kernel()->removeEventHandler(utils.imguiHandler());
    gsUtils->setGpViewBaseUtils(nullptr, nullptr);

    if (VyRxClass* cls = TestMesh::desc())
        deleteVyRxClass(cls);
}

TEST(ViewInFramework, TextEntityShowsRedAtItsWindowPixelsWhateverTheView)
{
    WidgetFramework framework;
    lumevarqt::HostGLWidget& widget = framework.widget;
    TestShape::rxInit();
    ASSERT_TRUE(framework.open());
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    ASSERT_NE(db, nullptr);
    // A text entity 24 pixels high, 10 pixels from the left and 20 from the
    // bottom of the window, whatever the view looks at.
    auto* shape = new TestShape;
    shape->drawWith = [](QnGiWorldGeometry* g) {
        auto* geometry = dynamic_cast<QnLumevarGeometry*>(g);
        const double at[3] = {10, 20, 0};
        return geometry ? geometry->text(L"fonts/simsun.ttc", 24, L"HHHH", 9, at) : 0;
    };
    db->addWqDbEntity(shape);
    ASSERT_EQ(vyedCommand(L"redrawall"), kVyCmdRan);
    auto* view = dynamic_cast<QnGsOsgView*>(vygsGetGsView(0));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->kernel(), nullptr);
    view->kernel()->hudAxesCamera()->setNodeMask(0);
    const auto redBox = [&widget] {
        const QImage image = widget.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (qRed(c) > 160 && qGreen(c) < 90 && qBlue(c) < 90)
                    box |= QRect(x, image.height() - 1 - y, 1, 1); // y from the bottom
            }
        return box;
    };
    QRect first;
    for (double height : {50.0, 500.0}) {
        view->setView(QnGePoint(3, 4, height), QnGePoint(3, 4, 0), QnGeVector(0, 1, 0), 0, 0);
        const QRect box = redBox();
        SCOPED_TRACE(height);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_NEAR(box.left(), 10, 4);
        EXPECT_NEAR(box.top(), 20, 2); // the base line: the lowest row here
        EXPECT_GT(box.height(), 12);
        EXPECT_LT(box.height(), 26);
        if (first.isEmpty())
            first = box;
        EXPECT_EQ(box, first);
    }
    // The projection is the window's at the time the text was drawn.
    struct Cameras : osg::NodeVisitor {
        Cameras() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Camera& camera) override
        {
            found.push_back(&camera);
            traverse(camera);
        }
        std::vector<osg::Camera*> found;
    } cameras;
    view->kernel()->sceneObject()->sceneRoot()->accept(cameras);
    ASSERT_EQ(cameras.found.size(), 1u);
    EXPECT_EQ(cameras.found[0]->getProjectionMatrix(), osg::Matrixd::ortho2D(0, 240, 0, 180));
    widget.resize(320, 240);
    QApplication::processEvents();
    (void)redBox();
    EXPECT_EQ(cameras.found[0]->getProjectionMatrix(), osg::Matrixd::ortho2D(0, 240, 0, 180));
}
