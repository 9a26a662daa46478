// Picking through the real window, driven as a user would: clicks select the
// nearer of two overlapping entities and highlight it, the left Ctrl toggles
// and the left Shift removes (the right Ctrl leaves the mode's own action),
// clicks in the camera modes pick on release and clear on empty space, a
// rubber band selects the wholly enclosed entities, the zoom window frames
// its box, a locked layer keeps its entities unselected, and the same scene
// at survey coordinates gives the same selections.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <osg/LightModel>

#include "LumevarViewServices.h"
#include "PickSelect.h"
#include "QnGpOsgViewKernelGs.h"
#include "QnGsManager.h"
#include "QnGsOsgView.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "VyEdCommand.h"
#include "VySelectionSets.h"
#include "lumevar_test_support.h"
#include "view_test_support.h"
#include "widget_app.h"

namespace {

constexpr int kWidth = 240, kHeight = 180;

struct PickingWindow {
    lumevarqt::HostGLWidget widget{nullptr, 0};
    lumevar::LocalViewStatus status;
    QnGsOsgView* view = nullptr;
    int selectedCmds = 0;

    void show()
    {
        widget.resize(kWidth, kHeight);
        widget.show();
        QApplication::processEvents();
    }
    QnGpOsgViewKernelGs* kernel() const { return view->kernel(); }

    // The window position (Qt pixels, y downwards) of a world point.
    QPointF at(const osg::Vec3d& world)
    {
        const osg::Vec3d w = viewtest::project(kernel()->getCamera(), world);
        return QPointF(w.x(), kernel()->getCamera()->getViewport()->height() - w.y());
    }
    void mouse(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers)
    {
        QMouseEvent event(type, p, widget.mapToGlobal(p), button, buttons, modifiers);
        QCoreApplication::sendEvent(&widget, &event);
    }
    // A Shift or Control key going down or up, with the key symbol the X
    // window system gives it (0: a key whose side the platform does not say).
    void key(QEvent::Type type, Qt::Key which, quint32 symbol)
    {
        const Qt::KeyboardModifiers held =
            type == QEvent::KeyPress
                ? (which == Qt::Key_Control ? Qt::ControlModifier : Qt::ShiftModifier)
                : Qt::NoModifier;
        QKeyEvent event(type, which, held, 0, symbol, 0);
        QCoreApplication::sendEvent(&widget, &event);
    }
    QImage frame() { return widget.grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
    void click(const osg::Vec3d& world, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF p = at(world);
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, modifiers);
        frame();
    }
    // A click with one Shift or Control key held down, named by its X key
    // symbol as the platform reports it.
    void clickHolding(const osg::Vec3d& world, Qt::Key which, quint32 symbol)
    {
        key(QEvent::KeyPress, which, symbol);
        click(world, which == Qt::Key_Control ? Qt::ControlModifier : Qt::ShiftModifier);
        key(QEvent::KeyRelease, which, symbol);
    }
    void band(const osg::Vec3d& from, const osg::Vec3d& to)
    {
        const QPointF a = at(from), b = at(to);
        mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        frame();
        mouse(QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        mouse(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        frame();
        mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        frame();
    }
};

TestMesh* plate(VyDbDatabase* db, const osg::Vec3d& at, double w, double h,
                const VyDbCmColor& colour, const DbObjectId& layer = DbObjectId())
{
    auto* mesh = new TestMesh;
    mesh->setRectangle(at.x(), at.y(), at.z(), w, h);
    mesh->setColor(colour);
    if (!layer.isNull())
        mesh->setLayer(layer);
    db->addWqDbEntity(mesh);
    return mesh;
}

std::set<DbObjectId> selection()
{
    DbObjectIdArray ids;
    acedGetCurrentSelectionSet(ids);
    std::set<DbObjectId> out;
    for (int i = 0; i < ids.length(); ++i)
        out.insert(ids[i]);
    return out;
}

} // namespace

TEST(PickingInTheWindow, ClicksBandsZoomAndLockedLayers)
{
    viewtest::app();
    PickingWindow w;
    w.show();
    WidgetApp app(&w.widget);
    vyInitialize(&app);
    TestMesh::rxInit();
    ASSERT_EQ(vyedCommand(L"new"), kVyCmdRan);
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    ASSERT_NE(db, nullptr);
    // Every "SelectedCmds" is counted on its way to the framework.
    lumevar::viewServices().runCommand = [&w](const wchar_t* text) {
        if (std::wstring(text) == L"SelectedCmds")
            ++w.selectedCmds;
        vyedCommand(text);
    };

    // A locked layer for one of the plates.
    VyDbLayerTableRecord* layer = new VyDbLayerTableRecord;
    layer->setName(L"locked");
    VyDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(layers, WqDb::kForWrite), Ncad::eOk);
    DbObjectId lockedLayer;
    ASSERT_EQ(layers->add(lockedLayer, layer), Ncad::eOk);
    layer->setIsLocked(true);
    layer->close();

