#pragma once
// What the screen shows of a window: a grab of the X screen (override-
// redirect popups included) compared with the window's own picture, and
// the screenshots the window tests keep.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <string>

namespace onscreen {

// Handles the window's events for a while.
inline void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// How many pixels of a grid of that step pass the test.
template <class Test> int countPixels(const QImage& image, int step, Test test)
{
    int n = 0;
    for (int y = 0; y < image.height(); y += step)
        for (int x = 0; x < image.width(); x += step)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// The screen the tests' windows are on.
inline QScreen* screen() { return QGuiApplication::primaryScreen(); }

// The whole screen as it shows now.
inline QImage grabScreen()
{
    return screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The share (0..1) of the window's pixels, on a 2-pixel grid, that the
// screen shows where the window is: 1 for a window wholly on the screen and
// in front; what lies beyond the screen's edge counts as not shown.
inline double shownShare(QWidget* window)
{
    // A window just shown is mapped and painted by the server a little
    // later.
    settle(200);
    window->repaint();
    const QImage own = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shot = grabScreen();
    const QPoint content = window->mapToGlobal(QPoint(0, 0));
    int total = 0, same = 0;
    for (int y = 0; y < own.height(); y += 2)
        for (int x = 0; x < own.width(); x += 2) {
            ++total;
            const QPoint p = content + QPoint(x, y);
            if (shot.rect().contains(p) && shot.pixel(p) == own.pixel(x, y))
                ++same;
        }
    return total ? double(same) / total : 0.0;
}

// Clicks a button that drops down a menu and, once the menu is up,
// clicks its item for the action (the menu runs its own loop meanwhile).
inline void chooseFromMenu(QToolButton* button, QAction* action)
{
    QTimer timer;
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || !menu->actions().contains(action))
            return;
        timer.stop();
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(action).center());
    });
    timer.start();
    QTest::mouseClick(button, Qt::LeftButton);
    timer.stop();
}

// Keeps a picture in the test's shot folder.
inline void keep(const QImage& image, const QString& name)
{
    const QString dir = QString::fromStdString(SHOT_DIR);
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name);
}

} // namespace onscreen
