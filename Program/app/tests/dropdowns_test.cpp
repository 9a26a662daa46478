// Every drop-down of the main window opens inside the screen, whatever the
// window's width: the ribbon's menus and split buttons, the panels that
// collapse into drop-downs in a narrower window and the menus inside them,
// the file, look and help menus and the command box's offered words. The
// window stands at the screen's right edge, as a maximised one does; the
// test runs its own X server with a screen wide enough for the widest
// window.
#include "ProgramHarness.h"
#include "OnScreen.h"

#include "AssociationPane.h"

#include <QCompleter>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <poll.h>
#include <signal.h>

using namespace harness;

namespace {

constexpr int kScreenWidth = 2560, kScreenHeight = 1200;

// An X server of its own: the screen of the session the tests run in is
// narrower than the widest window.
class OwnScreen {
public:
    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const std::string fd = std::to_string(fds[1]);
        const std::string size =
            std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd,    "-screen", "0",
                                         size,   "-nolisten",  "tcp", "-noreset"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const bool spawned =
            posix_spawnp(&m_pid, "Xvfb", nullptr, nullptr, argv.data(), environ) == 0;
        close(fds[1]);
        std::string display;
        if (spawned) {
            // The server writes its display number once it takes clients.
            pollfd p{fds[0], POLLIN, 0};
            char buffer[32];
            while (display.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
                const ssize_t n = read(fds[0], buffer, sizeof buffer);
                if (n <= 0)
                    break;
                display.append(buffer, size_t(n));
            }
        }
        close(fds[0]);
        if (display.empty() || display.find('\n') == std::string::npos)
            return false;
        display = ":" + display.substr(0, display.find('\n'));
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return true;
    }
    void stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
    }

private:
    pid_t m_pid = 0;
};

OwnScreen& ownScreen()
{
    static OwnScreen s;
    return s;
}

} // namespace

class DropDowns : public ProgramUi {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(ownScreen().start()) << "Xvfb could not be started";
        ProgramUi::SetUpTestSuite();
        QApplication::setQuitOnLastWindowClosed(false);
    }
    static void TearDownTestSuite()
    {
        ProgramUi::TearDownTestSuite();
        ownScreen().stop();
    }
    static MainFrame* frame() { return s_app->mainFrame(); }

    // The window at that width, its right edge on the screen's.
    static void placeAtRightEdge(int width)
    {
        const QRect room = onscreen::screen()->availableGeometry();
        frame()->setGeometry(room.right() + 1 - width, room.top(), width, 900);
        onscreen::settle(400);
    }

    // The drop-down up now is inside the screen, and the screen shows it.
    static void expectOnScreen(QWidget* popup, const std::string& what)
    {
        const QRect room = onscreen::screen()->availableGeometry();
        const QRect at = popup->frameGeometry();
        EXPECT_TRUE(room.contains(at))
            << what << ": opens at " << at.x() << "," << at.y() << " " << at.width() << "x"
            << at.height() << ", the screen ends at " << room.right() + 1;
        EXPECT_GT(onscreen::shownShare(popup), 0.9)
            << what << ": the screen does not show it whole";
    }

    // Clicks a button that opens a drop-down (a menu runs its own loop
    // until it closes), checks the drop-down while it is up and closes it;
    // inside, when given, runs on the drop-down before it closes.
    static void openAndCheck(QToolButton* button, const std::string& what,
                             const std::function<void(QWidget*)>& inside = nullptr)
    {
        bool seen = false;
        QTimer timer;
        timer.setInterval(30);
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup || !popup->isVisible() || clock.elapsed() < 150) {
                if (clock.elapsed() > 5000)
                    timer.stop();
                return;
            }
            timer.stop();
            seen = true;
            expectOnScreen(popup, what);
            if (inside)
                inside(popup);
            if (QApplication::activePopupWidget() == popup)
                popup->close();
        });
        timer.start();
        // A split button's menu opens from its arrow, at its right end.
        const bool split = button->popupMode() == QToolButton::MenuButtonPopup;
        const QPoint at = split ? QPoint(button->width() - 4, button->height() / 2)
                                : QPoint(button->width() / 2, button->height() / 2);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
        while (!seen && clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        timer.stop();
        EXPECT_TRUE(seen) << what << ": no drop-down opened";
        onscreen::settle(50);
    }
};

