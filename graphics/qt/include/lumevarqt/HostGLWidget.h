#pragma once
// The program's side of a graphics view: a widget holding a native GL
// window, which implements the platform's host-window interface. The
// graphics module draws into it on the GUI thread and receives its input, sizes and paint requests
// through the client it registers; the widget needs nothing of the graphics module.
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
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QWindow>
#include <QSurfaceFormat>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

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

// The X window system's key symbols of the two Shift and two Control keys,
// which Qt hands on as a key event's native virtual key there; other
// platforms give other codes, and synthetic events none.
constexpr quint32 kXKeyShiftL = 0xFFE1, kXKeyShiftR = 0xFFE2;
constexpr quint32 kXKeyControlL = 0xFFE3, kXKeyControlR = 0xFFE4;

// The side bit of a Shift or Control key event (0 when the platform does not
// say which of the two keys it is, or for any other key).
inline int modifierSideOf(const QKeyEvent* event)
{
    switch (event->nativeVirtualKey()) {
    case kXKeyShiftL:
        return vyplat::HostInputEvent::LeftShiftModifier;
    case kXKeyShiftR:
        return vyplat::HostInputEvent::RightShiftModifier;
    case kXKeyControlL:
        return vyplat::HostInputEvent::LeftControlModifier;
    case kXKeyControlR:
        return vyplat::HostInputEvent::RightControlModifier;
    default:
        return 0;
    }
}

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
        return event->nativeVirtualKey() == kXKeyShiftR ? vyplat::HostInputEvent::KeyRightShift
                                                        : vyplat::HostInputEvent::KeyShift;
    case Qt::Key_Control:
        return event->nativeVirtualKey() == kXKeyControlR ? vyplat::HostInputEvent::KeyRightControl
                                                          : vyplat::HostInputEvent::KeyControl;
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

class HostGLWidget;

namespace detail {

// The native window the view draws into, inside the widget's window
// container. Its input goes on to the widget, in the widget's coordinates
// (the window covers the widget from its corner); its exposures and the
// widget's frame requests paint it.
class HostGLSurface : public QWindow {
public:
    explicit HostGLSurface(HostGLWidget* host) : host_(host) { setSurfaceType(OpenGLSurface); }
    void forget() { host_ = nullptr; }

protected:
    bool event(QEvent* e) override;
    void exposeEvent(QExposeEvent* e) override;

private:
    HostGLWidget* host_;
};

} // namespace detail

// The view's GL surface is a native window in a window container that fills
// the widget: the frames go straight to the screen, with one context, and
// the widgets around the view repaint without composing the view's picture
// again. The widget keeps the interface of a GL widget for its users:
// initializeGL/resizeGL/paintGL to override, update(), makeCurrent(),
// doneCurrent(), context(), and grabFramebuffer() to draw a frame and read
// it. Widgets placed over the view (children of the widget) become native
// windows stacked above the surface, or the surface would hide them.
class HostGLWidget : public QWidget, public vyplat::HostWindow {
public:
    // `samples`: multisampling wanted. The view draws into a multisampled
    // frame buffer of its own, as many samples as the driver grants (none
    // when it grants none), which each paint resolves into the window's
    // frame buffer by a small shader of its own: a driver may build a
    // resolve of its own anew in every process (a software rasteriser
    // compiles it on the first frame), while a program of the
    // application's is kept in the shader caches.
    explicit HostGLWidget(QWidget* parent = nullptr, int samples = 8)
        : QWidget(parent),
          samplesWanted_(std::max(0, samples))
    {
        surface_ = new detail::HostGLSurface(this);
        QSurfaceFormat format = viewSurfaceFormat(0);
        // An opaque window: the frames' alpha (the background's colour is
        // half transparent) must not let what is behind the view show
        // through.
        format.setAlphaBufferSize(0);
        surface_->setFormat(format);
        container_ = QWidget::createWindowContainer(surface_, this);
        container_->setObjectName(QStringLiteral("HostGLSurface"));
        // Tab stops at the widget, whose keys are the view's.
        container_->setFocusPolicy(Qt::NoFocus);
        container_->setGeometry(rect());
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setMinimumSize(1, 1);
    }

