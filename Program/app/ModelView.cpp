#include "ModelView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWheelEvent>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LightModel>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/PolygonMode>
#include <osgGA/OrbitManipulator>
#include <osgUtil/LineSegmentIntersector>
#include <osgViewer/Viewer>

#include <cmath>

using orvista::Box3;

namespace {

// The orbit manipulator with the scene's Z axis as its up direction.
class Manipulator : public osgGA::OrbitManipulator {
public:
    Manipulator()
    {
        setAllowThrow(false);
        setVerticalAxisFixed(true);
        setWheelZoomFactor(-0.1);
    }
};

osg::Vec4 colourOf(uint32_t c)
{
    return osg::Vec4((c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f,
                     1.0f);
}

} // namespace

ModelView::ModelView(QWidget* parent) : QOpenGLWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(200, 150);
    m_viewer = new osgViewer::Viewer;
    m_window = m_viewer->setUpViewerAsEmbeddedInWindow(0, 0, 800, 600);
    m_viewer->setThreadingModel(osgViewer::Viewer::SingleThreaded);
    m_viewer->setKeyEventSetsDone(0);
    m_viewer->setQuitEventSetsDone(false);
    m_viewer->setLightingMode(osg::View::HEADLIGHT);
    m_viewer->getCamera()->setClearColor(osg::Vec4(0x33 / 255.0f, 0x33 / 255.0f, 0x33 / 255.0f, 1));
    m_viewer->getCamera()->setComputeNearFarMode(
        osg::CullSettings::COMPUTE_NEAR_FAR_USING_BOUNDING_VOLUMES);
    m_root = new osg::Group;
    m_model = new osg::MatrixTransform;
    m_root->addChild(m_model);
    osg::StateSet* ss = m_root->getOrCreateStateSet();
    osg::ref_ptr<osg::LightModel> lm = new osg::LightModel;
    lm->setTwoSided(true); // open meshes show their back faces lit
    ss->setAttributeAndModes(lm);
    ss->setMode(GL_NORMALIZE, osg::StateAttribute::ON);
    m_polygonMode = new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::FILL);
    ss->setAttributeAndModes(m_polygonMode);
    m_viewer->setSceneData(m_root);
    m_viewer->setCameraManipulator(new Manipulator, false);
    m_hoverClock.start();
}

ModelView::~ModelView()
{
    // Free the scene's GL objects while the context still exists.
    makeCurrent();
    m_viewer = nullptr;
    m_window = nullptr;
    doneCurrent();
}

void ModelView::setStore(const orvista::ModelStore* store)
{
    m_store = store;
    m_builtRevision = ~uint64_t(0);
    update();
}

void ModelView::setFrozen(bool frozen)
{
    m_frozen = frozen;
    if (!frozen)
        update();
}

void ModelView::modelChanged() { update(); }

void ModelView::setBackgroundColor(int r, int g, int b)
{
    m_viewer->getCamera()->setClearColor(osg::Vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1));
    update();
}

bool ModelView::hasGeometry() const { return m_model->getNumChildren() > 0; }

