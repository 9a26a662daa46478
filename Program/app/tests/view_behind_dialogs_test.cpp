// The 3D view keeps its picture on the screen while a modal dialog is open
// over the main window: the save dialog, the field graph and the publish
// dialog, each opened as a user opens it. Screenshots go to the build tree.
#include "ModelViewing.h"
#include "ProgramHarness.h"

#include "FieldGraphDialog.h"

#include <QScreen>
#include <QTest>

using namespace harness;
using namespace viewing;

namespace {

// The view as the screen shows it now.
QImage viewOnScreen(ModelView* view)
{
    const QPoint at = view->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), view->width(), view->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The share of the pixels outside `covered` (view coordinates) that two
// pictures of the view have alike.
double alikeOutside(const QImage& a, const QImage& b, const QRect& covered)
{
    int same = 0, all = 0;
    for (int y = 0; y < a.height() && y < b.height(); y += 2)
        for (int x = 0; x < a.width() && x < b.width(); x += 2) {
            if (covered.contains(x, y))
                continue;
            ++all;
            same += a.pixel(x, y) == b.pixel(x, y);
        }
    return all ? double(same) / all : 0.0;
}

} // namespace

class ViewBehindDialogs : public ProgramUi {};

TEST_F(ViewBehindDialogs, TheViewKeepsItsPictureWhileAModalDialogIsOpen)
{
    MainFrame* f = s_app->mainFrame();
    ModelView* view = f->view();
    // A window as large as a user has it: the dialogs cover part of it.
    const QSize size = f->size();
    f->resize(1260, 1000);
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
    s_app->command(QStringLiteral("operView leftfront"));
    view->zoomAll();
    const struct {
        const char* command;
        const char* name;
    } cases[] = {
        {"file.save", "save"},
        {"field.elevationCloud", "field-graph"},
        {"model.publish", "publish"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f->raise();
        f->activateWindow();
        grabView();
        QTest::qWait(100);
        const QImage before = viewOnScreen(view);
        ASSERT_GT(modelPixels(before), 1000) << "the model is not on the screen";
        // While the dialog is up, as long as a user looks at it: the screen
        // where the view is, outside the dialog.
        QImage during;
        QRect covered;
        QString dialogName;
        answering([](QWidget* w) { return qobject_cast<QDialog*>(w) && w->isModal(); },
                  [&](QWidget* w) {
                      auto* dialog = static_cast<QDialog*>(w);
                      if (!during.isNull())
                          return;
                      dialogName = dialog->metaObject()->className();
                      QTest::qWait(1500);
                      during = viewOnScreen(view);
                      covered = QRect(view->mapFromGlobal(dialog->frameGeometry().topLeft()),
                                      dialog->frameGeometry().size());
                      dialog->reject();
                  },
                  [&] { ASSERT_TRUE(runNamed(f, c.command)) << c.command; });
        ASSERT_FALSE(during.isNull()) << "no modal dialog came up";
        savePicture(before, QStringLiteral("%1-before.png").arg(c.name));
        savePicture(during, QStringLiteral("%1-during.png").arg(c.name));
        EXPECT_GT(modelPixels(during), modelPixels(before) / 2) << dialogName.toStdString();
        EXPECT_GT(alikeOutside(before, during, covered), 0.9) << dialogName.toStdString();
    }
    f->resize(size);
}
