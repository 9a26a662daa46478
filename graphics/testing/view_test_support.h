#pragma once
// Shared set-up of the viewer tests: one QApplication with the view's
// surface format, a hosted view in a native GL window, a small lit model and
// pixel helpers.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QThread>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <osg/Geode>
#include <osg/LightModel>
#include <osg/Material>
#include <osg/ShapeDrawable>

#include <lumevarqt/HostGLWidget.h>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include "CustomManipulator.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"

namespace viewtest {

// A fresh folder per test, removed with everything in it afterwards.
struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        path = std::filesystem::temp_directory_path() /
               ("lumevar-view-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Keeps a picture that a test drew, for a look afterwards, in the folder that
// LUMEVAR_TEST_PICTURES names; without it nothing is written, so a test run
// leaves no files behind in the folder it runs from.
inline void keepPicture(const QImage& image, const std::string& name)
{
    if (const char* folder = std::getenv("LUMEVAR_TEST_PICTURES"))
        image.save(QString::fromStdString((std::filesystem::path(folder) / name).string()));
}

// An image file as 32-bit RGB.
inline QImage loadImage(const std::string& file)
{
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
}

inline QApplication* app()
{
    static QApplication* instance = [] {
        lumevarqt::applyDefaultSurfaceFormat();
        static int argc = 1;
        static char name[] = "LumevarViewTests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return instance;
}

// White ambient light alone on everything under the state set: each surface
// shows its material colour as it stands, so colours can be read off the
// pixels.
inline void ambientLightOnly(osg::StateSet* state)
{
    osg::ref_ptr<osg::LightModel> ambient = new osg::LightModel;
    ambient->setAmbientIntensity(osg::Vec4(1, 1, 1, 1));
    const int forced = osg::StateAttribute::OVERRIDE | osg::StateAttribute::PROTECTED;
    state->setAttributeAndModes(ambient.get(), forced | osg::StateAttribute::ON);
    for (int i = 0; i < 8; ++i)
        state->setMode(GL_LIGHT0 + i, forced | osg::StateAttribute::OFF);
}

// A red box of the given size centred at `centre`, lit with a material that
// follows its colour.
inline osg::Geode* makeBox(const osg::Vec3& centre, const osg::Vec3& size,
                           const osg::Vec4& colour = osg::Vec4(0.9f, 0.1f, 0.1f, 1))
{
    osg::Geode* geode = new osg::Geode;
    osg::ref_ptr<osg::ShapeDrawable> box =
        new osg::ShapeDrawable(new osg::Box(centre, size.x(), size.y(), size.z()));
    box->setColor(colour);
    geode->addDrawable(box.get());
    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setColorMode(osg::Material::AMBIENT_AND_DIFFUSE);
    geode->getOrCreateStateSet()->setAttributeAndModes(material.get());
    return geode;
}

// A view on a widget of w x h pixels with the model under the scene switch,
// single-sampled unless `samples` asks for more.
struct HostedView {
    std::unique_ptr<lumevarqt::HostGLWidget> widget;
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel;

    HostedView(int w, int h, osg::Node* model, int samples = 0)
    {
        app();
        widget = std::make_unique<lumevarqt::HostGLWidget>(nullptr, samples);
        widget->resize(w, h);
        kernel = new QnGpOsgViewKernelGs;
        kernel->setupForWindow(widget.get());
        if (model)
            kernel->sceneObject()->sceneRoot()->addChild(model);
        // The axes overlay's red x axis would count as model pixels; the test
        // that looks at the overlay shows it again.
        kernel->hudAxesCamera()->setNodeMask(0);
        widget->show();
        QApplication::processEvents();
    }
    ~HostedView()
    {
        widget.reset();
        kernel = nullptr;
    }
    QImage grab()
    {
        QImage image = widget->grabFramebuffer();
        return image.convertToFormat(QImage::Format_RGB32);
    }
    CustomManipulator* main() { return kernel->mainManipulator(); }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(widget.get(), &event);
    }
    // A left/middle/right drag from `from` to `to`, then one frame.
    void drag(Qt::MouseButton button, QPointF from, QPointF to)
    {
        mouse(QEvent::MouseButtonPress, from, button, button);
        mouse(QEvent::MouseMove, to, Qt::NoButton, button);
        // A release right after the last move repeats that move (the
        // library's trackball does so within 20 ms): the hand rests first.
        QThread::msleep(40);
        mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
        grab();
    }
    void wheel(QPointF at, int delta)
    {
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget.get(), &event);
    }
    void key(int qtKey, const QString& text)
    {
        QKeyEvent event(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
        QCoreApplication::sendEvent(widget.get(), &event);
    }
};

// The eye, centre (look distance 1) and up of the camera's view matrix.
struct Pose {
    osg::Vec3d eye, centre, up;
};
inline Pose poseOf(osg::Camera* camera)
{
    Pose p;
    camera->getViewMatrix().getLookAt(p.eye, p.centre, p.up, 1.0);
    return p;
}

// Window position (y upwards) of a world point.
inline osg::Vec3d project(osg::Camera* camera, const osg::Vec3d& world)
{
    return world * camera->getViewMatrix() * camera->getProjectionMatrix() *
           camera->getViewport()->computeWindowMatrix();
}

inline int distinctColours(const QImage& image, int limit = 64)
{
    std::vector<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) {
                seen.push_back(c);
                if (static_cast<int>(seen.size()) >= limit)
                    return limit;
            }
        }
    return static_cast<int>(seen.size());
}

// Fraction of pixels that differ from the colour at (x, y).
inline double fractionUnlike(const QImage& image, int x, int y)
{
    const QRgb ref = image.pixel(x, y) & 0xFFFFFF;
    long differ = 0;
    for (int j = 0; j < image.height(); ++j)
        for (int i = 0; i < image.width(); ++i)
            if ((image.pixel(i, j) & 0xFFFFFF) != ref)
                ++differ;
    return static_cast<double>(differ) / (image.width() * image.height());
}

// Centroid (in image pixels, y downwards) of the pixels whose red clearly
// dominates: where the red test box is drawn.
inline bool redCentroid(const QImage& image, double& cx, double& cy)
{
    double sx = 0, sy = 0;
    long n = 0;
    for (int j = 0; j < image.height(); ++j)
        for (int i = 0; i < image.width(); ++i) {
            const QRgb c = image.pixel(i, j);
            if (qRed(c) > 60 && qRed(c) > 2 * qGreen(c) + 20 && qRed(c) > 2 * qBlue(c) + 20) {
                sx += i;
                sy += j;
                ++n;
            }
        }
    if (n < 20)
        return false;
    cx = sx / n;
    cy = sy / n;
    return true;
}

} // namespace viewtest
