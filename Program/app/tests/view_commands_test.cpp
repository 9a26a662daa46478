// The view's selection and display commands as the user meets them: a
// window dragged in the view selects what lies in it, selection commands
// and the find dialog choose entities, the panes follow through the
// editor's reactors, and lights, render modes, the background and the
// legend change what the view shows.
#include "CommandHandlers.h"
#include "FieldGraphApply.h"
#include "GraphicsModule.h"
#include "ProgramHarness.h"

#include <QSlider>

#include "Reactors.h"
#include "RoamVideoDialog.h"
#include "Roaming.h"
#include "ViewCommands.h"
#include "ViewTools.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QPushButton>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <functional>

#include <osg/ComputeBoundsVisitor>

#include <DbHostApplicationServices.h>
#include <VyDbDatabase.h>
#include <VyDbEntity.h>
#include <VySpTriMesh.h>
#include <tagGeIndex3.h>
#include <VyDbOpen.h>
#include <VydbRibbonColor.h>
#include <VyEdCommand.h>
#include <VyEditor.h>
#include <VyEditorReactor.h>
#include <VyRxClass.h>
#include <VyRxDictionary.h>

using namespace harness;

namespace {

VyEditor* editor() { return VyEditor::cast(vyrxSysRegistry()->at(L"VyEditor")); }

// Records the command texts that end while it is attached.
struct EndedCommands : VyEditorReactor {
    std::vector<std::wstring> texts;
    void commandEnded(const wchar_t* text) override { texts.push_back(text); }
};

void sendMouse(ModelView* view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, at, view->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &e);
}

// A press, a move and a release of the left button in the view.
void drag(ModelView* view, QPointF from, QPointF to)
{
    sendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The window rectangle (logical pixels, y downwards) that an entity's drawn
// geometry covers, from its scene bounds and the view's camera.
QRectF windowRectOf(ModelView* widget, const DbObjectId& id)
{
    osg::Node* node = sceneNodeOf(id);
    QnGsOsgView* view = osgViewOf(widget);
    osg::Camera* camera = view && view->kernel() ? view->kernel()->getCamera() : nullptr;
    if (!node || !camera || !camera->getViewport() || node->getParentalNodePaths().empty())
        return QRectF();
    osg::ComputeBoundsVisitor bounds;
    node->accept(bounds);
    const osg::Matrixd toWindow = osg::computeLocalToWorld(node->getParentalNodePaths().front()) *
                                  camera->getViewMatrix() * camera->getProjectionMatrix() *
                                  camera->getViewport()->computeWindowMatrix();
    const double height = camera->getViewport()->height();
    const double ratio = widget->devicePixelRatioF();
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (unsigned i = 0; i < 8; ++i) {
        const osg::Vec3d w = osg::Vec3d(bounds.getBoundingBox().corner(i)) * toWindow;
        x0 = std::min(x0, w.x());
        x1 = std::max(x1, w.x());
        y0 = std::min(y0, height - w.y());
        y1 = std::max(y1, height - w.y());
    }
    return QRectF(QPointF(x0, y0) / ratio, QPointF(x1, y1) / ratio);
}

} // namespace

class ViewCommands : public ProgramUi {
protected:
    // Two copies of the sample side by side (the second 100 m along x),
    // named and coded, seen from the top.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openTwoCopies(a, b));
        model().setNames(a, L"Alpha-1", L"QX-1");
        model().setNames(b, L"alpha-2", L"QX-2");
        s_app->command(QStringLiteral("redrawall"));
        s_app->command(QStringLiteral("operView top"));
        frame()->view()->zoomAll();
        grabView();
        dbA = a;
        dbB = b;
        ASSERT_FALSE(dbA.isNull());
        ASSERT_FALSE(dbB.isNull());
        // Where the copies lie along the middle row.
        ModelView* view = frame()->view();
        for (int x = 0; x < view->width(); x += 2) {
            const auto ids = view->pickEntities(QPointF(x, view->height() / 2.0));
            if (ids.empty())
                continue;
            int& lo = ids.front() == dbA ? loA : loB;
            int& hi = ids.front() == dbA ? hiA : hiB;
            if (lo < 0)
                lo = x;
            hi = x;
        }
        ASSERT_GT(hiA - loA, 40);
        ASSERT_GT(hiB - loB, 40);
        ASSERT_LT(hiA, loB);
    }
    void TearDown() override
    {
        frame()->trees().setSelection({});
        s_app->command(QStringLiteral("ModeEngageRotate"));
    }
    static MainFrame* frame() { return s_app->mainFrame(); }
    // Grabs the view until a frame passes the check (the scene may take a
    // change over a frame or two later), at most 50 times; the last frame.
    static QImage grabUntil(const std::function<bool(const QImage&)>& done)
    {
        QImage image = grabView();
        for (int i = 0; i < 50 && !done(image); ++i)
            image = grabView();
        return image;
    }
    QPointF middle(int lo, int hi) const
    {
        return QPointF((lo + hi) / 2.0, frame()->view()->height() / 2.0);
    }

    DbObjectId a, b;
    DbObjectId dbA, dbB;
    int loA = -1, hiA = -1, loB = -1, hiB = -1;
};

TEST_F(ViewCommands, AWindowDraggedInTheViewSelectsTheEntitiesWhollyInsideIt)
{
    ModelView* view = frame()->view();
    const QPointF onA = middle(loA, hiA);
    const QRgb before = grabView().pixel(onA.toPoint());
    frame()->runCommand("select.window");
    EXPECT_EQ(view->mode(), ModelView::Mode::FrameSelect);
    EXPECT_EQ(view->viewStatus().operationMode, lumevar::kOperationBoxSelect);
    EXPECT_EQ(commandName(frame()->ribbon()->getSplitCommand(commandNamed("select.modes"))),
              "select.window");
    const QRectF boxA = windowRectOf(view, dbA), boxB = windowRectOf(view, dbB);
    ASSERT_FALSE(boxA.isEmpty());
    ASSERT_FALSE(boxB.isEmpty());
    ASSERT_LT(boxA.right(), boxB.left());
    const QPointF margin(4, 4);
    lumevar::Point3 eye0, centre0, up0;
    ASSERT_TRUE(view->cameraPose(eye0, centre0, up0));

    // While the button is down the view draws the band in yellow.
    const QPointF from = boxA.topLeft() - margin, to = boxA.bottomRight() + margin;
    sendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, to, Qt::LeftButton);
    const QImage banding = grabView();
    bool yellow = false;
    const int x = qRound(from.x()), top = qRound(from.y()), bottom = qRound(to.y());
    for (int dx = -2; dx <= 2 && !yellow; ++dx)
        yellow = banding.pixel(x + dx, (top + bottom) / 2) == qRgb(255, 255, 0);
    EXPECT_TRUE(yellow);
    sendMouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
    grabView();
    // The first copy lies wholly inside: it alone is selected, in the
    // framework, the tree and the properties pane, and drawn highlighted.
    EXPECT_EQ(frame()->trees().selection(), std::vector<DbObjectId>{dbA});
    EXPECT_EQ(frameworkSelection(), std::vector<DbObjectId>{dbA});
    ASSERT_EQ(frame()->classPane()->selectedItems().size(), 1);
    EXPECT_EQ(frame()->classPane()->selectedItems().front()->data(0, Qt::UserRole).toString(),
              QString::fromStdWString(model().find(a)->guid));
    EXPECT_EQ(frame()->propertiesPane()->currentEntity(), dbA);
    const QImage selected = grabView();
    EXPECT_NE(selected.pixel(onA.toPoint()), before);
    // The band is gone.
    for (int dx = -2; dx <= 2; ++dx)
        EXPECT_NE(selected.pixel(x + dx, (top + bottom) / 2), qRgb(255, 255, 0)) << dx;

    // A window that only crosses the copies, or lies inside one, or over
    // the background, selects nothing more and takes nothing away.
    const double y = view->height() / 2.0;
    for (const auto& [p, q] : {std::pair{QPointF(loA + 10, y - 20), QPointF(hiB - 10, y + 20)},
                               std::pair{boxB.topLeft() + margin, boxB.bottomRight() - margin},
                               std::pair{QPointF(2, 2), QPointF(30, 30)}}) {
        drag(view, p, q);
        grabView();
        EXPECT_EQ(frame()->trees().selection(), std::vector<DbObjectId>{dbA})
            << p.x() << "," << p.y() << " " << q.x() << "," << q.y();
    }
    // Round both: both, in the order chosen; the camera did not move.
    drag(view, boxA.topLeft() - margin, boxB.bottomRight() + margin);
    grabView();
    EXPECT_EQ(frame()->trees().selection(), (std::vector<DbObjectId>{dbA, dbB}));
    EXPECT_EQ(frame()->classPane()->selectedItems().size(), 2);
    lumevar::Point3 eye1, centre1, up1;
    ASSERT_TRUE(view->cameraPose(eye1, centre1, up1));
    EXPECT_NEAR(std::hypot(eye1.x - eye0.x, eye1.y - eye0.y, eye1.z - eye0.z), 0.0, 1e-9);
    EXPECT_EQ(view->pickEntities(onA), std::vector<DbObjectId>{dbA});

    // A click without a drag still picks the entity under it.
    click(view, middle(loB, hiB));
    grabView();
    EXPECT_EQ(frame()->trees().selection(), std::vector<DbObjectId>{dbB});
    EXPECT_EQ(view->mode(), ModelView::Mode::FrameSelect);
}