void ModelView::rebuildScene()
{
    m_model->removeChildren(0, m_model->getNumChildren());
    m_builtRevision = m_store ? m_store->revision() : 0;
    if (!m_store || m_store->count() == 0)
        return;
    // Large coordinates stay exact: the geometry is stored relative to a
    // local origin held in the (double) transform.
    const Box3 box = m_store->extents();
    const auto origin = box.centre();
    m_model->setMatrix(osg::Matrix::translate(origin[0], origin[1], origin[2]));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    for (const auto& e : m_store->entities()) {
        if (!e.visible || e.vertices.empty() || e.triangles.empty())
            continue;
        const size_t n = e.vertices.size() / 3;
        osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array(static_cast<unsigned>(n));
        for (size_t i = 0; i < n; ++i)
            (*v)[i].set(static_cast<float>(e.vertices[3 * i] - origin[0]),
                        static_cast<float>(e.vertices[3 * i + 1] - origin[1]),
                        static_cast<float>(e.vertices[3 * i + 2] - origin[2]));
        osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array(static_cast<unsigned>(n));
        if (e.normals.size() == e.vertices.size()) {
            for (size_t i = 0; i < n; ++i)
                (*normals)[i].set(e.normals[3 * i], e.normals[3 * i + 1], e.normals[3 * i + 2]);
        } else {
            // Facet normals from the winding.
            for (size_t t = 0; t + 2 < e.triangles.size(); t += 3) {
                const osg::Vec3& a = (*v)[e.triangles[t]];
                osg::Vec3 nn = ((*v)[e.triangles[t + 1]] - a) ^ ((*v)[e.triangles[t + 2]] - a);
                nn.normalize();
                for (int k = 0; k < 3; ++k)
                    (*normals)[e.triangles[t + k]] += nn;
            }
            for (auto& nn : *normals)
                nn.normalize();
        }
        osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
        g->setUseDisplayList(false);
        g->setUseVertexBufferObjects(true);
        g->setVertexArray(v);
        g->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
        osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
        colours->push_back(colourOf(e.colour));
        g->setColorArray(colours, osg::Array::BIND_OVERALL);
        // Facets with vertices of their own draw as plain arrays.
        bool sequential = e.triangles.size() == n;
        for (size_t i = 0; sequential && i < n; ++i)
            sequential = e.triangles[i] == i;
        if (sequential)
            g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n)));
        else
            g->addPrimitiveSet(
                new osg::DrawElementsUInt(GL_TRIANGLES, e.triangles.begin(), e.triangles.end()));
        osg::ref_ptr<osg::Material> material = new osg::Material;
        material->setColorMode(osg::Material::AMBIENT_AND_DIFFUSE);
        material->setSpecular(osg::Material::FRONT_AND_BACK, osg::Vec4(0.15f, 0.15f, 0.15f, 1));
        material->setShininess(osg::Material::FRONT_AND_BACK, 24);
        g->getOrCreateStateSet()->setAttributeAndModes(material);
        g->setName(std::to_string(e.id));
        geode->addDrawable(g);
    }
    m_model->addChild(geode);
}

Box3 ModelView::sceneBox() const
{
    Box3 box;
    if (m_store && m_store->count())
        box = m_store->extents();
    else {
        box.min = {{-1, -1, -1}};
        box.max = {{1, 1, 1}};
    }
    return box;
}

void ModelView::placeCamera(double dx, double dy, double dz, double ux, double uy, double uz,
                            const Box3& box)
{
    auto c = box.centre();
    double rx = box.max[0] - box.min[0], ry = box.max[1] - box.min[1], rz = box.max[2] - box.min[2];
    double radius = 0.5 * std::sqrt(rx * rx + ry * ry + rz * rz);
    if (!(radius > 0))
        radius = 1;
    double fovy = 30.0, aspect = 1.0, zn, zf;
    m_viewer->getCamera()->getProjectionMatrixAsPerspective(fovy, aspect, zn, zf);
    double half = std::min(fovy, fovy * std::min(aspect, 1.0)) * 0.5 * M_PI / 180.0;
    double distance = radius / std::sin(std::max(half, 0.05)) * 1.05;
    osg::Vec3d dir(dx, dy, dz);
    dir.normalize();
    osg::Vec3d centre(c[0], c[1], c[2]);
    osg::Vec3d eye = centre + dir * distance;
    auto* manip = static_cast<Manipulator*>(m_viewer->getCameraManipulator());
    manip->setTransformation(eye, centre, osg::Vec3d(ux, uy, uz));
    manip->setDistance(distance);
    update();
}

