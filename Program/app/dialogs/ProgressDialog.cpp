/*
 * Shows the state of a long operation and filters the application's input while that operation
 * runs. The dialog keeps two flags, whether the work can be cancelled and whether a cancel was
 * asked for; the button, Esc and reject() all end in requestCancel(), which emits
 * cancelRequested(). The gate is an event filter on the whole application: it fetches the current
 * progress window through its callback, sends Esc there, and swallows input that admits() does not
 * let through. Nothing here stops the work itself; its owner has to read the flag or listen to the
 * signal.
 */
#include "ProgressDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

ProgressDialog::ProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    // Not modal: blocking the other windows is left to ProgressInputGate.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_file = new QLabel;
    m_file->setObjectName(QStringLiteral("file"));
    m_file->hide();
    layout->addWidget(m_file);
    m_text = new QLabel(QStringLiteral("正在准备..."));
    m_bar = new QProgressBar;
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 100);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("取消"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, &ProgressDialog::requestCancel);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setVisible(false); // the user cannot close the window
    setFixedSize(480, 150);
}

void ProgressDialog::setText(const QString& text) { m_text->setText(text); }

// The label gets the shortened name, while fileName() and the tooltip keep the whole one. With the
// fixed width of 480 the name is elided to 440 pixels.
void ProgressDialog::setFileName(const QString& name)
{
    m_fileName = name;
    // A long name keeps its start and its end.
    m_file->setText(m_file->fontMetrics().elidedText(name, Qt::ElideMiddle, width() - 40));
    m_file->setToolTip(name);
    m_file->setVisible(!name.isEmpty());
}

QString ProgressDialog::text() const { return m_text->text(); }

// Qt draws a busy bar for the range 0..0. Switching it off gives 0..100, not a range set earlier,
// so a caller with its own range must call setRange() again.
void ProgressDialog::setMarquee(bool on)
{
    m_marquee = on;
    if (on)
        m_bar->setRange(0, 0); // a running bar
    else
        m_bar->setRange(0, 100);
}

// A maximum below the minimum is raised to it: (10, 5) becomes 10..10.
void ProgressDialog::setRange(int min, int max)
{
    m_marquee = false;
    m_bar->setRange(min, std::max(min, max));
}

// QProgressBar ignores a value outside its range; clamping moves the bar to the nearer end
// instead, so 120 in 0..100 shows as 100.
void ProgressDialog::setValue(int value)
{
    m_bar->setValue(std::clamp(value, m_bar->minimum(), m_bar->maximum()));
}

// Switching on forgets the request of an earlier run. Switching off leaves m_cancelRequested
// alone, so the owner can still ask afterwards whether the run was cancelled.
void ProgressDialog::setCancellable(bool on)
{
    m_cancellable = on;
    if (on) {
        m_cancelRequested = false;
        m_cancel->setText(QStringLiteral("取消"));
        m_cancel->setEnabled(true);
    }
    m_cancel->setVisible(on);
}

void ProgressDialog::requestCancel()
{
    if (!m_cancellable || m_cancelRequested)
        return;
    // Set before the signal goes out, so a slot that asks isCancelRequested() sees true, and a
    // second click or Esc emits nothing.
    m_cancelRequested = true;
    m_cancel->setEnabled(false);
    m_cancel->setText(QStringLiteral("正在取消..."));
    emit cancelRequested();
}

// The base method is not called, so the window stays up.
void ProgressDialog::reject() { requestCancel(); }

ProgressInputGate::ProgressInputGate(std::function<ProgressDialog*()> window)
    : m_window(std::move(window))
{
}

ProgressInputGate::~ProgressInputGate() { setOn(false); }

void ProgressInputGate::setOn(bool on)
{
    // Acting on a change alone keeps installing and removing paired. qApp is null once the
    // application object is gone, and then there is nothing to filter.
    if (on == m_on || !qApp)
        return;
    m_on = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

namespace {

// Types not listed here, such as paint and timer events, pass the gate, so windows go on being
// drawn during the work.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// A window that takes input of its own while it is up: a modal dialog or
// a pop-up (a menu or list of such a dialog).
bool isModalOrPopup(const QWindow* window)
{
    return window && (window->modality() != Qt::NonModal || window->type() == Qt::Popup);
}

} // namespace

bool ProgressInputGate::admits(QObject* receiver, ProgressDialog* window) const
{
    // A child widget is judged by its top-level window, so a button inside a modal dialog is let
    // through with it.
    if (auto* widget = qobject_cast<QWidget*>(receiver)) {
        const QWidget* top = widget->window();
        return top == window || top->isModal() || top->windowType() == Qt::Popup;
    }
    // Qt delivers mouse and key input to the native window's QWindow first and to the widget after
    // that, so both kinds of receiver must be admitted for a click to arrive.
    if (auto* handle = qobject_cast<QWindow*>(receiver))
        return (window && handle == window->windowHandle()) || isModalOrPopup(handle);
    // Shortcuts and actions of the frame.
    return false;
}

bool ProgressInputGate::eventFilter(QObject* receiver, QEvent* event)
{
    if (!isUserInput(event->type()))
        return false;
    ProgressDialog* window = m_window ? m_window() : nullptr;
    // Tested before admits(), so Esc works wherever the focus is. With a modal widget up, Esc is
    // left to that widget, for example to dismiss a question. Without a progress window the key is
    // still swallowed.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        !QApplication::activeModalWidget()) {
        if (window)
            window->requestCancel();
        return true;
    }
    if (admits(receiver, window))
        return false;
    // A key the focus widget "takes" runs no shortcut.
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    return true;
}
