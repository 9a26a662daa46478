// The status bar's command box offers every word the framework's command
// line runs, the global ZOZAR_ names among them, as the user types; an
// offered word chosen with the keys runs.
#include "ProgramHarness.h"
#include "OnScreen.h"

#include <QCompleter>
#include <QTest>

#include <VyEdCommand.h>

#include <algorithm>

using namespace harness;

namespace {

bool processUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QStringList offeredWords(QCompleter* completer)
{
    QStringList offered;
    for (int r = 0; r < completer->completionModel()->rowCount(); ++r)
        offered << completer->completionModel()->index(r, 0).data().toString();
    return offered;
}

} // namespace

TEST_F(ProgramUi, TheCommandBoxOffersTheGlobalWordsAndRunsTheOneChosen)
{
    MainFrame* frame = s_app->mainFrame();
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    s_app->command(QStringLiteral("operView top"));
    frame->view()->zoomAll();
    expectModelAtCentre(grabView(), "before the command");
    QLineEdit* box = frame->commandBox();
    ASSERT_NE(box, nullptr);
    frame->activateWindow();
    box->setFocus();
    QCompleter* completer = box->completer();
    ASSERT_NE(completer, nullptr);

    // Every word the framework runs is offered: the kernel's global names
    // next to its local ones.
    QTest::keyClicks(box, QStringLiteral("zozar_"));
    ASSERT_TRUE(processUntil([&] { return completer->popup()->isVisible(); }));
    const QStringList offered = offeredWords(completer);
    for (const char* word :
         {"ZOZAR_NEW", "ZOZAR_SAVE", "ZOZAR_redrawall", "ZOZAR_operView", "ZOZAR_EARSEALL"})
        EXPECT_TRUE(offered.contains(QString::fromLatin1(word)))
            << word << " in " << offered.join(QLatin1Char(' ')).toStdString();
    // Each word offered is one the framework lists as running.
    const std::vector<std::wstring> runs = vyedCommandWords();
    for (const QString& word : offered)
        EXPECT_NE(std::find(runs.begin(), runs.end(), word.toStdWString()), runs.end())
            << word.toStdString();
    EXPECT_GT(onscreen::shownShare(completer->popup()), 0.9);
    onscreen::keep(onscreen::grabScreen(), QStringLiteral("command-box-zozar.png"));

    // Narrowed to one word, taken with the arrow key and run with Enter: the
    // kernel's erase-all empties the view.
    QTest::keyClicks(box, QStringLiteral("EARS"));
    ASSERT_TRUE(processUntil([&] {
        return completer->popup()->isVisible() &&
               offeredWords(completer) == QStringList{QStringLiteral("ZOZAR_EARSEALL")};
    })) << offeredWords(completer).join(QLatin1Char(' ')).toStdString();
    QAbstractItemView* list = completer->popup();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().data().toString(), QStringLiteral("ZOZAR_EARSEALL"));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(processUntil([&] { return !list->isVisible() && box->text().isEmpty(); }));
    EXPECT_EQ(frame->progress().statusText(), QStringLiteral("命令 ZOZAR_EARSEALL 已执行"));
    s_app->command(QStringLiteral("redrawall"));
    const QImage after = grabView();
    onscreen::keep(after, QStringLiteral("after-zozar-earseall.png"));
    EXPECT_EQ(onscreen::countPixels(after, 4, isModelColour), 0) << "the model is still drawn";
    EXPECT_EQ(model().count(), 0u);
}