TEST_F(ViewCommands, SelectionCommandsAndTheReactorsKeepThePanesInStep)
{
    // The reactors are attached and known to the class registry.
    ASSERT_NE(s_app->eventReactor(), nullptr);
    EXPECT_EQ(s_app->eventReactor()->IsAttachedToEditor(), 1);
    EXPECT_EQ(s_app->commandReactor()->IsAttachedToEditor(), 1);
    EXPECT_EQ(s_app->commandReactor()->EditorObject(), editor());
    EXPECT_STREQ(s_app->eventReactor()->isA()->name(), L"CBimEventReactor");
    EXPECT_STREQ(s_app->commandReactor()->isA()->name(), L"CommandReactor");

    // Mouse points told to the editor show in the status bar.
    editor()->fireMouseMoving(1, 2.5, -3);
    EXPECT_EQ(frame()->progress().statusText(), QStringLiteral("x: 1.000, y: 2.500, z: -3.000"));

    // The shell's own words run on the framework's command line, where
    // every reactor sees them end.
    EndedCommands watcher;
    editor()->addReactor(&watcher);
    frame()->runCommand("select.window");
    frame()->runCommand("select.pick");
    editor()->removeReactor(&watcher);
    EXPECT_EQ(watcher.texts, (std::vector<std::wstring>{L"ModeFrameSaw", L"ModePick"}));
    EXPECT_EQ(frame()->view()->mode(), ModelView::Mode::Pick);

    // Select all, then invert with the second copy hidden: the hidden one
    // keeps its selection, the first is released.
    frame()->runCommand("select.all");
    EXPECT_EQ(frame()->trees().selection(), (std::vector<DbObjectId>{dbA, dbB}));
    EXPECT_EQ(frame()->classPane()->selectedItems().size(), 2);
    SetEntitiesVisibility({dbB}, false);
    frame()->runCommand("select.invert");
    EXPECT_EQ(frame()->trees().selection(), std::vector<DbObjectId>{dbB});
    EXPECT_EQ(commandName(frame()->ribbon()->getSplitCommand(commandNamed("select.allModes"))),
              "select.invert");
    SetEntitiesVisibility({dbB}, true);
    frame()->runCommand("select.invert");
    EXPECT_EQ(frame()->trees().selection(), std::vector<DbObjectId>{dbA});

    // A selection made by another component reaches the panes after
    // "SelectedCmds" exactly, not after a text that differs in case or has
    // an argument.
    DbObjectIdArray both;
    both.append(dbB);
    vyedSSel(both);
    vyedCommand(L"selectedcmds");
    vyedCommand(L"SelectedCmds 1");
    EXPECT_EQ(frame()->trees().selection(), std::vector<DbObjectId>{dbA});
    vyedCommand(L"SelectedCmds");
    EXPECT_EQ(frame()->trees().selection(), (std::vector<DbObjectId>{dbA, dbB}));
    EXPECT_EQ(frame()->classPane()->selectedItems().size(), 2);
    // Escape clears it; the properties pane keeps what it showed.
    const DbObjectId shown = frame()->propertiesPane()->currentEntity();
    vyedSSFree(both);
    DbObjectIdArray first;
    first.append(dbA);
    vyedSSFree(first);
    vyedCommand(L"EscapeKey");
    EXPECT_TRUE(frame()->trees().selection().empty());
    EXPECT_TRUE(frame()->classPane()->selectedItems().isEmpty());
    EXPECT_EQ(frame()->propertiesPane()->currentEntity(), shown);
}

TEST_F(ViewCommands, CentreOnTheSelectionAndTheTemporaryShowAll)
{
    ModelView* view = frame()->view();
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    // Nothing selected: the camera stays.
    const QImage before = grabView();
    frame()->runCommand("select.centre");
    EXPECT_EQ(grabView(), before);
    frame()->trees().setSelection({dbB});
    frame()->runCommand("select.centre");
    grabView();
    EXPECT_EQ(view->pickEntities(centre), std::vector<DbObjectId>{dbB});
    frame()->trees().setSelection({});

    // The second copy on the general layer, hidden: the temporary show-all
    // shows and marks it alone, and hides it again.
    model().setLayer(b, L"通用");
    SetEntitiesVisibility({b}, false);
    s_app->command(QStringLiteral("redrawall"));
    const DbObjectId hidden = b;
    const DbObjectId shownOne = a;
    frame()->runCommand("view.zoomAll");
    grabView();
    frame()->runCommand("select.showHidden");
    EXPECT_TRUE(frame()->showing().temporaryShowAll());
    ASSERT_EQ(frame()->showing().temporarilyShown(), std::vector<DbObjectId>{hidden});
    std::vector<DbObjectId> visible;
    CollectVisibleEntityIds(visible);
    EXPECT_EQ(visible.size(), 2u);
    EXPECT_EQ(IsAnyEntityHighlighted({hidden}), 1);
    EXPECT_EQ(IsAnyEntityHighlighted({shownOne}), 0);
    frame()->runCommand("select.showHidden");
    EXPECT_FALSE(frame()->showing().temporaryShowAll());
    visible.clear();
    CollectVisibleEntityIds(visible);
    EXPECT_EQ(visible, std::vector<DbObjectId>{shownOne});
    EXPECT_EQ(IsAnyEntityHighlighted({hidden}), 0);
}

