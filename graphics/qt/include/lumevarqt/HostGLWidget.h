#pragma once
// The program's side of a graphics view: a QOpenGLWidget that implements the
// platform's host-window interface. The graphics module draws into it on the
// GUI thread and receives its input, sizes and paint requests through the
// client it registers; the widget needs nothing of the graphics module.
//
// Use:
//   lumevarqt::applyDefaultSurfaceFormat();      // before QApplication
//   QApplication app(argc, argv);
//   auto* view = new lumevarqt::HostGLWidget(mainWindow);
//   // hand `view` (a vyplat::HostWindow*) to the graphics side, which
//   // registers itself as the widget's client.
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <QThread>
#include <QWheelEvent>

#include <vyplat/HostWindow.h>

namespace lumevarqt {

// The scene-graph library draws with the fixed-function pipeline: it needs a
// compatibility context. From version 3.0 on, Qt asks for a forward-compatible
// (core) context unless deprecated functions are allowed, and the view then
// stays blank.
inline QSurfaceFormat viewSurfaceFormat(int samples = 0)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSamples(samples);
    return format;
}

// Sets the view's format as the process default; call before QApplication.
inline void applyDefaultSurfaceFormat() { QSurfaceFormat::setDefaultFormat(viewSurfaceFormat()); }

// Key symbol of a key event: the lower-case character for printable keys,
// else the host's key value; 0 when it has none.
inline int hostKeyOf(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        return vyplat::HostInputEvent::KeyEscape;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vyplat::HostInputEvent::KeyReturn;
    case Qt::Key_Tab:
        return vyplat::HostInputEvent::KeyTab;
    case Qt::Key_Backspace:
        return vyplat::HostInputEvent::KeyBackSpace;
    case Qt::Key_Delete:
        return vyplat::HostInputEvent::KeyDelete;
    case Qt::Key_Left:
        return vyplat::HostInputEvent::KeyLeft;
    case Qt::Key_Right:
        return vyplat::HostInputEvent::KeyRight;
    case Qt::Key_Up:
        return vyplat::HostInputEvent::KeyUp;
    case Qt::Key_Down:
        return vyplat::HostInputEvent::KeyDown;
    case Qt::Key_PageUp:
        return vyplat::HostInputEvent::KeyPageUp;
    case Qt::Key_PageDown:
        return vyplat::HostInputEvent::KeyPageDown;
    case Qt::Key_Home:
        return vyplat::HostInputEvent::KeyHome;
    case Qt::Key_End:
        return vyplat::HostInputEvent::KeyEnd;
    case Qt::Key_Shift:
        return vyplat::HostInputEvent::KeyShift;
    case Qt::Key_Control:
        return vyplat::HostInputEvent::KeyControl;
    case Qt::Key_Alt:
        return vyplat::HostInputEvent::KeyAlt;
    case Qt::Key_F1:
        return vyplat::HostInputEvent::KeyF1;
    default:
        break;
    }
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'a' + (key - Qt::Key_A);
    if (key >= 0x20 && key < 0x7F)
        return key;
    const QString text = event->text();
    return text.isEmpty() ? 0 : static_cast<int>(text.at(0).toLower().unicode());
}

inline int hostButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return vyplat::HostInputEvent::LeftButton;
    case Qt::MiddleButton:
        return vyplat::HostInputEvent::MiddleButton;
    case Qt::RightButton:
        return vyplat::HostInputEvent::RightButton;
    default:
        return 0;
    }
}

inline int hostButtonsOf(Qt::MouseButtons buttons)
{
    int mask = 0;
    if (buttons & Qt::LeftButton)
        mask |= vyplat::HostInputEvent::LeftButton;
    if (buttons & Qt::MiddleButton)
        mask |= vyplat::HostInputEvent::MiddleButton;
    if (buttons & Qt::RightButton)
        mask |= vyplat::HostInputEvent::RightButton;
    return mask;
}

inline int hostModifiersOf(Qt::KeyboardModifiers modifiers)
{
    int mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= vyplat::HostInputEvent::ShiftModifier;
    if (modifiers & Qt::ControlModifier)
        mask |= vyplat::HostInputEvent::ControlModifier;
    if (modifiers & Qt::AltModifier)
        mask |= vyplat::HostInputEvent::AltModifier;
    return mask;
}