    ~HostGLWidget() override
    {
        surface_->forget();
        if (!context_)
            return;
        if (client_) {
            makeContextCurrent();
            vyplat::HostWindowClient* client = client_;
            client_ = nullptr;
            client->hostClosing();
        }
        if (multisample_.fbo || multisample_.vertexArray || resolve_) {
            makeContextCurrent();
            releaseMultisampleBuffers();
            if (multisample_.vertexArray)
                context_->extraFunctions()->glDeleteVertexArrays(1, &multisample_.vertexArray);
            resolve_.reset();
        }
        context_->doneCurrent();
        context_.reset();
    }

    // The GL widget's interface.
    QOpenGLContext* context() const { return context_.get(); }
    bool isValid() const { return context_ && context_->isValid(); }
    // A paint of the view, soon, on the GUI thread; requests before it come
    // to one paint.
    void update()
    {
        if (updatePending_)
            return;
        updatePending_ = true;
        QCoreApplication::postEvent(surface_, new QEvent(QEvent::UpdateRequest),
                                    Qt::LowEventPriority);
    }
    // Draws a frame and returns it (opaque, device pixels); the frame is
    // also put on the screen. Null before the context can be made.
    QImage grabFramebuffer()
    {
        if (!drawFrame())
            return QImage();
        QImage image = readFrame();
        present();
        return image;
    }
    // The native window the view draws into.
    QWindow* surfaceWindow() const { return surface_; }
    // The widget that holds the native window (over the whole widget).
    QWidget* surfaceContainer() const { return container_; }

    // vyplat::HostWindow
    int pixelWidth() const override { return qRound(width() * devicePixelRatioF()); }
    int pixelHeight() const override { return qRound(height() * devicePixelRatioF()); }
    double devicePixelRatio() const override { return devicePixelRatioF(); }
    // The view's frames go to the multisampled frame buffer while there is
    // one, also those drawn outside a paint; the next paint shows them.
    void makeCurrent() override
    {
        if (!makeContextCurrent())
            return;
        context_->functions()->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    }
    void doneCurrent() override
    {
        if (context_)
            context_->doneCurrent();
    }
    unsigned defaultFramebufferObject() const override { return multisample_.fbo; }
    // Before the context exists: the samples asked for; then those granted.
    int samples() const override { return samplesGranted_ < 0 ? samplesWanted_ : samplesGranted_; }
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
            makeContextCurrent();
            client_->hostInitialized();
            client_->hostResized(pixelWidth(), pixelHeight());
            doneCurrent();
        }
    }
    vyplat::HostWindowClient* client() const override { return client_; }

protected:
    // Called with the context current, once it is made.
    virtual void initializeGL()
    {
        multisample_ = MultisampleTarget();
        resolve_.reset();
        framesKept_ = false;
        samplesGranted_ = 0;
        if (samplesWanted_ > 0) {
            GLint most = 0;
            context_->functions()->glGetIntegerv(GL_MAX_SAMPLES, &most);
            samplesGranted_ = std::min(samplesWanted_, std::max(0, static_cast<int>(most)));
        }
        if (client_)
            client_->hostInitialized();
    }
    // The widget's new size in logical pixels, with the context current.
    virtual void resizeGL(int w, int h)
    {
        if (client_)
            client_->hostResized(qRound(w * devicePixelRatioF()), qRound(h * devicePixelRatioF()));
    }
    // Draws a frame, with the context current and the window's frame buffer
    // bound.
    virtual void paintGL()
    {
        if (!client_)
            return;
        const bool multisampled = bindMultisampleTarget();
        client_->hostPaint();
        if (multisampled)
            resolveMultisampleTarget();
        framePainted_ = true;
        framesKept_ = multisampled;
    }

    // The context is made when the widget is first shown: a client set
    // before learns of it then.
    void showEvent(QShowEvent* e) override
    {
        QWidget::showEvent(e);
        if (!context_ && makeContextCurrent())
            doneCurrent();
    }
    // The widget repaints when its updates come back on: a paint held
    // meanwhile is made then.
    void paintEvent(QPaintEvent*) override
    {
        if (paintHeld_)
            update();
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        container_->setGeometry(rect());
        if (context_ && makeContextCurrent()) {
            resizeGL(width(), height());
            doneCurrent();
        }
        update();
    }
    bool event(QEvent* e) override
    {
        // Widgets over the view: native windows above the surface.
        if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished) {
            auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child());
            if (container_ && child && child != container_ && !child->isWindow()) {
                child->setAttribute(Qt::WA_DontCreateNativeAncestors);
                child->setAttribute(Qt::WA_NativeWindow);
                if (e->type() == QEvent::ChildPolished)
                    child->raise();
            }
        }
        return QWidget::event(e);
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
        event.modifiers = modifiersOf(e->modifiers());
        event.wheelDelta = delta;
        client_->hostInput(event);
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        heldSides_ |= modifierSideOf(e);
        sendKey(vyplat::HostInputEvent::KeyPress, e);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        heldSides_ &= ~modifierSideOf(e);
        sendKey(vyplat::HostInputEvent::KeyRelease, e);
    }