    for (const osg::Vec3d origin : {osg::Vec3d(), osg::Vec3d(5e5, 3.5e6, 0)}) {
        SCOPED_TRACE(origin.x());
        // A black plate above a green one that it partly covers, a red one
        // beside them and a yellow one on the locked layer.
        TestMesh* upper = plate(db, origin + osg::Vec3d(0, 0, 5), 10, 10, VyDbCmColor(0, 0, 0));
        TestMesh* lower = plate(db, origin + osg::Vec3d(4, 4, 0), 10, 16, VyDbCmColor(40, 200, 40));
        TestMesh* side = plate(db, origin + osg::Vec3d(20, 0, 0), 8, 8, VyDbCmColor(200, 40, 40));
        plate(db, origin + osg::Vec3d(20, 10, 0), 6, 6, VyDbCmColor(230, 200, 40), lockedLayer);
        ASSERT_EQ(vyedCommand(L"redrawall"), kVyCmdRan);
        w.view = dynamic_cast<QnGsOsgView*>(vygsGetGsView(0));
        ASSERT_NE(w.view, nullptr);
        w.kernel()->hudAxesCamera()->setNodeMask(0);
        w.kernel()->setStatusControl(&w.status);
        // Every plate shows its material colour as it stands, so the
        // highlight can be read off the pixels.
        viewtest::ambientLightOnly(w.kernel()->sceneObject()->sceneRoot()->getOrCreateStateSet());
        const osg::Vec3d middle = origin + osg::Vec3d(14, 9, 0);
        w.view->setView(QnGePoint(middle.x(), middle.y(), 80), QnGePoint(middle.x(), middle.y(), 0),
                        QnGeVector(0, 1, 0), 0, 0);
        w.frame();
        w.selectedCmds = 0;

        const osg::Vec3d upperCentre = origin + osg::Vec3d(3, 3, 5);
        const osg::Vec3d lowerOnly = origin + osg::Vec3d(12, 12, 0);
        const osg::Vec3d sideCentre = origin + osg::Vec3d(24, 4, 0);
        const osg::Vec3d lockedCentre = origin + osg::Vec3d(23, 13, 0);
        const osg::Vec3d empty = origin + osg::Vec3d(-4, 18, 0);

        // Replacing picks: the nearer plate is selected and shows the
        // highlight at its centre.
        w.status.operationMode = lumevar::kOperationPickReplace;
        w.click(osg::Vec3d(origin + osg::Vec3d(6, 6, 5)));
        EXPECT_EQ(selection(), (std::set<DbObjectId>{upper->objectId()}));
        EXPECT_EQ(w.selectedCmds, 1);
        const QImage shown = w.frame();
        const QPointF c = w.at(upperCentre);
        const QRgb pixel = shown.pixel(static_cast<int>(c.x()), static_cast<int>(c.y()));
        EXPECT_NEAR(qRed(pixel), 92, 2);
        EXPECT_NEAR(qGreen(pixel), 169, 2);
        EXPECT_NEAR(qBlue(pixel), 221, 2);
        // The left Ctrl toggles (adds, then takes out), the left Shift
        // removes; a Ctrl or Shift whose side the platform does not report
        // counts as the left one. One "SelectedCmds" per click.
        const quint32 unknownSide = 0, leftCtrl = 0xFFE3, rightCtrl = 0xFFE4, leftShift = 0xFFE1;
        w.clickHolding(sideCentre, Qt::Key_Control, leftCtrl);
        EXPECT_EQ(selection(), (std::set<DbObjectId>{upper->objectId(), side->objectId()}));
        w.clickHolding(lowerOnly, Qt::Key_Control, unknownSide);
        EXPECT_EQ(selection(),
                  (std::set<DbObjectId>{upper->objectId(), side->objectId(), lower->objectId()}));
        w.clickHolding(lowerOnly, Qt::Key_Control, leftCtrl);
        EXPECT_EQ(selection(), (std::set<DbObjectId>{upper->objectId(), side->objectId()}));
        w.clickHolding(upperCentre, Qt::Key_Shift, leftShift);
        EXPECT_EQ(selection(), (std::set<DbObjectId>{side->objectId()}));
        w.clickHolding(upperCentre, Qt::Key_Shift, unknownSide);
        EXPECT_EQ(selection(), (std::set<DbObjectId>{side->objectId()}));
        EXPECT_EQ(w.selectedCmds, 5);
        // With the right Ctrl the click does what a plain one does: it
        // replaces the selection.
        w.clickHolding(upperCentre, Qt::Key_Control, rightCtrl);
        EXPECT_EQ(selection(), (std::set<DbObjectId>{upper->objectId()}));
        EXPECT_EQ(w.selectedCmds, 6);
        // A plain click replaces; one on empty space keeps the selection.
        w.click(lowerOnly);
        EXPECT_EQ(selection(), (std::set<DbObjectId>{lower->objectId()}));
        w.click(empty);
        EXPECT_EQ(selection(), (std::set<DbObjectId>{lower->objectId()}));
        EXPECT_EQ(w.selectedCmds, 7);
        // The locked plate is refused, also when a plain click would
        // replace the selection by it: the selection is emptied, once.
        w.clickHolding(lockedCentre, Qt::Key_Control, leftCtrl);
        EXPECT_EQ(selection(), (std::set<DbObjectId>{lower->objectId()}));
        EXPECT_EQ(w.selectedCmds, 7);
        w.click(lockedCentre);
        EXPECT_TRUE(selection().empty());
        EXPECT_EQ(w.selectedCmds, 8);

        // Toggling picks: the same plate twice selects and deselects it.
        w.status.operationMode = lumevar::kOperationPick;
        w.click(lowerOnly);
        EXPECT_EQ(selection(), (std::set<DbObjectId>{lower->objectId()}));
        w.click(lowerOnly);
        EXPECT_TRUE(selection().empty());
        w.click(upperCentre);
        w.click(sideCentre);
        EXPECT_EQ(selection(), (std::set<DbObjectId>{upper->objectId(), side->objectId()}));
        w.click(upperCentre);
        EXPECT_EQ(selection(), (std::set<DbObjectId>{side->objectId()}));
        w.click(sideCentre);
        EXPECT_TRUE(selection().empty());

        // Orbiting: a click picks on its release and replaces the
        // selection, a drag turns the view and picks nothing, and a click on
        // empty space clears the selection.
        w.status.operationMode = lumevar::kOperationOrbit;
        w.click(sideCentre);
        EXPECT_EQ(selection(), (std::set<DbObjectId>{side->objectId()}));
        w.click(upperCentre);
        EXPECT_EQ(selection(), (std::set<DbObjectId>{upper->objectId()}));
        w.clickHolding(sideCentre, Qt::Key_Control, leftCtrl);
        EXPECT_EQ(selection(), (std::set<DbObjectId>{upper->objectId(), side->objectId()}));
        {
            const osg::Matrixd viewBefore = w.kernel()->getCamera()->getViewMatrix();
            const QPointF p = w.at(lowerOnly);
            w.mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            w.frame();
            w.mouse(QEvent::MouseMove, p + QPointF(30, 10), Qt::NoButton, Qt::LeftButton,
                    Qt::NoModifier);
            w.frame();
            w.mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            w.mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            w.frame();
            EXPECT_EQ(selection(), (std::set<DbObjectId>{upper->objectId(), side->objectId()}));
            EXPECT_NE(w.kernel()->getCamera()->getViewMatrix(), viewBefore);
            w.view->setView(QnGePoint(middle.x(), middle.y(), 80),
                            QnGePoint(middle.x(), middle.y(), 0), QnGeVector(0, 1, 0), 0, 0);
            w.frame();
        }
        const int beforeEmpty = w.selectedCmds;
        w.click(empty);
        EXPECT_TRUE(selection().empty());
        EXPECT_EQ(w.selectedCmds, beforeEmpty + 1);
        // Nothing selected: a click on empty space runs nothing.
        w.click(empty);
        EXPECT_EQ(w.selectedCmds, beforeEmpty + 1);

        // A rubber band over the upper, side and locked plates, cutting the
        // lower one: the upper and side plates only, one "SelectedCmds".
        w.status.operationMode = lumevar::kOperationBoxSelect;
        const int before = w.selectedCmds;
        w.band(origin + osg::Vec3d(-1, -1, 0), origin + osg::Vec3d(29, 17, 0));
        EXPECT_EQ(selection(), (std::set<DbObjectId>{upper->objectId(), side->objectId()}));
        EXPECT_EQ(w.selectedCmds, before + 1);
        // Nothing is drawn of the band after the release.
        const QImage after = w.frame();
        EXPECT_NE(qRed(after.pixel(2, 2)), 255);

        // The zoom window around the side plate frames it.
        w.status.operationMode = lumevar::kOperationZoomWindow;
        w.band(origin + osg::Vec3d(19, -1, 0), origin + osg::Vec3d(29, 9, 0));
        w.frame();
        const QPointF lo = w.at(origin + osg::Vec3d(19, -1, 0));
        const QPointF hi = w.at(origin + osg::Vec3d(29, 9, 0));
        EXPECT_GE(std::min(lo.x(), hi.x()), -1.0);
        EXPECT_LE(std::max(lo.x(), hi.x()), kWidth + 1.0);
        EXPECT_GE(std::min(lo.y(), hi.y()), -1.0);
        EXPECT_LE(std::max(lo.y(), hi.y()), kHeight + 1.0);
        EXPECT_GT(std::max(std::abs(hi.x() - lo.x()) / kWidth, std::abs(hi.y() - lo.y()) / kHeight),
                  0.8);

        lumevar::viewServices().deselectAll();
        EXPECT_EQ(w.view->eraseAll(), kVyCmdRan);
    }
    lumevar::viewServices().runCommand = nullptr;
    if (VyRxClass* cls = TestMesh::desc())
        deleteVyRxClass(cls);
    vyUninitialize();
}