class HostGLWidget : public QOpenGLWidget, public vyplat::HostWindow {
public:
    // `samples`: multisampling wanted; the widget's frame buffer takes what
    // the display grants (Qt bounds it by the driver's maximum, possibly
    // none), without a context of its own made to ask first.
    explicit HostGLWidget(QWidget* parent = nullptr, int samples = 8) : QOpenGLWidget(parent)
    {
        setFormat(viewSurfaceFormat(samples));
        // An opaque window: the frames' alpha (the background's colour is
        // half transparent) must not let the widgets behind the view show
        // through where Qt composes the view (grabs, stacking).
        setTextureFormat(0x8051 /* GL_RGB8 */);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setMinimumSize(1, 1);
    }

    ~HostGLWidget() override
    {
        if (client_) {
            QOpenGLWidget::makeCurrent();
            vyplat::HostWindowClient* client = client_;
            client_ = nullptr;
            client->hostClosing();
            QOpenGLWidget::doneCurrent();
        }
    }

    // vyplat::HostWindow
    int pixelWidth() const override { return qRound(width() * devicePixelRatioF()); }
    int pixelHeight() const override { return qRound(height() * devicePixelRatioF()); }
    double devicePixelRatio() const override { return devicePixelRatioF(); }
    void makeCurrent() override { QOpenGLWidget::makeCurrent(); }
    void doneCurrent() override { QOpenGLWidget::doneCurrent(); }
    unsigned defaultFramebufferObject() const override
    {
        return QOpenGLWidget::defaultFramebufferObject();
    }
    int samples() const override { return std::max(0, format().samples()); }
    void requestFrame() override
    {
        if (QThread::currentThread() == thread())
            update();
        else
            QMetaObject::invokeMethod(
                this, [this] { update(); }, Qt::QueuedConnection);
    }
    bool cursorPosition(double& x, double& y) const override
    {
        const QPointF p = mapFromGlobal(QCursor::pos());
        x = p.x() * devicePixelRatioF();
        y = p.y() * devicePixelRatioF();
        return true;
    }
    // A client that comes after the context exists is told of it and of the
    // size at once.
    void setClient(vyplat::HostWindowClient* client) override
    {
        client_ = client;
        if (client_ && isValid()) {
            QOpenGLWidget::makeCurrent();
            client_->hostInitialized();
            client_->hostResized(pixelWidth(), pixelHeight());
            QOpenGLWidget::doneCurrent();
        }
    }
    vyplat::HostWindowClient* client() const override { return client_; }

protected:
    void initializeGL() override
    {
        if (client_)
            client_->hostInitialized();
    }
    void resizeGL(int w, int h) override
    {
        if (client_)
            client_->hostResized(qRound(w * devicePixelRatioF()), qRound(h * devicePixelRatioF()));
    }
    void paintGL() override
    {
        if (client_)
            client_->hostPaint();
    }

    void mousePressEvent(QMouseEvent* e) override { send(vyplat::HostInputEvent::MousePress, e); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        send(vyplat::HostInputEvent::MouseRelease, e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        send(vyplat::HostInputEvent::MouseDoubleClick, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override { send(vyplat::HostInputEvent::MouseMove, e); }
    void wheelEvent(QWheelEvent* e) override
    {
        const int delta = e->angleDelta().y();
        if (!client_ || delta == 0)
            return;
        vyplat::HostInputEvent event;
        event.type = vyplat::HostInputEvent::Wheel;
        event.x = e->position().x() * devicePixelRatioF();
        event.y = e->position().y() * devicePixelRatioF();
        event.buttons = hostButtonsOf(e->buttons());
        event.modifiers = hostModifiersOf(e->modifiers());
        event.wheelDelta = delta;
        client_->hostInput(event);
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override { sendKey(vyplat::HostInputEvent::KeyPress, e); }
    void keyReleaseEvent(QKeyEvent* e) override { sendKey(vyplat::HostInputEvent::KeyRelease, e); }

private:
    void send(vyplat::HostInputEvent::Type type, QMouseEvent* e)
    {
        if (!client_)
            return;
        vyplat::HostInputEvent event;
        event.type = type;
        event.x = e->position().x() * devicePixelRatioF();
        event.y = e->position().y() * devicePixelRatioF();
        event.button = hostButtonOf(e->button());
        event.buttons = hostButtonsOf(e->buttons());
        event.modifiers = hostModifiersOf(e->modifiers());
        client_->hostInput(event);
        e->accept();
    }
    void sendKey(vyplat::HostInputEvent::Type type, QKeyEvent* e)
    {
        const int key = hostKeyOf(e);
        if (!client_ || key == 0)
            return;
        vyplat::HostInputEvent event;
        event.type = type;
        event.key = key;
        event.modifiers = hostModifiersOf(e->modifiers());
        client_->hostInput(event);
        e->accept();
    }

    vyplat::HostWindowClient* client_ = nullptr;
};

} // namespace lumevarqt