private:
    friend class detail::HostGLSurface;

    // Makes the context current on the surface, making both first: the
    // context is initialised and told the widget's size then. False when
    // the driver gives no context.
    bool makeContextCurrent()
    {
        if (context_)
            return context_->makeCurrent(surface_);
        if (contextFailed_)
            return false;
        if (!surface_->handle())
            surface_->create();
        auto context = std::make_unique<QOpenGLContext>();
        context->setFormat(surface_->requestedFormat());
        if (QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
            context->setShareContext(QOpenGLContext::globalShareContext());
        if (!context->create() || !context->makeCurrent(surface_)) {
            contextFailed_ = true;
            return false;
        }
        context_ = std::move(context);
        initializeGL();
        if (!context_->makeCurrent(surface_))
            return false;
        resizeGL(width(), height());
        return context_->makeCurrent(surface_);
    }

    // Draws a frame into the window's back buffer; false without a context.
    bool drawFrame()
    {
        updatePending_ = false;
        if (!makeContextCurrent())
            return false;
        context_->functions()->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        framePainted_ = false;
        paintGL();
        // The view's renderer lets the context go at the end of its frame.
        return context_->makeCurrent(surface_);
    }

    // Puts the frame drawn on the screen, when there is one and the window
    // shows.
    void present()
    {
        if (framePainted_ && surface_->isExposed())
            context_->swapBuffers(surface_);
        framePainted_ = false;
    }

    // A paint asked for (update(), an exposure). While the widget's updates
    // are off (a window that holds its paints) it waits for them to be on.
    void paintNow()
    {
        if (!isVisible() || !surface_->isExposed()) {
            updatePending_ = false;
            return;
        }
        if (!updatesEnabled()) {
            updatePending_ = false;
            paintHeld_ = true;
            return;
        }
        paintHeld_ = false;
        if (drawFrame())
            present();
    }

    // An exposure (a window that covered the view went away) shows the last
    // frame again. Kept in the multisampled frame buffer, it is resolved
    // anew, without drawing the scene (a large model takes long to draw);
    // without one, or with a paint asked for, the frame is drawn anew.
    void exposed()
    {
        const bool kept = framesKept_ && multisample_.fbo && !updatePending_ &&
                          multisample_.width == pixelWidth() &&
                          multisample_.height == pixelHeight();
        if (!kept || !isVisible() || !updatesEnabled() || !surface_->isExposed() ||
            !makeContextCurrent()) {
            paintNow();
            return;
        }
        resolveMultisampleTarget();
        context_->swapBuffers(surface_);
    }

    // The back buffer's pixels, top row first, opaque.
    QImage readFrame()
    {
        QOpenGLExtraFunctions* f = context_->extraFunctions();
        const int w = pixelWidth();
        const int h = pixelHeight();
        QImage image(w, h, QImage::Format_RGBX8888);
        if (image.isNull())
            return image;
        GLint readFramebuffer = 0, packBuffer = 0, packAlignment = 4, packRowLength = 0;
        f->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        f->glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
        f->glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        f->glGetIntegerv(GL_PACK_ROW_LENGTH, &packRowLength);
        f->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        f->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        f->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        f->glReadBuffer(GL_BACK);
        f->glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        f->glPixelStorei(GL_PACK_ROW_LENGTH, packRowLength);
        f->glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
        f->glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
        f->glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
        image.mirror();
        image = image.convertToFormat(QImage::Format_RGB32);
        image.setDevicePixelRatio(devicePixelRatioF());
        return image;
    }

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
        event.modifiers = modifiersOf(e->modifiers());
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
        // A modifier key's own event may or may not count the key as held.
        event.modifiers = hostModifiersOf(e->modifiers()) | heldSides_;
        client_->hostInput(event);
        e->accept();
    }

    // The host's modifiers of a mouse event with the sides of the Shift and
    // Control keys held, as far as the key events told them. A modifier that
    // Qt no longer sees held (released while another window had the
    // keyboard) loses its sides.
    int modifiersOf(Qt::KeyboardModifiers modifiers)
    {
        const int mask = hostModifiersOf(modifiers);
        if (!(mask & vyplat::HostInputEvent::ShiftModifier))
            heldSides_ &= ~(vyplat::HostInputEvent::LeftShiftModifier |
                            vyplat::HostInputEvent::RightShiftModifier);
        if (!(mask & vyplat::HostInputEvent::ControlModifier))
            heldSides_ &= ~(vyplat::HostInputEvent::LeftControlModifier |
                            vyplat::HostInputEvent::RightControlModifier);
        return mask | heldSides_;
    }

    // The multisampled frame buffer of the widget's size, made on the first
    // paint and anew when the size changes; false (the widget's own frame
    // buffer bound) without multisampling or when the driver refuses it.
    bool bindMultisampleTarget()
    {
        if (samplesGranted_ <= 0)
            return false;
        const int w = pixelWidth();
        const int h = pixelHeight();
        if (multisample_.fbo && (multisample_.width != w || multisample_.height != h))
            releaseMultisampleBuffers();
        if (!multisample_.fbo && !makeMultisampleTarget(w, h)) {
            // Drawn without multisampling from now on.
            samplesGranted_ = 0;
            return false;
        }
        context()->functions()->glBindFramebuffer(GL_FRAMEBUFFER, multisample_.fbo);
        return true;
    }

    bool makeMultisampleTarget(int w, int h)
    {
        QOpenGLContext* ctx = context();
        QOpenGLExtraFunctions* f = ctx->extraFunctions();
        using TexImageMultisample =
            void(QOPENGLF_APIENTRYP)(GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLboolean);
        auto texImage =
            reinterpret_cast<TexImageMultisample>(ctx->getProcAddress("glTexImage2DMultisample"));
        if (w <= 0 || h <= 0 || !texImage)
            return false;
        MultisampleTarget& t = multisample_;
        t.width = w;
        t.height = h;
        // Colour in the widget's texture format (opaque RGB), depth and
        // stencil in one buffer, as the view's frames had them in Qt's own
        // multisampled frame buffer.
        GLint boundTexture = 0;
        f->glGetIntegerv(GL_TEXTURE_BINDING_2D_MULTISAMPLE, &boundTexture);
        f->glGenTextures(1, &t.colour);
        f->glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, t.colour);
        texImage(GL_TEXTURE_2D_MULTISAMPLE, samplesGranted_, GL_RGB8, w, h, GL_TRUE);
        f->glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, static_cast<GLuint>(boundTexture));
        GLint boundRenderbuffer = 0;
        f->glGetIntegerv(GL_RENDERBUFFER_BINDING, &boundRenderbuffer);
        f->glGenRenderbuffers(1, &t.depthStencil);
        f->glBindRenderbuffer(GL_RENDERBUFFER, t.depthStencil);
        f->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samplesGranted_, GL_DEPTH24_STENCIL8,
                                            w, h);
        f->glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(boundRenderbuffer));
        f->glGenFramebuffers(1, &t.fbo);
        f->glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                                  t.colour, 0);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                     t.depthStencil);
        const bool complete =
            f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete || !resolveProgram()) {
            releaseMultisampleBuffers();
            return false;
        }
        return true;
    }

    // The buffers go; the resolve's program and vertex array stay for the
    // next size.
    void releaseMultisampleBuffers()
    {
        QOpenGLExtraFunctions* f = context()->extraFunctions();
        MultisampleTarget& t = multisample_;
        if (t.fbo)
            f->glDeleteFramebuffers(1, &t.fbo);
        if (t.depthStencil)
            f->glDeleteRenderbuffers(1, &t.depthStencil);
        if (t.colour)
            f->glDeleteTextures(1, &t.colour);
        t.fbo = t.depthStencil = t.colour = 0;
        t.width = t.height = 0;
    }

    // Each pixel the mean of its samples, as a resolving blit gives it.
    QOpenGLShaderProgram* resolveProgram()
    {
        if (resolve_)
            return resolve_.get();
        auto program = std::make_unique<QOpenGLShaderProgram>();
        // One triangle over the whole target, from the vertex index alone.
        const char* vertex =
            "#version 150\n"
            "void main() {\n"
            "  vec2 p = vec2((gl_VertexID & 1) * 4 - 1, (gl_VertexID & 2) * 2 - 1);\n"
            "  gl_Position = vec4(p, 0.0, 1.0);\n"
            "}\n";
        const QByteArray fragment = QByteArrayLiteral("#version 150\n"
                                                      "uniform sampler2DMS frame;\n"
                                                      "out vec4 colour;\n"
                                                      "const int kSamples = ") +
                                    QByteArray::number(samplesGranted_) +
                                    QByteArrayLiteral(";\n"
                                                      "void main() {\n"
                                                      "  ivec2 p = ivec2(gl_FragCoord.xy);\n"
                                                      "  vec4 sum = vec4(0.0);\n"
                                                      "  for (int i = 0; i < kSamples; ++i)\n"
                                                      "    sum += texelFetch(frame, p, i);\n"
                                                      "  colour = sum / float(kSamples);\n"
                                                      "}\n");
        // Cacheable: the linked program comes back from Qt's program cache.
        if (!program->addCacheableShaderFromSourceCode(QOpenGLShader::Vertex, vertex) ||
            !program->addCacheableShaderFromSourceCode(QOpenGLShader::Fragment, fragment) ||
            !program->link())
            return nullptr;
        resolve_ = std::move(program);
        return resolve_.get();
    }

    // Draws the mean of the samples into the widget's frame buffer. The
    // state it changes is put back as it was: the view's renderer keeps
    // its own record of the context's state between frames.
    void resolveMultisampleTarget()
    {
        // The view's renderer lets the context go at the end of its frame.
        makeContextCurrent();
        QOpenGLExtraFunctions* f = context()->extraFunctions();
        MultisampleTarget& t = multisample_;
        if (!t.vertexArray)
            f->glGenVertexArrays(1, &t.vertexArray);
        GLint program = 0, vertexArray = 0, activeTexture = 0, texture = 0;
        GLint viewport[4] = {0, 0, 0, 0};
        GLint polygonMode[2] = {GL_FILL, GL_FILL};
        GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        f->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        f->glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        f->glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        f->glGetIntegerv(GL_VIEWPORT, viewport);
        f->glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        f->glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
        // Everything that could act on the triangle's fragments is off.
        static const GLenum kCaps[] = {GL_DEPTH_TEST,
                                       GL_STENCIL_TEST,
                                       GL_BLEND,
                                       GL_CULL_FACE,
                                       GL_SCISSOR_TEST,
                                       GL_POLYGON_OFFSET_FILL,
                                       GL_SAMPLE_ALPHA_TO_COVERAGE,
                                       0x0BC0 /* GL_ALPHA_TEST */,
                                       0x0B41 /* GL_POLYGON_SMOOTH */,
                                       0x0B42 /* GL_POLYGON_STIPPLE */,
                                       0x0BF2 /* GL_COLOR_LOGIC_OP */,
                                       0x8DB9 /* GL_FRAMEBUFFER_SRGB */,
                                       GL_RASTERIZER_DISCARD,
                                       0x3000 /* GL_CLIP_DISTANCE0 .. 7 */,
                                       0x3001,
                                       0x3002,
                                       0x3003,
                                       0x3004,
                                       0x3005,
                                       0x3006,
                                       0x3007};
        constexpr int kCapCount = sizeof(kCaps) / sizeof(kCaps[0]);
        GLboolean enabled[kCapCount];
        for (int i = 0; i < kCapCount; ++i) {
            enabled[i] = f->glIsEnabled(kCaps[i]);
            if (enabled[i])
                f->glDisable(kCaps[i]);
        }
        f->glActiveTexture(GL_TEXTURE0);
        f->glGetIntegerv(GL_TEXTURE_BINDING_2D_MULTISAMPLE, &texture);

        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        f->glViewport(0, 0, t.width, t.height);
        f->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL)
            setPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        f->glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, t.colour);
        resolve_->bind();
        resolve_->setUniformValue("frame", 0);
        f->glBindVertexArray(t.vertexArray);
        f->glDrawArrays(GL_TRIANGLES, 0, 3);

        f->glBindVertexArray(static_cast<GLuint>(vertexArray));
        f->glUseProgram(static_cast<GLuint>(program));
        f->glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, static_cast<GLuint>(texture));
        f->glActiveTexture(static_cast<GLenum>(activeTexture));
        if (polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL) {
            setPolygonMode(GL_FRONT, static_cast<GLenum>(polygonMode[0]));
            setPolygonMode(GL_BACK, static_cast<GLenum>(polygonMode[1]));
        }
        f->glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
        f->glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        for (int i = 0; i < kCapCount; ++i)
            if (enabled[i])
                f->glEnable(kCaps[i]);
    }

    void setPolygonMode(GLenum face, GLenum mode)
    {
        using PolygonMode = void(QOPENGLF_APIENTRYP)(GLenum, GLenum);
        if (auto fn = reinterpret_cast<PolygonMode>(context()->getProcAddress("glPolygonMode")))
            fn(face, mode);
    }

    struct MultisampleTarget {
        GLuint fbo = 0;
        GLuint colour = 0;
        GLuint depthStencil = 0;
        GLuint vertexArray = 0;
        int width = 0;
        int height = 0;
    };

    detail::HostGLSurface* surface_ = nullptr; // owned by the container
    QWidget* container_ = nullptr;
    std::unique_ptr<QOpenGLContext> context_;
    bool contextFailed_ = false;
    bool updatePending_ = false;
    bool paintHeld_ = false;
    // The multisampled frame buffer holds the last frame painted.
    bool framesKept_ = false;
    // The last paint drew a frame (a client's), which is shown.
    bool framePainted_ = false;
    vyplat::HostWindowClient* client_ = nullptr;
    // Side bits of the Shift and Control keys held down now.
    int heldSides_ = 0;
    int samplesWanted_ = 0;
    int samplesGranted_ = -1;
    MultisampleTarget multisample_;
    std::unique_ptr<QOpenGLShaderProgram> resolve_;
};