TEST_F(DropDowns, EveryDropDownOpensInsideTheScreenAtEveryWindowWidth)
{
    ASSERT_EQ(onscreen::screen()->geometry().width(), kScreenWidth);
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    Ribbon* ribbon = frame()->ribbon();
    auto* page = qobject_cast<QScrollArea*>(ribbon->widget(0));
    ASSERT_NE(page, nullptr);
    ribbon->setCurrentIndex(0);
    std::map<int, int> collapsedAt;
    for (int width : {1000, 1600, 2560}) {
        SCOPED_TRACE(width);
        placeAtRightEdge(width);
        ASSERT_EQ(frame()->frameGeometry().right(), kScreenWidth - 1);
        const std::string at = std::to_string(width) + " px: ";
        int collapsed = 0;
        for (QToolButton* b : page->widget()->findChildren<QToolButton*>()) {
            if (!b->isVisible())
                continue;
            if (b->objectName().startsWith(QStringLiteral("collapsed-"))) {
                ++collapsed;
                // The panel's row in its drop-down, and the menus of the row.
                const std::string panel = at + b->objectName().mid(10).toStdString();
                openAndCheck(b, panel, [&](QWidget* popup) {
                    for (QToolButton* inner : popup->findChildren<QToolButton*>())
                        if (inner->isVisible() && inner->menu())
                            openAndCheck(inner, panel + " > " + inner->text().toStdString());
                });
            } else if (b->menu()) {
                openAndCheck(b, at + b->text().toStdString());
            }
        }
        collapsedAt[width] = collapsed;
        // The file menu, the looks and the help menu on the tab row.
        for (Qt::Corner corner : {Qt::TopLeftCorner, Qt::TopRightCorner})
            for (QToolButton* b : ribbon->cornerWidget(corner)->findChildren<QToolButton*>())
                if (b->menu())
                    openAndCheck(b, at + b->text().toStdString());
        if (auto* b = qobject_cast<QToolButton*>(ribbon->cornerWidget(Qt::TopLeftCorner)))
            openAndCheck(b, at + b->text().toStdString());
        // The words the command box offers as the user types.
        QLineEdit* box = frame()->commandBox();
        frame()->activateWindow();
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("r"));
        QAbstractItemView* offered = box->completer()->popup();
        for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < 3000;) {
            if (!clock.isValid())
                clock.start();
            if (offered->isVisible())
                break;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_TRUE(offered->isVisible()) << at << "the command box offers no words";
        onscreen::settle(100);
        expectOnScreen(offered, at + "the command box's words");
        offered->hide();
        box->clear();
    }
    // The narrower the window, the more panels drop down.
    EXPECT_GE(collapsedAt[1000], collapsedAt[1600]);
    EXPECT_GT(collapsedAt[1600], 0);
    EXPECT_EQ(collapsedAt[2560], 0);
}

// In a window as wide as a 1600-pixel screen the last panel, 窗口, drops
// down at the right edge: its row opens inside the screen, and the panes
// and browsers are reached from it with the mouse.
TEST_F(DropDowns, TheWindowPanelsDropDownReachesThePanesAtTheRightEdge)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    placeAtRightEdge(1600);
    Ribbon* ribbon = frame()->ribbon();
    ribbon->setCurrentIndex(0);
    onscreen::settle(200);
    auto* drop = ribbon->findChild<QToolButton*>(QStringLiteral("collapsed-窗口"));
    ASSERT_NE(drop, nullptr);
    ASSERT_TRUE(drop->isVisible()) << "the 窗口 panel is whole at 1600 px";
    QAction* association = frame()->action("pane.association");
    ASSERT_NE(association, nullptr);
    ASSERT_FALSE(association->isChecked());

    QTest::mouseClick(drop, Qt::LeftButton);
    QWidget* popup = nullptr;
    for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < 3000;) {
        if (!clock.isValid())
            clock.start();
        popup = QApplication::activePopupWidget();
        if (popup && popup->isVisible())
            break;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_NE(popup, nullptr);
    onscreen::settle(150);
    expectOnScreen(popup, "窗口");
    onscreen::keep(onscreen::grabScreen(), QStringLiteral("window-panel-1600.png"));
    // Every button of the row lies on the screen; 关联 shows the
    // association pane.
    QToolButton* target = nullptr;
    for (QToolButton* b : popup->findChildren<QToolButton*>()) {
        const QRect global(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(onscreen::screen()->geometry().contains(global)) << b->text().toStdString();
        if (b->defaultAction() == association)
            target = b;
    }
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton);
    onscreen::settle(300);
    EXPECT_TRUE(association->isChecked());
    auto* pane = frame()->findChild<AssociationPane*>();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    // The pane is on the screen below the view.
    const QImage shot = onscreen::grabScreen();
    EXPECT_GT(onscreen::shownShare(pane), 0.9);
    onscreen::keep(shot, QStringLiteral("association-pane-1600.png"));
    frame()->runCommand("pane.association");
}
