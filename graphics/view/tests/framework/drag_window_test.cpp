// Dragging a selected entity in the real window: the handler puts a dragger
// and a preview copy over the selection, the dragger's transform moves the
// preview, the mouse release writes the heft matrix and tells the reactors
// once, and the next frame shows the entity at its new place.
#include <set>

#include <gtest/gtest.h>
#include <osg/LightModel>
#include <osgManipulator/TranslateAxisDragger>

#include "DragHandler.h"
#include "LumevarViewServices.h"
#include "QnGpOsgViewKernelGs.h"
#include "QnGsManager.h"
#include "QnGsOsgView.h"
#include "VyDbOpen.h"
#include "VyEdCommand.h"
#include "VyEditor.h"
#include "VyRxDictionary.h"
#include "VySelectionSets.h"
#include "lumevar_test_support.h"
#include "view_test_support.h"
#include "widget_app.h"

namespace {

constexpr int kWidth = 480, kHeight = 360;

struct ReleaseCounter : VyRxEventReactor {
    int releases = 0, changes = 0;
    QnGeMatrix last;
    void LeftMouseRelease(void*& first, void*&) override
    {
        ++releases;
        last = *static_cast<QnGeMatrix*>(first);
    }
    void DraggerChanged(void*&, void*&, bool*) override { ++changes; }
};

bool isRed(QRgb c) { return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90; }

} // namespace

TEST(DragInTheWindow, ADragMovesTheSelectedEntityAndTheFrameShowsItThere)
{
    viewtest::app();
    lumevarqt::HostGLWidget widget{nullptr, 0};
    widget.resize(kWidth, kHeight);
    widget.show();
    QApplication::processEvents();
    WidgetApp app(&widget);
    vyInitialize(&app);
    TestMesh::rxInit();
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    ASSERT_NE(db, nullptr);
    lumevar::viewServices().runCommand = [](const wchar_t* text) { vyedCommand(text); };
    VyEditor* editor = VyEditor::cast(vyrxSysRegistry()->at(L"VyEditor"));
    ASSERT_NE(editor, nullptr);
    ReleaseCounter counter;
    editor->addReactor(&counter);
    struct Cleanup {
        VyEditor* editor;
        ReleaseCounter* counter;
        ~Cleanup()
        {
            editor->removeReactor(counter);
            lumevar::viewServices().runCommand = nullptr;
            if (VyRxClass* cls = TestMesh::desc())
                deleteVyRxClass(cls);
            vyUninitialize();
        }
    } cleanup{editor, &counter};

    auto* mesh = new TestMesh;
    mesh->setRectangle(-5, -5, 0, 10, 10);
    mesh->setColor(VyDbCmColor(220, 30, 30));
    db->addWqDbEntity(mesh);
    const DbObjectId id = mesh->objectId();
    ASSERT_EQ(vyedCommand(L"redrawall"), kVyCmdRan);
    auto* view = dynamic_cast<QnGsOsgView*>(vygsGetGsView(0));
    ASSERT_NE(view, nullptr);
    QnGpOsgViewKernelGs* kernel = view->kernel();
    kernel->hudAxesCamera()->setNodeMask(0);
    lumevar::LocalViewStatus status;
    kernel->setStatusControl(&status);
    viewtest::ambientLightOnly(kernel->sceneObject()->sceneRoot()->getOrCreateStateSet());
    view->setView(QnGePoint(0, 0, 60), QnGePoint(0, 0, 0), QnGeVector(0, 1, 0), 0, 0);
    const auto frame = [&] {
        return widget.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    };
    frame();
    osg::Camera* camera = kernel->getCamera();
    const auto at = [&](const osg::Vec3d& world) {
        const osg::Vec3d w = viewtest::project(camera, world);
        return QPointF(w.x(), camera->getViewport()->height() - w.y());
    };
    const auto pixel = [&](const QImage& image, const osg::Vec3d& world) {
        const QPointF p = at(world);
        return image.pixel(int(p.x()), int(p.y()));
    };
    const QImage before = frame();
    viewtest::keepPicture(before, "drag_before.png");
    EXPECT_TRUE(isRed(pixel(before, osg::Vec3d(-4, 0, 0))));

    // Nothing selected: drag mode 4 turns into 6 and no dragger stays.
    status.operationMode = lumevar::kOperationDragEntities;
    status.drag = 4;
    status.dragger = 12;
    frame();
    EXPECT_EQ(status.drag, 6);
    ASSERT_NE(kernel->dragHandler(), nullptr);
    EXPECT_FALSE(kernel->dragHandler()->attached());

    GetCurrentSelectionSet()->insert(id);
    status.drag = 4;
    frame();
    viewtest::keepPicture(frame(), "drag_attached.png");
    ASSERT_TRUE(kernel->dragHandler()->attached());
    osgManipulator::Dragger* dragger = kernel->dragHandler()->dragger();
    ASSERT_NE(dragger, nullptr);
    EXPECT_NE(dynamic_cast<osgManipulator::TranslateAxisDragger*>(dragger), nullptr);
    // The preview copy stands over the selection; the dragger sits on the
    // selection's centre.
    ASSERT_EQ(kernel->sceneObject()->transformRoot()->getNumChildren(), 1u);
    EXPECT_LT(dragger->getMatrix().getTrans().length(), 1e-6);
    EXPECT_EQ(kernel->dragHandler()->selection().length(), 1);
    const auto mouse = [&](QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
        QMouseEvent event(type, p, widget.mapToGlobal(p),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &event);
    };
    // The user pulls the dragger's x arrow 8 units right and lets go. The
    // arrow lies in the entity's plane, so the mouse ray meets the entity
    // there as near as the arrow.
    const double reach = 0.6 * dragger->getMatrix().getScale().x();
    const QPointF from = at(osg::Vec3d(reach, 0, 0));
    const QPointF to = at(osg::Vec3d(reach + 8, 0, 0));
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    frame();
    mouse(QEvent::MouseMove, to, Qt::LeftButton);
    frame();
    EXPECT_NEAR(kernel->sceneObject()->transformRoot()->getMatrix().getTrans().x(), 8.0, 0.2);
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    frame();
    EXPECT_EQ(counter.releases, 1);
    EXPECT_NEAR(counter.last(3, 0), 8.0, 0.2);
    EXPECT_NEAR(counter.last(3, 1), 0.0, 1e-6);
    {
        QnDbEntity* entity = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(entity, id, WqDb::kForRead, false), Ncad::eOk);
        const QnGeMatrix heft = VyDbEntity::cast(entity)->GetVyDbHeftEntityMartix();
        entity->close();
        EXPECT_NEAR(heft(3, 0), counter.last(3, 0), 1e-9);
    }
    // A second release on the spot tells nobody.
    mouse(QEvent::MouseButtonPress, to, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    frame();
    EXPECT_EQ(counter.releases, 1);

    // Leaving the mode removes dragger and preview; the frame shows the
    // entity at its new place.
    status.operationMode = lumevar::kOperationOrbit;
    frame();
    EXPECT_FALSE(kernel->dragHandler()->attached());
    EXPECT_EQ(kernel->sceneObject()->transformRoot()->getNumChildren(), 0u);
    EXPECT_GE(counter.changes, 1);
    ASSERT_EQ(vyedCommand(L"redrawall"), kVyCmdRan);
    const QImage moved = frame();
    viewtest::keepPicture(moved, "drag_moved.png");
    EXPECT_FALSE(isRed(pixel(moved, osg::Vec3d(-4, 0, 0))));
    EXPECT_TRUE(isRed(pixel(moved, osg::Vec3d(10, 0, 0))));
}