TEST_F(ViewCommands, FindGoesThroughNamesAndCodesAndAsksBeforeStartingAgain)
{
    frame()->runCommand("select.find");
    FindEntityDialog* dialog = frame()->search().dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->textEdit()->text(), QStringLiteral("使用构件\"名称\"或者\"编号\"查找"));
    auto findNext = [&](const QString& text, bool whole, bool matchCase) {
        dialog->textEdit()->setText(text);
        dialog->wholeWordBox()->setChecked(whole);
        dialog->matchCaseBox()->setChecked(matchCase);
        emit dialog->findNext(text, whole, matchCase);
    };

    // Without case: both names hold "ALPHA"; each match becomes the only
    // selection and is zoomed to.
    findNext(QStringLiteral("ALPHA"), false, false);
    EXPECT_EQ(frame()->trees().selection(), std::vector<DbObjectId>{dbA});
    EXPECT_EQ(commandName(frame()->ribbon()->getSplitCommand(commandNamed("view.zoomModes"))),
              "view.zoomSelection");
    findNext(QStringLiteral("ALPHA"), false, false);
    EXPECT_EQ(frame()->trees().selection(), std::vector<DbObjectId>{dbB});
    // At the end the user is asked; No leaves the selection.
    auto asked =
        answeringBoxes(QMessageBox::No, [&] { findNext(QStringLiteral("ALPHA"), false, false); });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("无法找到名称包含'ALPHA'的实体")));
    EXPECT_EQ(frame()->trees().selection(), std::vector<DbObjectId>{dbB});
    // Yes starts again from the first entity.
    asked =
        answeringBoxes(QMessageBox::Yes, [&] { findNext(QStringLiteral("ALPHA"), false, false); });
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(frame()->trees().selection(), std::vector<DbObjectId>{dbA});

    // A new text starts from the first entity: a whole code.
    findNext(QStringLiteral("qx-2"), true, false);
    EXPECT_EQ(frame()->trees().selection(), std::vector<DbObjectId>{dbB});
    // Whole word with case: "alpha-1" is not "Alpha-1"; only the second
    // name matches "alpha-2".
    frame()->trees().setSelection({});
    asked =
        answeringBoxes(QMessageBox::No, [&] { findNext(QStringLiteral("alpha-1"), true, true); });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("无法找到名称是'alpha-1'的实体")));
    EXPECT_TRUE(frame()->trees().selection().empty());
    findNext(QStringLiteral("alpha-2"), true, true);
    EXPECT_EQ(frame()->trees().selection(), std::vector<DbObjectId>{dbB});
    dialog->close();
    QApplication::processEvents();
    EXPECT_EQ(frame()->search().dialog(), nullptr);
}

TEST(FindText, MatchesNamesAndCodesAsAsked)
{
    const struct {
        const char* name;
        const char* code;
        const char* text;
        bool whole, matchCase, expected;
    } cases[] = {
        {"Pile-7", "P7", "pile", false, false, true},        // part, any case
        {"Pile-7", "P7", "pile", false, true, false},        // part, case counts
        {"Pile-7", "P7", "Pile", true, false, false},        // whole name only
        {"Pile-7", "P7", "pile-7", true, false, true},       // whole, any case
        {"Pile-7", "P7", "pile-7", true, true, false},       // whole, case counts
        {"Pile-7", "P7", "P7", true, true, true},            // the code
        {"", "", "x", false, false, false},                  // nothing to match
        {"构件0012", "GJ-12", "件001", false, true, true},   // part of a wide name
        {"构件0012", "GJ-12", "构件001", true, true, false}, // whole, a part only
        {"ΣΤΡΩΜΑ", "S1", "στρωμα", true, false, true},       // any case beyond ASCII
        {"ΣΤΡΩΜΑ", "S1", "στρωμα", true, true, false},
        {"A", "B", "", false, true, true}, // an empty text is part of any
    };
    for (const auto& c : cases)
        EXPECT_EQ(findTextMatches(QString::fromUtf8(c.name).toStdWString(),
                                  QString::fromUtf8(c.code).toStdWString(),
                                  QString::fromUtf8(c.text).toStdWString(), c.whole, c.matchCase),
                  c.expected)
            << c.name << " / " << c.text;
}

// The matcher folds the wide texts itself; its answers are those of
// QString's case-insensitive compare and contains, for scripts with and
// without case, characters that fold across blocks and outside the basic
// plane. The expected answers are set by hand from the Unicode case-folding
// table (simple folding), and the QString answers are checked against them
// too.
TEST(FindText, FoldsCaseAsQStringDoes)
{
    const struct {
        const wchar_t* candidate;
        const wchar_t* text;
        bool whole, matchCase, expected;
    } cases[] = {
        {L"构件000123", L"件0001", false, false, true}, // no case: as it is
        {L"构件000123", L"构件000124", true, false, false},
        {L"Pile-7A桩", L"7a桩", false, false, true}, // mixed ASCII and CJK
        {L"abcABC", L"cA", false, false, true},      // across the case change
        {L"abcABC", L"cA", false, true, true},
        {L"abcABC", L"Ca", false, true, false},
        {L"ＡＢＣ构件", L"ａｂｃ", false, false, true}, // full-width Latin
        {L"ＡＢＣ", L"abc", true, false, false},        // is not ASCII
        {L"ΣΤΡΩΜΑ", L"στρωμα", true, false, true},      // Greek
        {L"ΣΤΡΩΜΑ", L"στρ", false, true, false},
        {L"ΟΔΟΣ", L"οδος", true, false, true},            // final sigma folds to sigma
        {L"Ά", L"ά", true, false, true},                  // with tonos
        {L"Скважина-7", L"СКВАЖИНА", false, false, true}, // Cyrillic
        {L"ЁЛКА", L"ёлка", true, false, true},
        {L"200\u212A", L"200k", true, false, true},          // Kelvin sign folds to k
        {L"\u017Fhaft", L"SHAFT", true, false, true},        // long s folds to s
        {L"\u1E9E", L"\u00DF", true, false, true},           // capital sharp s
        {L"\u00DF", L"ss", true, false, false},              // simple folding only
        {L"\u01C4", L"\u01C5", true, false, true},           // title case folds alike
        {L"\u13A0", L"\uAB70", true, false, true},           // Cherokee folds to capitals
        {L"\U00010400x", L"\U00010428X", true, false, true}, // beyond the basic plane
        {L"\u0130", L"i", true, false, false},               // dotted capital I stays
        {L"\u0131", L"I", true, false, false},               // dotless small i stays
        {L"ab", L"abc", false, false, false},                // longer than the candidate
        {L"", L"", true, false, true},
        {L"x", L"", true, false, false},
        {L"x", L"", false, false, true}, // empty: part of any
    };
    for (const auto& c : cases) {
        const std::wstring candidate = c.candidate, text = c.text;
        const QString n = QString::fromStdWString(candidate), t = QString::fromStdWString(text);
        const Qt::CaseSensitivity cs = c.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        const bool byQt = c.whole ? n.compare(t, cs) == 0 : n.contains(t, cs);
        const FindTextMatcher matcher(text, c.whole, c.matchCase);
        EXPECT_EQ(matcher.matches(candidate), c.expected)
            << n.toStdString() << " / " << t.toStdString();
        EXPECT_EQ(byQt, c.expected) << n.toStdString() << " / " << t.toStdString();
        // As the name or as the code alike.
        EXPECT_EQ(findTextMatches(L"-", candidate, text, c.whole, c.matchCase), c.expected);
    }
}