bool ModelView::standardView(const QString& name)
{
    struct Dir {
        const char* name;
        double d[3];
        double up[3];
    };
    static const Dir dirs[] = {
        {"top", {0, 0, 1}, {0, 1, 0}},         {"bottom", {0, 0, -1}, {0, 1, 0}},
        {"left", {-1, 0, 0}, {0, 0, 1}},       {"right", {1, 0, 0}, {0, 0, 1}},
        {"front", {0, -1, 0}, {0, 0, 1}},      {"back", {0, 1, 0}, {0, 0, 1}},
        {"leftfront", {-1, -1, 1}, {0, 0, 1}}, {"rightfront", {1, -1, 1}, {0, 0, 1}},
        {"rightback", {1, 1, 1}, {0, 0, 1}},   {"leftback", {-1, 1, 1}, {0, 0, 1}},
    };
    for (const Dir& d : dirs) {
        if (name.compare(QLatin1String(d.name), Qt::CaseInsensitive) != 0)
            continue;
        if (m_builtRevision == ~uint64_t(0) ||
            (m_store && m_builtRevision != m_store->revision())) {
            // The scene is rebuilt at the next frame; the view follows then.
            m_pendingView = QString::fromLatin1(d.name);
            update();
            return true;
        }
        placeCamera(d.d[0], d.d[1], d.d[2], d.up[0], d.up[1], d.up[2], sceneBox());
        return true;
    }
    return false;
}

void ModelView::zoomAll(double factor)
{
    zoomExtents(sceneBox());
    if (factor != 1.0 && factor > 0) {
        auto* manip = static_cast<Manipulator*>(m_viewer->getCameraManipulator());
        manip->setDistance(manip->getDistance() / factor);
    }
}

void ModelView::zoomExtents(const Box3& box)
{
    auto* manip = static_cast<Manipulator*>(m_viewer->getCameraManipulator());
    osg::Vec3d eye, centre, up;
    manip->getTransformation(eye, centre, up);
    osg::Vec3d dir = eye - centre;
    if (dir.length2() == 0)
        dir.set(-1, -1, 1);
    placeCamera(dir.x(), dir.y(), dir.z(), up.x(), up.y(), up.z(), box);
}

void ModelView::setMode(Mode mode)
{
    m_mode = mode;
    auto* manip = static_cast<Manipulator*>(m_viewer->getCameraManipulator());
    manip->setVerticalAxisFixed(mode != Mode::DynamicRotate);
    setCursor(mode == Mode::Pan                                ? Qt::OpenHandCursor
              : mode == Mode::Zoom || mode == Mode::FrameScale ? Qt::SizeVerCursor
              : mode == Mode::Pick                             ? Qt::CrossCursor
                                                               : Qt::ArrowCursor);
}

void ModelView::setWireframe(bool wire)
{
    m_polygonMode->setMode(osg::PolygonMode::FRONT_AND_BACK,
                           wire ? osg::PolygonMode::LINE : osg::PolygonMode::FILL);
    update();
}

void ModelView::setEntityVisible(uint64_t, bool)
{
    m_builtRevision = ~uint64_t(0);
    update();
}

void ModelView::initializeGL()
{
    if (QOpenGLContext* ctx = QOpenGLContext::currentContext()) {
        const GLubyte* r = ctx->functions()->glGetString(GL_RENDERER);
        m_renderer = r ? QString::fromLatin1(reinterpret_cast<const char*>(r)) : QString();
    }
}

void ModelView::resizeGL(int w, int h)
{
    const qreal ratio = devicePixelRatioF();
    const int pw = std::max(1, int(w * ratio)), ph = std::max(1, int(h * ratio));
    m_window->resized(0, 0, pw, ph);
    m_window->getEventQueue()->windowResize(0, 0, pw, ph);
    m_viewer->getCamera()->setViewport(0, 0, pw, ph);
    m_viewer->getCamera()->setProjectionMatrixAsPerspective(30.0, double(pw) / double(ph), 1.0,
                                                            10000.0);
}

void ModelView::paintGL()
{
    // While a load replaces the model the last picture stays (the widget
    // keeps its framebuffer); no frame is drawn.
    if (m_frozen && m_frames > 0)
        return;
    if (!m_frozen && m_store && m_builtRevision != m_store->revision()) {
        rebuildScene();
        if (!m_pendingView.isEmpty()) {
            QString v = m_pendingView;
            m_pendingView.clear();
            standardView(v);
        }
    }
    m_window->setDefaultFboId(defaultFramebufferObject());
    m_viewer->frame();
    ++m_frames;
    emit frameRendered(hasGeometry());
}

