#pragma once
// A viewer drawing into a pixel buffer of its own instead of a window (it
// still needs an X server), for what renders pictures without showing them:
// the time-axis recorder's frames and the graphics module's pixel checks.
// Header-only; the includer links OpenSceneGraph's viewer library. (Outside
// the lumevar namespace: tests of the module name their own helpers so.)
#include <osg/Camera>
#include <osg/GraphicsContext>
#include <osg/Image>
#include <osgViewer/Viewer>

// A single-threaded viewer whose camera draws into a width x height pixel
// buffer (8 bits a channel with alpha, a 24-bit depth buffer, the front
// buffer drawn and read) and reads every frame into `image`; not realized
// yet. Null when the system gives no such buffer.
inline osg::ref_ptr<osgViewer::Viewer> makePixelBufferViewer(int width, int height,
                                                             osg::Image* image)
{
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
    traits->width = width;
    traits->height = height;
    traits->red = traits->green = traits->blue = traits->alpha = 8;
    traits->depth = 24;
    traits->doubleBuffer = false;
    traits->pbuffer = true;
    traits->windowDecoration = false;
    traits->readDISPLAY();
    traits->setUndefinedScreenDetailsToDefaultScreen();
    osg::ref_ptr<osg::GraphicsContext> gc =
        osg::GraphicsContext::createGraphicsContext(traits.get());
    if (!gc)
        return nullptr;
    osg::ref_ptr<osgViewer::Viewer> viewer = new osgViewer::Viewer;
    viewer->setThreadingModel(osgViewer::Viewer::SingleThreaded);
    osg::Camera* camera = viewer->getCamera();
    camera->setGraphicsContext(gc.get());
    camera->setViewport(0, 0, width, height);
    camera->setDrawBuffer(GL_FRONT);
    camera->setReadBuffer(GL_FRONT);
    camera->attach(osg::Camera::COLOR_BUFFER, image);
    return viewer;
}
