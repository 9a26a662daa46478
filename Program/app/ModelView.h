#pragma once
// The program's 3D view: a QOpenGLWidget that hosts a scene-graph viewer in
// an embedded graphics window and draws the model's triangle meshes. Frames
// render on the GUI thread; the camera follows the navigation mode words.
#include "orvista/ModelStore.h"

#include <QElapsedTimer>
#include <QOpenGLWidget>

#include <osg/ref_ptr>

namespace osg {
class Group;
class MatrixTransform;
class PolygonMode;
} // namespace osg
namespace osgViewer {
class Viewer;
class GraphicsWindowEmbedded;
} // namespace osgViewer

class ModelView : public QOpenGLWidget {
    Q_OBJECT
public:
    enum class Mode { EngageRotate, DynamicRotate, Pan, Zoom, FrameScale, Pick };

    explicit ModelView(QWidget* parent = nullptr);
    ~ModelView() override;

    // The store the view draws; it rebuilds its scene when the store's
    // revision changes (never while frozen).
    void setStore(const orvista::ModelStore* store);
    void setFrozen(bool frozen);
    void modelChanged(); // "redrawall"

    void setBackgroundColor(int r, int g, int b);
    // "top", "bottom", "left", "right", "front", "back", "leftfront",
    // "rightfront", "rightback", "leftback"; false for another name.
    bool standardView(const QString& name);
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    void zoomAll(double factor = 1.0);
    void zoomExtents(const orvista::Box3& box);
    void setWireframe(bool wire);
    void setEntityVisible(uint64_t id, bool visible);

    int framesDrawn() const { return m_frames; }
    bool hasGeometry() const;
    QString glRenderer() const { return m_renderer; }

signals:
    // After every frame; hasGeometry tells whether a model was in it.
    void frameRendered(bool hasGeometry);
    void cursorWorld(bool hit, double x, double y, double z);
    void pointPicked(double x, double y, double z);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    void rebuildScene();
    void placeCamera(double dx, double dy, double dz, double ux, double uy, double uz,
                     const orvista::Box3& box);
    int mapButton(Qt::MouseButton b) const;
    bool pick(const QPointF& p, double& x, double& y, double& z);
    orvista::Box3 sceneBox() const;

    osg::ref_ptr<osgViewer::Viewer> m_viewer;
    osg::ref_ptr<osgViewer::GraphicsWindowEmbedded> m_window;
    osg::ref_ptr<osg::Group> m_root;
    osg::ref_ptr<osg::MatrixTransform> m_model;
    osg::ref_ptr<osg::PolygonMode> m_polygonMode;
    const orvista::ModelStore* m_store = nullptr;
    uint64_t m_builtRevision = ~uint64_t(0);
    bool m_frozen = false;
    bool m_pendingHome = false;
    Mode m_mode = Mode::EngageRotate;
    QString m_pendingView = QStringLiteral("leftfront");
    int m_frames = 0;
    QString m_renderer;
    QElapsedTimer m_hoverClock;
    QPointF m_pressPos;
};