namespace detail {

inline bool HostGLSurface::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::UpdateRequest:
        // None when a frame (an exposure's, a grab's) came since the request.
        if (host_ && host_->updatePending_)
            host_->paintNow();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
        // The widget's handlers and event filters take the view's input.
        if (host_) {
            QCoreApplication::sendEvent(host_, e);
            return true;
        }
        break;
    default:
        break;
    }
    return QWindow::event(e);
}

inline void HostGLSurface::exposeEvent(QExposeEvent*)
{
    if (host_ && isExposed())
        host_->exposed();
}

} // namespace detail

// A picture of a window with its views' frames: a widget's grab leaves
// native GL windows out. Each visible view's frame (drawn anew) goes where
// the view is, and the widgets over the view on top of it.
inline QPixmap grabWithViews(QWidget* window)
{
    QPixmap shot = window->grab();
    QPainter painter(&shot);
    // The class has no meta-object of its own: a cast by the meta-object
    // would take any widget for a view.
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        auto* view = dynamic_cast<HostGLWidget*>(widget);
        if (!view || !view->isVisible())
            continue;
        const QImage frame = view->grabFramebuffer();
        if (frame.isNull())
            continue;
        const QPoint at = view->mapTo(window, QPoint(0, 0));
        painter.drawImage(QRect(at, view->size()), frame);
        const QList<QWidget*> over = view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* child : over)
            if (child != view->surfaceContainer() && child->isVisible() && !child->isWindow())
                child->render(&painter, at + child->pos());
    }
    return shot;
}

} // namespace lumevarqt