TEST_F(ViewCommands, LightsRenderModesBackgroundAndTheLegendChangeTheView)
{
    ModelView* view = frame()->view();
    // Daylight and tunnel light shade the model differently; the split
    // button keeps the last light.
    frame()->runCommand("light.sun");
    const QImage sun = grabView();
    frame()->runCommand("light.tunnel");
    const QImage tunnel = grabView();
    EXPECT_EQ(commandName(frame()->ribbon()->getSplitCommand(commandNamed("light.modes"))),
              "light.tunnel");
    int differing = 0;
    for (int x = loA; x <= hiA; x += 3)
        differing += sun.pixel(x, view->height() / 2) != tunnel.pixel(x, view->height() / 2);
    EXPECT_GT(differing, (hiA - loA) / 6);
    // Each light command gives its own set-up's picture, and the three
    // differ.
    const struct {
        const char* command;
        LightController::Setup setup;
    } lights[] = {{"light.sun", LightController::Setup::Sun},
                  {"light.tunnel", LightController::Setup::Tunnel},
                  {"light.scene", LightController::Setup::Scene}};
    std::vector<QImage> pictures;
    for (const auto& l : lights) {
        frame()->runCommand("view.shaded"); // another command between
        frame()->lights().light(l.setup);
        pictures.push_back(grabView());
        ASSERT_TRUE(runNamed(frame(), l.command));
        EXPECT_EQ(grabView(), pictures.back()) << l.command;
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[0], pictures[2]);
    EXPECT_NE(pictures[1], pictures[2]);
    frame()->runCommand("light.scene");

    // The wire mesh lets the background through between the edges: pixels
    // of a block on the first copy turn to the background's grey.
    auto backgroundPixels = [&](const QImage& image) {
        const int cx = loA + (hiA - loA) / 4, cy = view->height() / 2 + 20;
        int n = 0;
        for (int y = cy - 15; y <= cy + 15; ++y)
            for (int x = cx - 15; x <= cx + 15; ++x) {
                const QRgb c = image.pixel(x, y);
                n += qRed(c) < 0x48 && qGreen(c) < 0x48 && qBlue(c) < 0x48;
            }
        return n;
    };
    EXPECT_EQ(backgroundPixels(grabView()), 0);
    frame()->runCommand("view.wireframe");
    EXPECT_TRUE(view->wireframe());
    EXPECT_EQ(commandName(frame()->ribbon()->getSplitCommand(commandNamed("view.shadeModes"))),
              "view.wireframe");
    EXPECT_GT(backgroundPixels(grabView()), 31 * 31 / 20);
    frame()->runCommand("view.shaded");
    EXPECT_FALSE(view->wireframe());
    EXPECT_EQ(backgroundPixels(grabView()), 0);

    // The colour chosen in the colour dialog fills the background.
    QTimer timer;
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QColorDialog*>(w); d && d->isVisible()) {
                d->setCurrentColor(QColor(10, 120, 200));
                d->accept();
            }
    });
    timer.start();
    frame()->runCommand("background.colour");
    timer.stop();
    EXPECT_EQ(grabView().pixel(2, 2) & 0xFFFFFF, 0x0A78C8u);
    view->setBackgroundColor(0x33, 0x33, 0x33);

    // The legend lists the values of the configured property in text
    // order; a value seen twice keeps the first visible entity's colour.
    const_cast<orvista::IniFile&>(s_app->config())
        .parse("[LEGEND]\r\ncount=2\r\nkey0=\r\nkey1=\xd1\xd2\xd0\xd4\r\n");
    auto setProps = [](const DbObjectId& id, const wchar_t* value, unsigned long colour) {
        QnDbEntity* entity = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(entity, id, WqDb::kForWrite), Ncad::eOk);
        VyDbEntity* e = VyDbEntity::cast(entity);
        ASSERT_NE(e, nullptr);
        e->SetExtProperties({CString(L"地质")}, {{CString(L"编号"), CString(L"岩性")}},
                            {{CString(L"7"), CString(value)}});
        e->SetEntColor(colour);
        entity->close();
    };
    setProps(dbA, L"砂岩", 0x0000FF);
    setProps(dbB, L"砂岩", 0x00FF00);
    frame()->runCommand("view.legend");
    ASSERT_TRUE(frame()->legend().shown());
    ASSERT_EQ(frame()->legend().entries().size(), 1u);
    EXPECT_EQ(frame()->legend().entries()[0].first, QStringLiteral("砂岩"));
    EXPECT_EQ(frame()->legend().entries()[0].second, QColor(255, 0, 0));
    setProps(dbB, L"泥岩", 0x00FF00);
    frame()->runCommand("view.legend");
    frame()->runCommand("view.legend");
    ASSERT_EQ(frame()->legend().entries().size(), 2u);
    EXPECT_EQ(frame()->legend().entries()[0].first, QStringLiteral("泥岩"));
    EXPECT_EQ(frame()->legend().entries()[1].first, QStringLiteral("砂岩"));
    // Drawn by the view's own legend at its bottom right: two entries stand
    // in one column 102 wide (two characters), the first swatch 35 to 55
    // pixels above the bottom, in the first entry's colour.
    waitFrames(2);
    const QImage shot = grabView();
    const QPoint swatch(shot.width() - 102 + 20, shot.height() - 45);
    EXPECT_EQ(shot.pixel(swatch) & 0xFFFFFF, 0x00FF00u);
    frame()->runCommand("view.legend");
    EXPECT_TRUE(frame()->legend().entries().empty());
    waitFrames(2);
    EXPECT_NE(grabView().pixel(swatch) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(vygsGetOrCreateRibbonColorData()->isEnabledLegend(), 0);
}

TEST(RoamVideo, PictureSizesRatesAndTheEncoderCommand)
{
    const struct {
        int format;
        QSize size;
    } sizes[] = {{0, {1024, 720}},  {1, {1920, 1080}}, {2, {2560, 1440}},
                 {3, {3840, 2160}}, {7, {1024, 720}},  {-1, {1024, 720}}};
    for (const auto& c : sizes)
        EXPECT_EQ(RoamVideoDialog::pictureSize(c.format), c.size) << c.format;
    EXPECT_EQ(RoamVideoDialog::frameRate(0), 24.0);
    EXPECT_EQ(RoamVideoDialog::frameRate(1), 25.0);
    EXPECT_EQ(RoamVideoDialog::frameRate(2), 29.97);
    EXPECT_EQ(RoamVideoDialog::encoderArguments(29.97, QStringLiteral("/f/frame%d.jpeg"),
                                                QSize(3840, 2160), QStringLiteral("/o/a b.mp4"))
                  .join(QLatin1Char(' ')),
              QStringLiteral("-y -f image2 -r 29.97 -i /f/frame%d.jpeg -s 3840*2160 -vcodec h264 "
                             "-r 29.97 -qscale 1 /o/a b.mp4"));
    // Pictures streamed on the encoder's input: the same encoding, read
    // from the first picture on.
    EXPECT_EQ(RoamVideoDialog::encoderArguments(25.0, QStringLiteral("-"), QSize(1024, 720),
                                                QStringLiteral("/o/v.mp4"))
                  .join(QLatin1Char(' ')),
              QStringLiteral("-y -f image2pipe -probesize 32 -analyzeduration 0 -r 25.00 -i - "
                             "-s 1024*720 -vcodec h264 -r 25.00 -qscale 1 /o/v.mp4"));
}

namespace {

// Runs the roam video command and answers its dialogs: the export dialog
// with the first picture size, the save dialog with `output`, and the
// closing message, whose text is answered.
QString exportRoamVideo(MainFrame* frame, const QString& output)
{
    QString message;
    QTimer timer;
    timer.setInterval(30);
    // Answers are given from the event loop, so that the dialogs they open
    // come up while this timer goes on answering.
    auto later = [](QObject* target, const char* slot) {
        QMetaObject::invokeMethod(target, slot, Qt::QueuedConnection);
    };
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->property("answered").toBool())
                continue;
            w->setProperty("answered", true);
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                // The closing message is kept; a question to replace the
                // file is answered yes.
                if (box->text().startsWith(QStringLiteral("生成")))
                    message = box->text();
                later(box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)
                                                    : box->buttons().first(),
                      "click");
            } else if (auto* save = qobject_cast<QFileDialog*>(w)) {
                // The file name typed in full, as a user would.
                save->selectFile(output);
                if (auto* edit = save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    edit->setText(output);
                later(save, "accept");
            } else if (auto* dialog = qobject_cast<RoamVideoDialog*>(w)) {
                dialog->formatBox()->setCurrentIndex(0);
                later(dialog->findChild<QDialogButtonBox*>()->buttons().first(), "click");
            } else {
                w->setProperty("answered", false);
            }
        }
    });
    timer.start();
    frame->runCommand("roam.video");
    return message;
}

} // namespace

