#include "ProgressController.h"

#include "ModelView.h"
#include "ProgressDialog.h"
#include "Reactors.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

// Height of the status bar's progress bar; the bar's text keeps at least this
// height, so the status bar does not grow when the progress bar comes.
constexpr int kProgressHeight = 22;

// Step counts beyond the bar's int range are scaled down.
int barValue(qint64 v, qint64 total) { return total > 1000000 ? int(v * 1000000 / total) : int(v); }

} // namespace

ProgressController::ProgressController(QMainWindow* window, QLabel* statusText, ModelView* view)
    : QObject(window),
      m_window(window),
      m_statusText(statusText),
      m_view(view),
      m_stepFlush(new QTimer(this))
{
    // The status bar keeps one height with or without the progress bar:
    // a change would resize the 3D view above it, which makes its frame
    // buffer anew and draws a frame, at the start and end of every load.
    m_statusText->setMinimumHeight(kProgressHeight);
    m_stepFlush->setSingleShot(true);
    connect(m_stepFlush, &QTimer::timeout, this, &ProgressController::showPendingStep);
}

void ProgressController::setStatusText(const QString& text)
{
    if (m_statusText->text() == text)
        return;
    m_statusText->setText(text);
    emit statusTextChanged(text);
}

QString ProgressController::statusText() const { return m_statusText->text(); }

void ProgressController::showCoordinates(bool hit, double x, double y, double z)
{
    if (m_active)
        return;
    setStatusText(hit ? formatCursorPoint(x, y, z) : QStringLiteral("就绪"));
}

void ProgressController::addBar()
{
    if (m_bar)
        return;
    m_bar = new QProgressBar;
    m_bar->setMaximumHeight(kProgressHeight);
    m_bar->setMinimumWidth(20);
    m_bar->setObjectName(QStringLiteral("progress"));
    m_window->statusBar()->insertWidget(1, m_bar, 1);
}

void ProgressController::removeBar()
{
    if (!m_bar)
        return;
    m_window->statusBar()->removeWidget(m_bar);
    delete m_bar;
    m_bar = nullptr;
    // The status bar of this Qt hides the element after the one it takes
    // out: the command box and the title pane stay shown.
    for (QWidget* widget : m_keptShown)
        widget->show();
}

void ProgressController::onProgressStatus(qint64 step, qint64 lParam, const QString& text)
{
    if (step == 0) {
        dropPendingStep();
        if (!m_active) {
            setStatusText(QStringLiteral("正在处理，请稍候.........."));
            m_active = true;
            m_endless = lParam == -1;
            addBar();
            m_total = lParam;
            if (m_endless)
                m_bar->setRange(0, 0);
            else
                m_bar->setRange(0, barValue(lParam, lParam));
        } else if (lParam >= 0 && m_bar) {
            // A further run of steps within the same work counts anew.
            m_total = lParam;
            m_endless = false;
            m_bar->setRange(0, barValue(lParam, lParam));
            m_bar->setValue(0);
        }
        if (m_dialog && lParam >= 0)
            m_dialog->setRange(0, barValue(lParam, lParam));
    } else if (step > 0) {
        if (!m_active) {
            m_active = true;
            m_endless = false;
            addBar();
            m_total = 100;
            m_bar->setRange(0, 100);
        }
        // The bar and the texts follow the steps at the display's rate: a
        // step that comes within a frame of the last one shown waits for
        // the next frame, when the newest waiting step is shown.
        m_pendingStep = step;
        m_pendingText = text;
        m_stepPending = true;
        const qint64 frame = qMax(1, qRound(1000.0 / qMax(1.0, m_window->screen()->refreshRate())));
        const qint64 since = m_stepClock.isValid() ? m_stepClock.elapsed() : frame;
        if (since >= frame)
            showPendingStep();
        else if (!m_stepFlush->isActive())
            m_stepFlush->start(int(frame - since));
        return;
    } else if (step == -1) {
        dropPendingStep();
        if (m_active) {
            m_active = false;
            m_endless = false;
            removeBar();
        }
        setStatusText(QStringLiteral("就绪"));
    } else if (!text.isEmpty()) {
        setStatusText(text);
    }
    m_window->statusBar()->update();
}

void ProgressController::showPendingStep()
{
    if (!m_stepPending)
        return;
    m_stepPending = false;
    m_stepClock.start();
    if (m_bar && !m_endless) {
        // A bar repaints itself at once when its value moves far enough, and
        // a repaint of the frame composes the whole window, view included:
        // the bar is painted with the status text at the next paint instead.
        m_bar->setUpdatesEnabled(false);
        m_bar->setValue(
            std::clamp(barValue(m_pendingStep, m_total), m_bar->minimum(), m_bar->maximum()));
        m_bar->setUpdatesEnabled(true);
    }
    setStatusText(m_pendingText);
    if (m_dialog) {
        m_dialog->setText(m_pendingText);
        m_dialog->setValue(barValue(m_pendingStep, m_total));
    }
    m_window->statusBar()->update();
}

void ProgressController::dropPendingStep()
{
    m_stepPending = false;
    m_stepFlush->stop();
    m_stepClock.invalidate();
}

void ProgressController::showProgressDialog(const QString& text, bool marquee, const QString& file)
{
    emit progressDialogShowing();
    // Work that starts before the last one's frame was drawn takes its
    // progress over.
    if (m_endPending) {
        disconnect(m_endOnFrame);
        m_endPending = false;
    }
    if (!m_dialog) {
        m_dialog = new ProgressDialog(m_window);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (!file.isEmpty())
        m_dialog->setFileName(file);
    m_dialog->setText(text);
    m_dialog->setMarquee(marquee);
    m_dialog->show();
    m_dialog->raise();
    // The caller may go on with work that holds this thread (a project is
    // read on it): the window is put on screen and painted first. A display
    // answers in a few milliseconds; a busy one is waited for up to a
    // second, never longer.
    QElapsedTimer clock;
    clock.start();
    while (!m_dialog->windowHandle()->isExposed() && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    m_dialog->repaint();
}

void ProgressController::closeProgressDialog()
{
    if (!m_dialog)
        return;
    m_dialog->hide();
    m_dialog->close();
    m_dialog = nullptr;
}

void ProgressController::endProgressWhenDrawn()
{
    if (m_endPending)
        return;
    if (!m_view->isVisible()) {
        closeProgressDialog();
        onProgressStatus(-1, 0);
        return;
    }
    m_endPending = true;
    m_endOnFrame = connect(m_view, &ModelView::frameRendered, this, [this] {
        disconnect(m_endOnFrame);
        m_endPending = false;
        closeProgressDialog();
        onProgressStatus(-1, 0);
    });
    m_view->update();
}

void ProgressController::windowResized()
{
    // An endless bar becomes a normal one when the window is resized.
    if (m_bar && m_endless) {
        m_endless = false;
        m_bar->setRange(0, 100);
    }
}
