// Closing the program with work not saved asks first: after an import or
// a boolean, closing the window or 文件 > 退出 asks whether to save the
// changes (保存 / 不保存 / 取消); 取消 keeps the program open with its
// model, 保存 saves the project before the window closes, 不保存 closes
// without it. A model only looked at closes without a question.
#include "ProgramHarness.h"
#include "OnScreen.h"

#include <QMessageBox>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace harness;

namespace {

// What the question before closing showed, and which button answered it.
struct Question {
    int asked = 0;
    QString text;
    QStringList buttons;
    double shown = 0; // the share of the box the screen showed
};

} // namespace

class UnsavedWork : public ProgramUi {
protected:
    static void SetUpTestSuite()
    {
        ProgramUi::SetUpTestSuite();
        // The window is closed and shown again within one test.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void SetUp() override
    {
        s_app->setMessageBoxesShown(true);
        frame()->show();
        waitFrames(2);
    }
    void TearDown() override { s_app->setMessageBoxesShown(false); }
    static MainFrame* frame() { return s_app->mainFrame(); }

    // Runs `close` while the question that comes up is answered with the
    // button of that text (other boxes are closed, and the save dialog is
    // given saveAs).
    static Question closing(const QString& answer, const std::function<void()>& close,
                            const QString& saveAs = QString())
    {
        Question q;
        QTimer timer;
        timer.setInterval(40);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    if (box->objectName() != QStringLiteral("SaveChanges")) {
                        box->reject();
                        return;
                    }
                    ++q.asked;
                    q.text = box->text();
                    for (QAbstractButton* b : box->buttons())
                        q.buttons << b->text();
                    QApplication::processEvents();
                    q.shown = onscreen::shownShare(box);
                    onscreen::keep(onscreen::grabScreen(),
                                   QStringLiteral("save-question-%1.png").arg(q.asked));
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == answer) {
                            QTest::mouseClick(b, Qt::LeftButton);
                            return;
                        }
                    box->reject();
                    return;
                }
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (dialog && dialog->objectName() == QStringLiteral("SaveDialog")) {
                    if (saveAs.isEmpty()) {
                        dialog->reject();
                        return;
                    }
                    dialog->setDirectory(QFileInfo(saveAs).absolutePath());
                    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                        edit->setText(QFileInfo(saveAs).fileName());
                    static_cast<QDialog*>(dialog)->accept();
                    return;
                }
            }
        });
        timer.start();
        close();
        timer.stop();
        onscreen::settle(100);
        return q;
    }

    // 文件 > 退出 chosen with the mouse from the application button's menu.
    static void exitFromFileMenu()
    {
        auto* fileButton =
            qobject_cast<QToolButton*>(frame()->ribbon()->cornerWidget(Qt::TopLeftCorner));
        ASSERT_NE(fileButton, nullptr);
        ASSERT_NE(frame()->action("app.exit"), nullptr);
        onscreen::chooseFromMenu(fileButton, frame()->action("app.exit"));
        onscreen::settle(100);
    }

    // The sample model loaded into the open one through 模型 > 加载.
    static void importSample()
    {
        FileDialogAnswer answer(QStringLiteral("LoadDialog"), QString::fromStdString(sampleFile()));
        frame()->action("model.load")->trigger();
        ASSERT_TRUE(answer.answered);
    }
};

TEST_F(UnsavedWork, AModelOnlyLookedAtClosesWithoutAQuestion)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    s_app->command(QStringLiteral("operView top"));
    frame()->view()->zoomAll();
    expectModelAtCentre(grabView(), "opened");
    // The user clicks the body, turns the view and hides and shows nothing.
    ModelView* view = frame()->view();
    click(view, QPointF(view->width() / 2.0, view->height() / 2.0));
    EXPECT_FALSE(frameworkSelection().empty());
    s_app->command(QStringLiteral("operView leftfront"));
    grabView();
    EXPECT_FALSE(doc()->isModified());
    const Question q = closing(QStringLiteral("取消"), [] { frame()->close(); });
    EXPECT_EQ(q.asked, 0) << q.text.toStdString();
    EXPECT_FALSE(frame()->isVisible());
}