TEST_F(ViewCommands, ARoamIsWrittenAsAVideoOfItsFrames)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh installs it)";
    // A half-second roam high above the first copy, looking down.
    const orvista::Box3 box = model().extents({a});
    const auto c = box.centre();
    const double height = (box.max[0] - box.min[0]) * 2;
    const QString dir = QString::fromStdString(scratchDir());
    const QString pathFile = dir + QStringLiteral("/俯视.path");
    QFile path(pathFile);
    ASSERT_TRUE(path.open(QIODevice::WriteOnly));
    path.write(QString::asprintf("0 %.6f %.6f %.6f 0 0 0 1\n0.5 %.6f %.6f %.6f 0 0 0 1\n", c[0],
                                 c[1], c[2] + height, c[0], c[1], c[2] + height * 1.2)
                   .toLatin1());
    path.close();
    RoamControl* roam = frame()->roaming();
    ASSERT_TRUE(roam->importRoamFile(pathFile));
    const QString output = dir + QStringLiteral("/漫游 一.mp4");
    EXPECT_EQ(exportRoamVideo(frame(), output), QStringLiteral("生成视频成功。"));

    // 1024 x 720 pictures every 1/29 s of the path: 14 frames; the first
    // shows the first copy in its middle.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                 QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,width,height,nb_read_frames"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), output});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(),
              QStringLiteral("h264,1024,720,14"))
        << probe.readAllStandardError().toStdString();
    const QString still = dir + QStringLiteral("/first.png");
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), output,
                  QStringLiteral("-frames:v"), QStringLiteral("1"), still});
    ASSERT_TRUE(decode.waitForFinished(60000));
    const QImage first(still);
    ASSERT_EQ(first.size(), QSize(1024, 720));
    // Below the centre (where the light's highlight may bleach it).
    EXPECT_TRUE(isModelColour(first.pixel(512, 400))) << std::hex << first.pixel(512, 400);
    EXPECT_EQ(first.pixel(4, 4) & 0xFFFFFF, 0x333333u);
    // No picture is left behind.
    EXPECT_TRUE(QDir(s_app->tempFolder() + QStringLiteral("Temp"))
                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty());

    // Without an encoder the user is told and the earlier video stays.
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    const qint64 size = QFileInfo(output).size();
    EXPECT_EQ(exportRoamVideo(frame(), output), QStringLiteral("生成视频失败。"));
    qputenv("PATH", savedPath);
    EXPECT_EQ(QFileInfo(output).size(), size);

    // A roam without its data file cannot be exported: the dialog says so
    // and stays open.
    RoamVideoDialog dialog(QStringLiteral("x"), dir + QStringLiteral("/missing.path"),
                           s_app->tempFolder(), frame());
    dialog.show();
    const auto asked = answeringBoxes(QMessageBox::Ok, [&] {
        dialog.findChild<QDialogButtonBox*>()->buttons().first()->click();
    });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("漫游数据为空，无法生成视频。"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
}

TEST_F(ViewCommands, TheFieldGraphColoursTheBodiesByElevationOrBySamples)
{
    auto fieldOf = [](const DbObjectId& id, std::vector<double>& z) {
        QnDbEntity* e = nullptr;
        std::vector<double> values;
        z.clear();
        if (vydbOpenQnDbEntity(e, id, WqDb::kForRead) != Ncad::eOk || !e)
            return values;
        if (VySpTriMesh* mesh = VySpTriMesh::cast(e)) {
            EXPECT_EQ(static_cast<int>(mesh->GetRenderEntityMode()), 5);
            for (int i = 0; i < mesh->FieldGraphData().length(); ++i)
                values.push_back(mesh->FieldGraphData()[i]);
            for (int i = 0; i < mesh->PointArray().length(); ++i)
                z.push_back(mesh->PointArray()[i]->z);
        }
        e->close();
        return values;
    };
    // The ramp is the client's: the views of later tests start without it.
    struct ClearRamp {
        ~ClearRamp() { vygsGetOrCreateRibbonColorData()->ClearColor(); }
    } clearRamp;
    const QPoint onA = middle(loA, hiA).toPoint();
    const QImage before = grabView();

    FieldGraphApplyState state;
    state.bodies = {dbA, dbB, DbObjectId()};
    ASSERT_TRUE(FieldGraphElevationRange(state.bodies, state.maximum, state.minimum));
    ASSERT_LT(state.minimum, state.maximum);
    state.colors = {0x0000FF, 0x00FF00, 0xFF0000};
    state.interval = orvista::BandInterval(state.maximum, state.minimum, 3, -1);
    state.gradient = true;
    state.indexName = orvista::kElevationIndexName;
    EXPECT_EQ(ApplyFieldGraph(state), 2);

    // The ramp holds the band: red at the top value, blue at the bottom.
    const VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
    ASSERT_EQ(ramp->colorMap().size(), 3u);
    EXPECT_NEAR(ramp->colorMap().rbegin()->first, state.maximum, 1e-9);
    EXPECT_EQ(ramp->colorMap().rbegin()->second.red(), 255);
    EXPECT_NEAR(ramp->colorMap().begin()->first, state.minimum, 1e-9);
    EXPECT_EQ(ramp->colorMap().begin()->second.blue(), 255);
    EXPECT_TRUE(ramp->GetGradient());
    EXPECT_DOUBLE_EQ(ramp->GetSpaceBtn(), state.interval);

    // Elevation: one value per vertex, its z.
    std::vector<double> z;
    const std::vector<double> elevation = fieldOf(dbA, z);
    ASSERT_FALSE(z.empty());
    EXPECT_EQ(elevation, z);
    s_app->command(QStringLiteral("redrawall"));
    const QImage coloured =
        grabUntil([&](const QImage& i) { return i.pixel(onA) != before.pixel(onA); });
    EXPECT_NE(coloured.pixel(onA), before.pixel(onA));

    // Index mode without samples leaves the bodies as they are; with one
    // sample every vertex takes its value.
    state.mode = orvista::FieldMode::PhysicalIndex;
    EXPECT_EQ(ApplyFieldGraph(state), -1);
    EXPECT_EQ(fieldOf(dbA, z), elevation);
    state.samples = {{0, 0, 0, 42}};
    EXPECT_EQ(ApplyFieldGraph(state), 2);
    const std::vector<double> index = fieldOf(dbB, z);
    ASSERT_EQ(index.size(), z.size());
    for (double v : index)
        EXPECT_DOUBLE_EQ(v, 42);
}

TEST_F(ViewCommands, TheTransparencySliderActsOnTheSelection)
{
    auto transparencyOf = [](const DbObjectId& id) {
        QnDbEntity* e = nullptr;
        EXPECT_EQ(vydbOpenQnDbEntity(e, id, WqDb::kForRead), Ncad::eOk);
        const int t = e ? e->transparency() : -1;
        if (e)
            e->close();
        return t;
    };
    const int before = transparencyOf(dbB);
    const QPointF onA = middle(loA, hiA) + QPointF(0, 25);
    const QRgb opaque = grabView().pixel(onA.toPoint());
    // Moved as a user moves it.
    auto* slider = frame()->ribbon()->findChild<QSlider*>(
        QStringLiteral("slider-%1").arg(commandNamed("entity.transparency")));
    ASSERT_TRUE(slider);
    frame()->trees().setSelection({dbA});
    slider->setValue(60);
    EXPECT_EQ(transparencyOf(dbA), 60);
    EXPECT_EQ(transparencyOf(dbB), before);
    // The background shows through the first copy.
    frame()->trees().setSelection({});
    EXPECT_NE(grabView().pixel(onA.toPoint()), opaque);
    // 90 and above change nothing.
    frame()->trees().setSelection({dbA});
    slider->setValue(95);
    EXPECT_EQ(transparencyOf(dbA), 60);
    slider->setValue(0);
    EXPECT_EQ(transparencyOf(dbA), 0);
}

