#pragma once
// The progress of long operations in the main window: the status bar's
// text and progress bar, the progress window, and the steps shown at the
// display's rate. The frame lays the status bar out; this keeps its state.
#include "ProgressDialog.h"
#include "ShellContext.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class ModelView;
class ProgressDialog;
class QLabel;
class QMainWindow;
class QProgressBar;
class QTimer;
class QWidget;

class ProgressController : public QObject, public ProgressPort {
    Q_OBJECT
public:
    // The status bar of the window holds the text label. The view's frames
    // end a load's progress.
    ProgressController(QMainWindow* window, QLabel* statusText, ModelView* view);
    // The status bar's widgets after the text, which stay shown when the
    // progress bar goes.
    void keepShown(QList<QWidget*> widgets) { m_keptShown = std::move(widgets); }

    void onProgressStatus(qint64 step, qint64 lParam, const QString& text = QString()) override;
    bool active() const { return m_active; }
    // A step that waits for the next frame to be shown.
    bool stepPending() const { return m_stepPending; }
    bool barShown() const { return m_bar != nullptr; }
    void showProgressDialog(const QString& text, bool marquee,
                            const QString& file = QString()) override;
    void closeProgressDialog() override;
    // The progress window and the status text stay until the view has
    // drawn its next frame (the model's first, which can take long on a
    // large model); at once when the view is not on the screen.
    void endProgressWhenDrawn() override;
    ProgressDialog* progressDialog() const override { return m_dialog; }
    void setStatusText(const QString& text) override;
    QString statusText() const;
    // The point under the cursor (none: "就绪"), unless a run of steps
    // holds the text.
    void showCoordinates(bool hit, double x, double y, double z);
    // The window was resized: an endless bar becomes a normal one.
    void windowResized();

signals:
    // The status bar's text changed (progress messages among others).
    void statusTextChanged(const QString& text);
    // The progress window is about to be put up over the main window.
    void progressDialogShowing();

private:
    void addBar();
    void removeBar();
    void showPendingStep();
    void dropPendingStep();

    QMainWindow* m_window;
    QLabel* m_statusText;
    QList<QWidget*> m_keptShown;
    ModelView* m_view;
    QProgressBar* m_bar = nullptr;
    bool m_active = false;
    bool m_endless = false;
    qint64 m_total = 0;
    // The newest step not shown yet, and when the last one was shown.
    bool m_stepPending = false;
    qint64 m_pendingStep = 0;
    QString m_pendingText;
    QElapsedTimer m_stepClock;
    QTimer* m_stepFlush;
    bool m_endPending = false;
    QMetaObject::Connection m_endOnFrame;
    QPointer<ProgressDialog> m_dialog;
};