TEST_F(UnsavedWork, AfterAnImportClosingAsksAndCancelKeepsTheProgramOpen)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    importSample();
    ASSERT_EQ(model().count(), 2u);
    EXPECT_TRUE(doc()->isModified());

    // 文件 > 退出: the question names the model and offers the three
    // answers; 取消 keeps the window with its model.
    Question q = closing(QStringLiteral("取消"), [] { exitFromFileMenu(); });
    ASSERT_EQ(q.asked, 1);
    QStringList buttons = q.buttons;
    buttons.sort();
    QStringList expected{QStringLiteral("保存"), QStringLiteral("不保存"), QStringLiteral("取消")};
    expected.sort();
    EXPECT_EQ(buttons, expected) << q.buttons.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(q.text.contains(QStringLiteral("样例"))) << q.text.toStdString();
    EXPECT_GT(q.shown, 0.9) << "the screen shows the question";
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_EQ(model().count(), 2u);
    s_app->command(QStringLiteral("operView top"));
    frame()->view()->zoomAll();
    const QImage kept = grabView();
    onscreen::keep(kept, QStringLiteral("kept-open-after-cancel.png"));
    EXPECT_GT(onscreen::countPixels(kept, 3, isModelColour), 100)
        << "the view still draws the model";

    // Closing the window asks again; 保存 saves the project, then it closes.
    const QString project = QString::fromStdString(scratchDir()) + QStringLiteral("/工作.vypx");
    q = closing(
        QStringLiteral("保存"), [] { frame()->close(); }, project);
    ASSERT_EQ(q.asked, 1);
    EXPECT_FALSE(frame()->isVisible());
    ASSERT_TRUE(QFileInfo::exists(project));
    EXPECT_FALSE(doc()->isModified());
    // The saved project holds both copies.
    frame()->show();
    waitFrames(2);
    ASSERT_TRUE(doc()->open(project)) << doc()->lastError().toStdString();
    EXPECT_EQ(model().count(), 2u);
    EXPECT_FALSE(doc()->isModified());
}

TEST_F(UnsavedWork, AfterABooleanDontSaveClosesAndLeavesTheSavedProjectAsItWas)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
    const QString project = QString::fromStdString(scratchDir()) + QStringLiteral("/地质.vypx");
    ASSERT_TRUE(doc()->save(project));
    const QByteArray saved = [&] {
        QFile f(project);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_FALSE(doc()->isModified());

    // The limestone and the grade-III rock mass joined from the ribbon.
    const DbObjectId first = model().named(L"灰岩"), second = model().named(L"III级围岩");
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    const size_t triangles = model().find(first)->triangles.size();
    frame()->trees().setSelection({first, second});
    QAction* unionAction = frame()->action("solid.union");
    ASSERT_NE(unionAction, nullptr);
    QToolButton* button = nullptr;
    Ribbon* ribbon = frame()->ribbon();
    for (int i = 0; i < ribbon->count() && !button; ++i)
        if (auto* page = qobject_cast<QScrollArea*>(ribbon->widget(i)))
            for (QToolButton* b : page->widget()->findChildren<QToolButton*>())
                if (b->defaultAction() == unionAction) {
                    ribbon->setCurrentIndex(i);
                    button = b;
                }
    ASSERT_NE(button, nullptr);
    onscreen::settle(100);
    s_app->setMessageBoxesShown(false);
    QTest::mouseClick(button, Qt::LeftButton);
    s_app->setMessageBoxesShown(true);
    ASSERT_NE(model().find(first)->triangles.size(), triangles) << "the union changed nothing";
    EXPECT_TRUE(doc()->isModified());

    const Question q = closing(QStringLiteral("不保存"), [] { frame()->close(); });
    ASSERT_EQ(q.asked, 1);
    EXPECT_TRUE(q.text.contains(QStringLiteral("地质"))) << q.text.toStdString();
    EXPECT_FALSE(frame()->isVisible());
    QFile f(project);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), saved) << "the project was written";
}