TEST_F(ViewCommands, TheChosenLookColoursTheWindowAndIsRemembered)
{
    auto barColour = [] {
        QStatusBar* bar = s_app->mainFrame()->statusBar();
        const QImage image = bar->grab().toImage();
        return image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF;
    };
    EXPECT_EQ(frame()->look(), 219);
    frame()->runCommand("look.office2007Black");
    QApplication::processEvents();
    EXPECT_EQ(frame()->look(), 216);
    EXPECT_TRUE(isChecked(frame(), "look.office2007Black"));
    EXPECT_FALSE(isChecked(frame(), "look.windows7"));
    EXPECT_EQ(QSettings().value(QStringLiteral("ApplicationLook")).toInt(), 216);
    EXPECT_EQ(barColour(), 0x353535u);
    frame()->runCommand("look.windows7");
    QApplication::processEvents();
    EXPECT_EQ(QSettings().value(QStringLiteral("ApplicationLook")).toInt(), 219);
    EXPECT_EQ(barColour(), 0xF0F0F0u);
}

TEST_F(ViewCommands, TheStoredLookComesBackAtStart)
{
    // What the window does at start, after runs that stored a look (their
    // numbers), none, or a number this program does not know.
    const QString key = QStringLiteral("ApplicationLook");
    const struct {
        QVariant stored; // null: no setting
        const char* look;
    } cases[] = {
        {216, "look.office2007Black"}, {205, "look.windows2000"},
        {218, "look.office2007Aqua"},  {219, "look.windows7"},
        {QVariant(), "look.windows7"}, {commandNamed("view.top"), "look.windows7"},
        {-1, "look.windows7"},
    };
    for (const auto& c : cases) {
        if (c.stored.isNull())
            QSettings().remove(key);
        else
            QSettings().setValue(key, c.stored);
        handlers::restoreLook(*frame());
        EXPECT_TRUE(isChecked(frame(), c.look)) << c.look << " from " << c.stored.toInt();
        EXPECT_EQ(frame()->look(), commandNamed(c.look)) << c.stored.toInt();
    }
    // A look chosen now is the one the next start shows.
    frame()->runCommand("look.office2007Silver");
    frame()->applyLook(commandNamed("look.windows7"));
    ASSERT_FALSE(isChecked(frame(), "look.office2007Silver"));
    handlers::restoreLook(*frame());
    EXPECT_TRUE(isChecked(frame(), "look.office2007Silver"));
    EXPECT_EQ(QSettings().value(key).toInt(), 217);
    frame()->runCommand("look.windows7");
}

TEST_F(ViewCommands, SectionsCutTheModelAndTheirEndShowsItWhole)
{
    // The copies lie along x: a plane across x through the model's centre
    // keeps the first copy and cuts the second away; a box round the middle
    // of the plan cuts the outer ends of both.
    const QImage before = grabView();
    const QRgb background = before.pixel(2, 2);
    const QPoint onA = middle(loA, hiA).toPoint(), onB = middle(loB, hiB).toPoint();
    ASSERT_NE(before.pixel(onA), background);
    ASSERT_NE(before.pixel(onB), background);
    const int y = onA.y();
    const QPoint outerA(loA + 3, y), outerB(hiB - 3, y);
    ASSERT_NE(before.pixel(outerA), background);
    ASSERT_NE(before.pixel(outerB), background);

    EndedCommands watcher;
    editor()->addReactor(&watcher);
    frame()->runCommand("section.planeX");
    editor()->removeReactor(&watcher);
    // (the redraw inside the section word ends first)
    ASSERT_GE(watcher.texts.size(), 2u);
    EXPECT_EQ(std::vector<std::wstring>(watcher.texts.end() - 2, watcher.texts.end()),
              (std::vector<std::wstring>{L"Drag_Start plane_x", L"ModeEngageRotate"}));
    EXPECT_TRUE(frame()->sections().active());
    QImage cut = grabUntil([&](const QImage& i) { return i.pixel(onB) == background; });
    cut.save(QString::fromStdString(scratchDir()) + QStringLiteral("/section_plane_x.png"));
    EXPECT_EQ(cut.pixel(onA), before.pixel(onA));
    EXPECT_EQ(cut.pixel(onB), background);
    EXPECT_EQ(frame()->view()->mode(), ModelView::Mode::EngageRotate);

    // The other axes cut across the copies' plan or height: the second copy
    // is no longer cut away whole.
    frame()->runCommand("section.planeY");
    cut = grabUntil([&](const QImage& i) { return i.pixel(onB) != background; });
    EXPECT_NE(cut.pixel(onB), background);
    EXPECT_NE(cut.pixel(QPoint(onB.x(), y + 20)) == background,
              cut.pixel(QPoint(onB.x(), y - 20)) == background);

    // The split button runs the box whatever section item ran last.
    EXPECT_EQ(frame()->ribbon()->getSplitCommand(commandNamed("section.modes")), -1);
    QToolButton* button = nullptr;
    for (QToolButton* b : frame()->findChildren<QToolButton*>())
        if (b->property("command").toInt() == commandNamed("section.modes"))
            button = b;
    ASSERT_NE(button, nullptr);
    button->click();
    cut = grabUntil([&](const QImage& i) { return i.pixel(outerA) == background; });
    cut.save(QString::fromStdString(scratchDir()) + QStringLiteral("/section_box.png"));
    EXPECT_EQ(cut.pixel(outerA), background);
    EXPECT_EQ(cut.pixel(outerB), background);
    // Inside the box the model stays.
    int inside = 0;
    for (int x = loA + (hiB - loA) / 4 + 3; x < hiB - (hiB - loA) / 4 - 3; ++x)
        if (before.pixel(x, y) != background) {
            ++inside;
            EXPECT_NE(cut.pixel(x, y), background) << x;
        }
    EXPECT_GT(inside, 0);

    // The end of the section shows the whole model again, and the clip
    // leaves the database.
    std::vector<DbObjectId> all;
    CollectAllEntityIds(all);
    frame()->runCommand("section.exit");
    EXPECT_FALSE(frame()->sections().active());
    const QImage whole =
        grabUntil([&](const QImage& i) { return i.pixel(onB) == before.pixel(onB); });
    EXPECT_EQ(whole.pixel(onB), before.pixel(onB));
    EXPECT_EQ(whole.pixel(outerA), before.pixel(outerA));
    EXPECT_EQ(whole.pixel(outerB), before.pixel(outerB));
    std::vector<DbObjectId> after;
    CollectAllEntityIds(after);
    EXPECT_EQ(after.size() + 1, all.size());
    // Ending again, or an unknown kind, changes nothing.
    frame()->runCommand("section.exit");
    s_app->command(QStringLiteral("Drag_Start sphere"));
    EXPECT_FALSE(frame()->sections().active());
    EXPECT_EQ(grabView().pixel(onB), before.pixel(onB));
}

