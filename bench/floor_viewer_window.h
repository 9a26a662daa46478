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

// A single-threaded viewer embedded in the current GL context, w x h pixels,
// drawing `scene` (may be null), realized.
inline osg::ref_ptr<osgViewer::Viewer>
makeFloorViewer(int w, int h, osg::Node* scene,
                osg::ref_ptr<osgViewer::GraphicsWindowEmbedded>& window)
{
    osg::ref_ptr<osgViewer::Viewer> viewer = new osgViewer::Viewer;
    viewer->setThreadingModel(osgViewer::Viewer::SingleThreaded);
    window = viewer->setUpViewerAsEmbeddedInWindow(0, 0, w, h);
    viewer->setCameraManipulator(new osgGA::TrackballManipulator);
    if (scene)
        viewer->setSceneData(scene);
    viewer->realize();
    return viewer;
}

class FloorViewerWindow : public QOpenGLWindow {
public:
    explicit FloorViewerWindow(std::function<void()> onFrameShown)
        : m_onFrameShown(std::move(onFrameShown))
    {
        connect(this, &QOpenGLWindow::frameSwapped, this, [this] {
            if (m_framesDrawn > 0)
                m_onFrameShown();
        });
    }
    // The viewer is set up: the window's GL context exists.
    bool ready() const { return m_viewer.valid(); }
    // The next frame draws `scene`.
    void setScene(osg::ref_ptr<osg::Node> scene)
    {
        m_scene = std::move(scene);
        if (m_viewer)
            m_viewer->setSceneData(m_scene.get());
        update();
    }

protected:
    void initializeGL() override
    {
        m_viewer = makeFloorViewer(width(), height(), m_scene, m_window);
    }
    void resizeGL(int w, int h) override
    {
        m_window->getEventQueue()->windowResize(0, 0, w, h);
        m_window->resized(0, 0, w, h);
    }
    void paintGL() override
    {
        if (!m_scene)
            return;
        m_window->setDefaultFboId(defaultFramebufferObject());
        m_viewer->frame();
        ++m_framesDrawn;
    }

private:
    std::function<void()> m_onFrameShown;
    osg::ref_ptr<osg::Node> m_scene;
    osg::ref_ptr<osgViewer::Viewer> m_viewer;
    osg::ref_ptr<osgViewer::GraphicsWindowEmbedded> m_window;
    int m_framesDrawn = 0;
};

class MultisampledFloorView : public lumevarqt::HostGLWidget, private vyplat::HostWindowClient {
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
    bool ready() const { return m_viewer.valid(); }
    void setScene(osg::ref_ptr<osg::Node> scene)
    {
        m_scene = std::move(scene);
        if (m_viewer)
            m_viewer->setSceneData(m_scene.get());
        update();
    }

private:
    void hostInitialized() override
    {
        m_viewer = makeFloorViewer(pixelWidth(), pixelHeight(), m_scene, m_window);
    }
    void hostResized(int w, int h) override
    {
        if (!m_window)
            return;
        m_window->getEventQueue()->windowResize(0, 0, w, h);
        m_window->resized(0, 0, w, h);
    }
    void hostPaint() override
    {
        if (!m_scene || !m_viewer)
            return;
        m_window->setDefaultFboId(defaultFramebufferObject());
        m_viewer->frame();
        // The paint resolves the frame and puts it on the window once this
        // returns.
        if (!m_shown) {
            m_shown = true;
            QTimer::singleShot(0, this, [this] { m_onFrameShown(); });
        }
    }
    void hostInput(const vyplat::HostInputEvent&) override {}
    // Without a scene a paint draws, resolves and shows nothing, as the
    // viewer's view holds its paints until the model is in.
    void paintGL() override
    {
        if (m_scene)
            lumevarqt::HostGLWidget::paintGL();
    }

    std::function<void()> m_onFrameShown;
    osg::ref_ptr<osg::Node> m_scene;
    osg::ref_ptr<osgViewer::Viewer> m_viewer;
    osg::ref_ptr<osgViewer::GraphicsWindowEmbedded> m_window;
    bool m_shown = false;
};