int ModelView::mapButton(Qt::MouseButton b) const
{
    int button = b == Qt::LeftButton ? 1 : b == Qt::MiddleButton ? 2 : b == Qt::RightButton ? 3 : 0;
    if (button == 1) {
        // The left button does what the navigation mode says.
        switch (m_mode) {
        case Mode::Pan:
            return 2;
        case Mode::Zoom:
        case Mode::FrameScale:
            return 3;
        case Mode::Pick:
            return 0;
        default:
            return 1;
        }
    }
    return button;
}

void ModelView::mousePressEvent(QMouseEvent* e)
{
    m_pressPos = e->position();
    const qreal r = devicePixelRatioF();
    if (int b = mapButton(e->button()))
        m_window->getEventQueue()->mouseButtonPress(e->position().x() * r, e->position().y() * r,
                                                    b);
    update();
}

void ModelView::mouseReleaseEvent(QMouseEvent* e)
{
    const qreal r = devicePixelRatioF();
    if (int b = mapButton(e->button()))
        m_window->getEventQueue()->mouseButtonRelease(e->position().x() * r, e->position().y() * r,
                                                      b);
    if (e->button() == Qt::LeftButton && (e->position() - m_pressPos).manhattanLength() < 4) {
        double x, y, z;
        if (pick(e->position(), x, y, z))
            emit pointPicked(x, y, z);
    }
    update();
}

void ModelView::mouseMoveEvent(QMouseEvent* e)
{
    const qreal r = devicePixelRatioF();
    m_window->getEventQueue()->mouseMotion(e->position().x() * r, e->position().y() * r);
    if (e->buttons() != Qt::NoButton) {
        update();
        return;
    }
    if (m_hoverClock.elapsed() > 100) {
        m_hoverClock.restart();
        double x, y, z;
        bool hit = pick(e->position(), x, y, z);
        emit cursorWorld(hit, x, y, z);
    }
}

void ModelView::mouseDoubleClickEvent(QMouseEvent* e)
{
    const qreal r = devicePixelRatioF();
    if (int b = mapButton(e->button()))
        m_window->getEventQueue()->mouseDoubleButtonPress(e->position().x() * r,
                                                          e->position().y() * r, b);
    update();
}

void ModelView::wheelEvent(QWheelEvent* e)
{
    m_window->getEventQueue()->mouseScroll(e->angleDelta().y() > 0
                                               ? osgGA::GUIEventAdapter::SCROLL_UP
                                               : osgGA::GUIEventAdapter::SCROLL_DOWN);
    update();
}

void ModelView::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    if (!t.isEmpty())
        m_window->getEventQueue()->keyPress(osgGA::GUIEventAdapter::KeySymbol(t.at(0).unicode()));
    QOpenGLWidget::keyPressEvent(e);
}

void ModelView::keyReleaseEvent(QKeyEvent* e)
{
    const QString t = e->text();
    if (!t.isEmpty())
        m_window->getEventQueue()->keyRelease(osgGA::GUIEventAdapter::KeySymbol(t.at(0).unicode()));
    QOpenGLWidget::keyReleaseEvent(e);
}

bool ModelView::pick(const QPointF& p, double& x, double& y, double& z)
{
    x = y = z = 0;
    if (!hasGeometry())
        return false;
    const qreal r = devicePixelRatioF();
    osg::ref_ptr<osgUtil::LineSegmentIntersector> picker = new osgUtil::LineSegmentIntersector(
        osgUtil::Intersector::WINDOW, p.x() * r, (height() - p.y()) * r);
    osgUtil::IntersectionVisitor visitor(picker);
    m_viewer->getCamera()->accept(visitor);
    if (!picker->containsIntersections())
        return false;
    osg::Vec3d w = picker->getFirstIntersection().getWorldIntersectPoint();
    x = w.x();
    y = w.y();
    z = w.z();
    return true;
}