TEST_F(ViewCommands, RenderModesShowPicturesAndColoursAndNormalsAreMadeAnew)
{
    const QString dir = QString::fromStdString(scratchDir());
    const QString picture = dir + QStringLiteral("/纹理.png");
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(0, 40, 255));
    ASSERT_TRUE(image.save(picture));
    const QPoint onA = middle(loA, hiA).toPoint(), onB = middle(loB, hiB).toPoint();
    const QImage before = grabView();
    auto stateOf = [](const DbObjectId& id) {
        QnDbEntity* e = nullptr;
        EXPECT_EQ(vydbOpenQnDbEntity(e, id, WqDb::kForRead), Ncad::eOk);
        const auto* v = e ? VyDbEntity::cast(e) : nullptr;
        const std::pair<int, bool> state(v ? static_cast<int>(v->GetRenderEntityMode()) : -1,
                                         e && !e->MaterialTextureTableRecordId().isNull());
        if (e)
            e->close();
        return state;
    };
    auto blueish = [](QRgb c) { return qBlue(c) > 2 * qRed(c) && qBlue(c) > 2 * qGreen(c); };
    ASSERT_FALSE(blueish(before.pixel(onA)));

    // The first copy's texture picture in mode 4: it shows the picture; the
    // second, without a picture, and a picture whose file is gone change
    // nothing.
    SetEntityTextureImage(dbA, CString(picture.toStdWString()), 1.0);
    SetEntityPhotoImage(dbB, CString(L"/nonexistent/照片.png"), 1.0);
    s_app->command(QStringLiteral("redrawall"));
    const QRgb whiteB =
        grabUntil([&](const QImage& i) { return i.pixel(onB) != before.pixel(onB); }).pixel(onB);
    ApplyRenderModeToEntities({dbA, dbB}, 4, 2);
    EXPECT_EQ(stateOf(dbA), std::make_pair(4, true));
    const std::pair<int, bool> plainB = stateOf(dbB);
    EXPECT_FALSE(plainB.second);
    ApplyRenderModeToEntities({dbB}, 4, 1);
    EXPECT_EQ(stateOf(dbB), plainB);
    s_app->command(QStringLiteral("redrawall"));
    QImage shown = grabUntil([&](const QImage& i) { return blueish(i.pixel(onA)); });
    EXPECT_TRUE(blueish(shown.pixel(onA))) << std::hex << shown.pixel(onA);
    EXPECT_EQ(shown.pixel(onB), whiteB);

    // Mode 3 takes the picture off and shows the entity's own colour again.
    ApplyRenderModeToEntities({dbA}, 3, 2);
    EXPECT_EQ(stateOf(dbA), std::make_pair(3, false));
    s_app->command(QStringLiteral("redrawall"));
    EXPECT_FALSE(
        blueish(grabUntil([&](const QImage& i) { return !blueish(i.pixel(onA)); }).pixel(onA)));

    // New normals: one per corner of every triangle, averaged from the unit
    // normals of the faces that meet there (the view normalises them), on
    // the outer side of the faces they meet (the sample is a smooth closed
    // surface).
    QnDbEntity* entity = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(entity, dbA, WqDb::kForWrite), Ncad::eOk);
    VyDbEntity::cast(entity)->GetGeNormal3dPtrArray()->removeAll(); // (the points leak)
    VyDbEntity::cast(entity)->GetGeNormaIndexArray()->removeAll();
    entity->close();
    RecalcEntityNormals(dbA);
    ASSERT_EQ(vydbOpenQnDbEntity(entity, dbA, WqDb::kForRead), Ncad::eOk);
    auto* mesh = VyDbEntity::cast(entity);
    ASSERT_NE(mesh, nullptr);
    const VyDbPointPtrArray& points = *mesh->Get3dPtrArrayOriginal();
    const VyDbPointPtrArray& normals = *mesh->GetGeNormal3dPtrArray();
    const VyDbIndexPtrArray& faces = *mesh->GetGeFaceIndexArray();
    const VyDbIndexPtrArray& normalFaces = *mesh->GetGeNormaIndexArray();
    ASSERT_GT(faces.length(), 0);
    ASSERT_EQ(normalFaces.length(), faces.length());
    int agreeing = 0, corners = 0;
    for (int f = 0; f < faces.length(); ++f) {
        const tagGeIndex3& t = *faces[f];
        const tagGeIndex3& n = *normalFaces[f];
        const QnGePoint &p0 = *points[t.a], &p1 = *points[t.b], &p2 = *points[t.c];
        const double ux = p1.x - p0.x, uy = p1.y - p0.y, uz = p1.z - p0.z;
        const double vx = p2.x - p0.x, vy = p2.y - p0.y, vz = p2.z - p0.z;
        const double fx = uy * vz - uz * vy, fy = uz * vx - ux * vz, fz = ux * vy - uy * vx;
        for (int k : {n.a, n.b, n.c}) {
            ASSERT_GE(k, 0);
            ASSERT_LT(k, normals.length());
            const QnGePoint& q = *normals[k];
            const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
            EXPECT_GT(length, 0.3);
            EXPECT_LT(length, 1 + 1e-9);
            ++corners;
            agreeing += q.x * fx + q.y * fy + q.z * fz > 0;
        }
    }
    entity->close();
    EXPECT_GT(agreeing, corners * 95 / 100);
    s_app->command(QStringLiteral("redrawall"));
    EXPECT_NE(grabView().pixel(onA), before.pixel(2, 2));
}

TEST_F(ViewCommands, APictureIsDrapedOverAMeshByItsReferencePoints)
{
    const QString dir = QString::fromStdString(scratchDir());
    const QString picture = dir + QStringLiteral("/地表.png");
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(picture));
    // The world points (x0, y0) and (x0 + 20, y0 + 10) are the picture's
    // corners: 10 pixels a metre, no turn.
    const orvista::Box3 box = model().extents({a});
    const double x0 = box.min[0], y0 = box.min[1];
    QFile side(dir + QStringLiteral("/地表.txt"));
    ASSERT_TRUE(side.open(QIODevice::WriteOnly));
    side.write(
        QString::asprintf("200,100\n0,0,%.6f,%.6f\n200,100,%.6f,%.6f\n", x0, y0, x0 + 20, y0 + 10)
            .toLatin1());
    side.close();

    EXPECT_TRUE(CreateMaterialTexture(4, CString(L"/nonexistent.png"), 1.0).isNull());
    ASSERT_TRUE(ApplyImageTexture(5, dbA, CString(picture.toStdWString())));
    QnDbEntity* entity = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(entity, dbA, WqDb::kForWrite), Ncad::eOk);
    auto* mesh = VySpTriMesh::cast(entity);
    ASSERT_NE(mesh, nullptr);
    WqArray<QnGePoint2d> uv;
    mesh->GetCoords(uv); // (answers false whatever it read)
    ASSERT_EQ(uv.length(), mesh->GetPoint3dCount());
    for (int i = 0; i < mesh->GetPoint3dCount(); i += 97) {
        const QnGePoint* p = mesh->PointByIndex(i);
        EXPECT_NEAR(uv[i].x, (p->x - x0) * 10 / 200, 1e-6) << i; // x0 written to 6 places
        EXPECT_NEAR(uv[i].y, (p->y - y0) * 10 / 100, 1e-6) << i;
    }
    EXPECT_FALSE(mesh->MaterialTextureTableRecordId().isNull());
    entity->close();
    // The view shows the green picture over the first copy.
    s_app->command(QStringLiteral("redrawall"));
    auto green = [](QRgb c) { return qGreen(c) > 2 * qRed(c) && qGreen(c) > 2 * qBlue(c); };
    const QPoint onA = middle(loA, hiA).toPoint();
    const QRgb draped = grabUntil([&](const QImage& i) { return green(i.pixel(onA)); }).pixel(onA);
    EXPECT_TRUE(green(draped)) << std::hex << draped;

    // Another mode gives the picture's material; an empty path in mode 5
    // takes the picture off again.
    EXPECT_FALSE(ApplyImageTexture(4, dbB, CString(picture.toStdWString())));
    ASSERT_EQ(vydbOpenQnDbEntity(entity, dbB, WqDb::kForRead), Ncad::eOk);
    EXPECT_FALSE(entity->MaterialTextureTableRecordId().isNull());
    entity->close();
    EXPECT_TRUE(ApplyImageTexture(5, dbA, CString()));
    ASSERT_EQ(vydbOpenQnDbEntity(entity, dbA, WqDb::kForRead), Ncad::eOk);
    EXPECT_TRUE(entity->MaterialTextureTableRecordId().isNull());
    entity->close();
}

