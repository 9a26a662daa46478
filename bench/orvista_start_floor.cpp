// The start-up benchmark's floor: the least a Qt 6 program whose view is an
// OpenSceneGraph viewer inside a Qt widget does from a cold start to its first
// frame, with none of the viewer's own work. A QApplication, one QMainWindow
// whose only widget is a window container holding a native QOpenGLWindow (the
// viewer's own host: one context, frames straight to the window), and in it
// an embedded osgViewer
// drawing the STL file named on the command line, read by osgDB as osgviewer
// reads it (without triangle strips, without the optimiser), drawn on the GUI
// thread; the program ends once the frame with the model is on the screen,
// writing "floor: <n> triangles" (what it read) to its error output. With
// "multisampled" after the size, the view is the viewer's own host widget
// asking for the 8 samples a pixel that the viewer's view asks for, drawn
// into its multisampled frame buffer and resolved on each paint, and the
// line ends ", <k> samples a pixel" (those the driver granted).
//
//   orvista_start_floor <file.stl> <width> <height> [multisampled]
#include <QApplication>
#include <QMainWindow>
#include <QSurfaceFormat>
#include <lumevarqt/HostGLWidget.h>

#include "floor_viewer_window.h"

#include <osg/Geometry>
#include <osg/NodeVisitor>
#include <osgDB/ReadFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Triangles of the scene's triangle-list primitive sets.
class TriangleCount : public osg::NodeVisitor {
public:
    TriangleCount() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Geometry& geometry) override
    {
        for (unsigned i = 0; i < geometry.getNumPrimitiveSets(); ++i) {
            const osg::PrimitiveSet* set = geometry.getPrimitiveSet(i);
            if (set->getMode() == GL_TRIANGLES)
                triangles += set->getNumIndices() / 3;
        }
    }
    unsigned long long triangles = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || (argc > 4 && std::strcmp(argv[4], "multisampled") != 0)) {
        std::fprintf(stderr, "usage: %s <file.stl> <width> <height> [multisampled]\n", argv[0]);
        return 2;
    }
    const bool multisampled = argc > 4;
    // The view's own context: compatibility profile for the fixed-function
    // pipeline, depth and stencil, no multisampling (as osgviewer's window).
    QSurfaceFormat::setDefaultFormat(lumevarqt::viewSurfaceFormat(0));
    QApplication app(argc, argv);
    osg::ref_ptr<osg::Node> scene =
        osgDB::readRefNodeFile(argv[1], new osgDB::Options("noTriStripPolygons"));
    if (!scene) {
        std::fprintf(stderr, "floor: %s could not be read\n", argv[1]);
        return 1;
    }
    QMainWindow window;
    auto said = [scene](int samples) {
        TriangleCount count;
        scene->accept(count);
        if (samples < 0)
            std::fprintf(stderr, "floor: %llu triangles\n", count.triangles);
        else
            std::fprintf(stderr, "floor: %llu triangles, %d samples a pixel\n", count.triangles,
                         samples);
        std::fflush(stderr);
        std::_Exit(0);
    };
    if (multisampled) {
        MultisampledFloorView* view = nullptr;
        view = new MultisampledFloorView([said, &view] { said(view->samples()); });
        view->setScene(scene);
        window.setCentralWidget(view);
    } else {
        auto* view = new FloorViewerWindow([said] { said(-1); });
        view->setScene(scene);
        window.setCentralWidget(QWidget::createWindowContainer(view));
    }
    window.resize(std::atoi(argv[2]), std::atoi(argv[3]));
    window.show();
    app.exec();
    return 1; // the window went without a frame
}
