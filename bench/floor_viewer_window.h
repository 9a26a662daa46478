// The start benchmark floors' views, whose frames an embedded OpenSceneGraph
// viewer draws on the GUI thread. Nothing is drawn before a view has a
// scene; once a frame with the scene has been put on the window, the view
// calls back.
//   FloorViewerWindow: a native GL window drawn into straight, without
//     multisampling, as osgviewer's window; it calls back once the frame has
//     been swapped, before the window system's further expose events swap
//     again.
//   MultisampledFloorView: the viewer's own host widget (a native GL window
//     in a container, drawing into a multisampled frame buffer of its own
//     that each paint resolves into the window), asking for the 8 samples a
//     pixel that the viewer's graphics context asks for; it calls back from
//     the event loop once the paint has put the frame on the window.
#pragma once

#include <QOpenGLWindow>
#include <QTimer>
#include <lumevarqt/HostGLWidget.h>

#include <osg/Node>
#include <osgGA/TrackballManipulator>
#include <osgViewer/Viewer>

#include <functional>
#include <utility>

// The scene a floor view draws and the single-threaded viewer, embedded in
// the view's GL context, that draws it.
class FloorViewer {
public:
    // The viewer is set up: the window's GL context exists.
    bool ready() const { return m_viewer.valid(); }

protected:
    void keepScene(osg::ref_ptr<osg::Node> scene)
    {
        m_scene = std::move(scene);
        if (m_viewer)
            m_viewer->setSceneData(m_scene.get());
    }
    // With the context current: a viewer of w x h pixels, realized.
    void makeViewer(int w, int h)
    {
        m_viewer = new osgViewer::Viewer;
        m_viewer->setThreadingModel(osgViewer::Viewer::SingleThreaded);
        m_window = m_viewer->setUpViewerAsEmbeddedInWindow(0, 0, w, h);
        m_viewer->setCameraManipulator(new osgGA::TrackballManipulator);
        if (m_scene)
            m_viewer->setSceneData(m_scene.get());
        m_viewer->realize();
    }
    void resizeViewer(int w, int h)
    {
        if (!m_window)
            return;
        m_window->getEventQueue()->windowResize(0, 0, w, h);
        m_window->resized(0, 0, w, h);
    }
    // Draws a frame of the scene into frame buffer `fbo`; false (nothing
    // drawn) without a scene or a viewer.
    bool drawScene(unsigned fbo)
    {
        if (!m_scene || !m_viewer)
            return false;
        m_window->setDefaultFboId(fbo);
        m_viewer->frame();
        return true;
    }
    bool hasScene() const { return m_scene.valid(); }

private:
    osg::ref_ptr<osg::Node> m_scene;
    osg::ref_ptr<osgViewer::Viewer> m_viewer;
    osg::ref_ptr<osgViewer::GraphicsWindowEmbedded> m_window;
};

class FloorViewerWindow : public QOpenGLWindow, public FloorViewer {
public:
    explicit FloorViewerWindow(std::function<void()> onFrameShown)
        : m_onFrameShown(std::move(onFrameShown))
    {
        connect(this, &QOpenGLWindow::frameSwapped, this, [this] {
            if (m_framesDrawn > 0)
                m_onFrameShown();
        });
    }
    // The next frame draws `scene`.
    void setScene(osg::ref_ptr<osg::Node> scene)
    {
        keepScene(std::move(scene));
        update();
    }

protected:
    void initializeGL() override { makeViewer(width(), height()); }
    void resizeGL(int w, int h) override { resizeViewer(w, h); }
    void paintGL() override
    {
        if (drawScene(defaultFramebufferObject()))
            ++m_framesDrawn;
    }

private:
    std::function<void()> m_onFrameShown;
    int m_framesDrawn = 0;
};

class MultisampledFloorView : public lumevarqt::HostGLWidget,
                              public FloorViewer,
                              private vyplat::HostWindowClient {
public:
    // Samples a pixel the viewer's graphics context asks for; the driver
    // may grant fewer (samples() tells).
    static constexpr int kViewSamples = 8;

    explicit MultisampledFloorView(std::function<void()> onFrameShown)
        : lumevarqt::HostGLWidget(nullptr, kViewSamples),
          m_onFrameShown(std::move(onFrameShown))
    {
        setClient(this);
    }
    // The next frame draws `scene`.
    void setScene(osg::ref_ptr<osg::Node> scene)
    {
        keepScene(std::move(scene));
        update();
    }

private:
    void hostInitialized() override { makeViewer(pixelWidth(), pixelHeight()); }
    void hostResized(int w, int h) override { resizeViewer(w, h); }
    void hostPaint() override
    {
        // The paint resolves the frame and puts it on the window once this
        // returns.
        if (drawScene(defaultFramebufferObject()) && !m_shown) {
            m_shown = true;
            QTimer::singleShot(0, this, [this] { m_onFrameShown(); });
        }
    }
    void hostInput(const vyplat::HostInputEvent&) override {}
    // Without a scene a paint draws, resolves and shows nothing, as the
    // viewer's view holds its paints until the model is in.
    void paintGL() override
    {
        if (hasScene())
            lumevarqt::HostGLWidget::paintGL();
    }

    std::function<void()> m_onFrameShown;
    bool m_shown = false;
};
