// The start benchmark floors' view: a native GL window whose frames an
// embedded OpenSceneGraph viewer draws on the GUI thread, straight into the
// window's own frame buffer. Nothing is drawn before it has a scene; once a
// frame with the scene has been swapped onto the window, before the window
// system's further expose events swap again, it calls back.
#pragma once

#include <QOpenGLWindow>

#include <osg/Node>
#include <osgGA/TrackballManipulator>
#include <osgViewer/Viewer>

#include <functional>
#include <utility>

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
        m_viewer = new osgViewer::Viewer;
        m_viewer->setThreadingModel(osgViewer::Viewer::SingleThreaded);
        m_window = m_viewer->setUpViewerAsEmbeddedInWindow(0, 0, width(), height());
        m_viewer->setCameraManipulator(new osgGA::TrackballManipulator);
        if (m_scene)
            m_viewer->setSceneData(m_scene.get());
        m_viewer->realize();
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