TEST_F(ViewCommands, TheViewsToolBarAndEditMenuRunTheViewCommands)
{
    ModelView* view = frame()->view();
    ViewTools* tools = frame()->viewTools();
    QToolBar* bar = tools->toolBar();
    // The toolbar stands 35 pixels from the right and 10 from the top, and
    // keeps that place when the window changes size.
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), QRect(view->width() - 35, 10, 28, 282));
    const QSize size = frame()->size();
    frame()->resize(size.width() - 80, size.height());
    QApplication::processEvents();
    EXPECT_EQ(bar->geometry(), QRect(view->width() - 35, 10, 28, 282));
    frame()->resize(size);
    QApplication::processEvents();
    // Its buttons, from the top, run their commands: the top view is
    // remembered by the ribbon's view button.
    // Separators show as "-".
    std::vector<std::string> names;
    QAction* top = nullptr;
    for (QAction* a : bar->actions()) {
        names.push_back(a->isSeparator() ? "-" : commandName(a->data().toInt()));
        if (names.back() == "view.top")
            top = a;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"view.southWest", "-", "view.top", "view.front",
                                               "view.southWest", "-", "view.pan", "view.zoomWindow",
                                               "view.orbitConstrained", "-", "select.pick",
                                               "select.window"}));
    ASSERT_NE(top, nullptr);
    top->trigger();
    EXPECT_EQ(commandName(frame()->ribbon()->getSplitCommand(commandNamed("view.standard"))),
              "view.top");

    auto rightButton = [&](QEvent::Type type, const QPointF& at) {
        QMouseEvent e(type, at, view->mapToGlobal(at), Qt::RightButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::RightButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    };
    // A right click that does not drag shows the edit menu.
    const QPointF at = middle(loA, hiA);
    rightButton(QEvent::MouseButtonPress, at);
    rightButton(QEvent::MouseButtonRelease, at + QPointF(1, 1));
    QMenu* menu = tools->menu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QString() : a->text());
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("全部选择"), QStringLiteral("反向选择"), QString(),
                           QStringLiteral("着色"), QStringLiteral("网格"), QString(),
                           QStringLiteral("查找"), QStringLiteral("显示/隐藏文字"),
                           QStringLiteral("显示/隐藏图例"), QString(), QStringLiteral("移动"),
                           QStringLiteral("旋转"), QStringLiteral("缩放")}));
    menu->actions().at(0)->trigger(); // "全部选择"
    menu->close();
    std::vector<DbObjectId> chosen = frameworkSelection();
    std::sort(chosen.begin(), chosen.end());
    std::vector<DbObjectId> both{dbA, dbB};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(chosen, both);
    QApplication::processEvents();
    EXPECT_EQ(tools->menu(), nullptr);

    // A right drag moves the camera and shows no menu.
    rightButton(QEvent::MouseButtonPress, at);
    rightButton(QEvent::MouseMove, at + QPointF(20, 0));
    rightButton(QEvent::MouseButtonRelease, at + QPointF(40, 0));
    EXPECT_EQ(tools->menu(), nullptr);
    // The menu key shows the same menu.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, at.toPoint(),
                          view->mapToGlobal(at.toPoint()));
    QCoreApplication::sendEvent(view, &key);
    ASSERT_NE(tools->menu(), nullptr);
    EXPECT_EQ(tools->menu()->actions().size(), texts.size());
    tools->menu()->close();
}

TEST_F(ViewCommands, ZoomToTheSelectionWithNothingSelectedLeavesTheCamera)
{
    ModelView* view = frame()->view();
    frame()->trees().setSelection({});
    osg::Vec3d eye, centre, up;
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    frame()->runCommand("view.zoomSelection");
    grabView();
    osg::Vec3d eye2, centre2, up2;
    ASSERT_TRUE(cameraPoseOf(view, eye2, centre2, up2));
    EXPECT_EQ(eye2, eye);
    EXPECT_EQ(centre2, centre);
    // Both copies are still where they were drawn.
    EXPECT_EQ(view->pickEntities(middle(loA, hiA)), std::vector<DbObjectId>{dbA});
    EXPECT_EQ(view->pickEntities(middle(loB, hiB)), std::vector<DbObjectId>{dbB});
    // With a selection it frames it: the first copy fills the middle and
    // the second leaves the view.
    frame()->trees().setSelection({dbA});
    frame()->runCommand("view.zoomSelection");
    grabView();
    EXPECT_EQ(view->pickEntities(QPointF(view->width() / 2.0, view->height() / 2.0)),
              std::vector<DbObjectId>{dbA});
    EXPECT_NE(view->pickEntities(middle(loB, hiB)), std::vector<DbObjectId>{dbB});
}

TEST_F(ViewCommands, CommandsRunByNameAndTheirButtonsShowTheTablesTexts)
{
    // Every command of the table with a handler has its action, named
    // after it, with the table's tooltip; unknown names run nothing.
    for (const Command& c : commandTable()) {
        if (!c.handler)
            continue;
        QAction* a = frame()->action(c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->data().toInt(), c.id) << c.name;
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(c.tooltipText())) << c.name;
    }
    EXPECT_EQ(frame()->action("view.nowhere"), nullptr);
    EXPECT_FALSE(frame()->runCommand("view.nowhere"));
    // A separator of the layout is no command.
    EXPECT_FALSE(frame()->runCommand(CommandPlace().id));
    EXPECT_EQ(frame()->action("file.open")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));

    // A split item run by name becomes its button's item, with its label,
    // tooltip and description; the button then runs it.
    QToolButton* zoom = nullptr;
    for (QToolButton* b : frame()->ribbon()->findChildren<QToolButton*>())
        if (b->property("command").toInt() == commandNamed("view.zoomModes"))
            zoom = b;
    ASSERT_NE(zoom, nullptr);
    EXPECT_TRUE(frame()->runCommand("view.zoomWindow"));
    EXPECT_EQ(zoom->text(), QStringLiteral("窗口"));
    EXPECT_TRUE(zoom->toolTip().startsWith(QStringLiteral("缩放窗口")));
    EXPECT_EQ(zoom->statusTip(), QStringLiteral("缩放显示矩形窗口制定的区域。"));
    EXPECT_TRUE(frame()->runCommand("view.zoom"));
    EXPECT_EQ(zoom->text(), QStringLiteral("缩放"));
    EXPECT_EQ(frame()->view()->mode(), ModelView::Mode::Zoom);
    frame()->runCommand("view.zoomWindow");
    frame()->runCommand("view.pan");
    zoom->click();
    EXPECT_EQ(frame()->view()->mode(), ModelView::Mode::FrameScale);
    frame()->runCommand("view.orbitConstrained");

    // Checked states follow the rules: the legend's action is checked
    // while the legend is shown, whoever turned it on.
    QAction* legend = frame()->action("view.legend");
    EXPECT_FALSE(legend->isChecked());
    frame()->legend().toggle();
    EXPECT_TRUE(legend->isChecked());
    legend->trigger();
    EXPECT_FALSE(frame()->legend().shown());
    EXPECT_FALSE(legend->isChecked());
}
