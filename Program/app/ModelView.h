#pragma once
// The program's 3D view: the window into which the graphics module draws
// the document's model. The framework's "_new" puts its graphics device and
// view on this window; the commands here go to that graphics view.
#include "orvista/ModelStore.h"

#include <DbObjectId.h>

#include <LumevarViewServices.h>
#include <lumevarqt/HostGLWidget.h>

#include <QElapsedTimer>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>

#include <vector>

class QnGsOsgView;
class QRubberBand;

class ModelView : public lumevarqt::HostGLWidget {
    Q_OBJECT
public:
    enum class Mode { EngageRotate, DynamicRotate, Pan, Zoom, FrameScale, Pick };

    explicit ModelView(QWidget* parent = nullptr);
    ~ModelView() override;

    // The graphics view the framework's document put on this window; null
    // before "_new" and after the document has gone.
    QnGsOsgView* graphicsView() const;

    void setBackgroundColor(int r, int g, int b);
    // "top", "bottom", "left", "right", "front", "back", "leftfront",
    // "rightfront", "rightback", "leftback"; false for another name.
    bool standardView(const QString& name);
    // The left button's job: constrained orbit (about the up axis), free
    // orbit, pan, zoom, zoom to a dragged window, or picking.
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    // The interaction codes the graphics view reads on every event.
    const lumevar::LocalViewStatus& viewStatus() const { return m_status; }
    // Zooms so that a window rectangle (logical pixels) fills the view: the
    // point under its centre, on the plane of the orbit centre, becomes the
    // new centre. False for a rectangle of under 3 pixels or without a view.
    bool zoomToWindow(const QRect& rect);
    // The model's surface point under a window point (logical pixels); false
    // where the model is not.
    bool pickWorld(const QPointF& point, double& x, double& y, double& z);
    // The database entities drawn under a window point (logical pixels),
    // nearest first, each once: the scene groups along each hit lead back
    // to the entity through the node the graphics module hung on them.
    // Empty where no entity is drawn.
    std::vector<DbObjectId> pickEntities(const QPointF& point);
    // Frames the whole model.
    void zoomAll(double factor = 1.0);
    void zoomExtents(const orvista::Box3& box);
    void setWireframe(bool wire);
    bool wireframe() const { return m_wireframe; }

    // Frames painted into the window since it was made.
    int framesDrawn() const { return m_frames; }
    // Whether the document's database holds something to draw.
    bool hasGeometry() const;
    QString glRenderer() const { return m_renderer; }

signals:
    // After every frame painted into the window; hasGeometry tells whether
    // a model was in it.
    void frameRendered(bool hasGeometry);
    void cursorWorld(bool hit, double x, double y, double z);
    void pointPicked(double x, double y, double z);
    // A click without a drag over an entity (null id over the background);
    // toggle asks to add it to the selection or take it out.
    void entityPicked(const DbObjectId& id, bool toggle);

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    lumevar::LocalViewStatus m_status;
    QPointer<QRubberBand> m_band;
    QPoint m_bandOrigin;
    QPointF m_pressPos;
    QElapsedTimer m_hoverClock;
    Mode m_mode = Mode::EngageRotate;
    bool m_wireframe = false;
    int m_frames = 0;
    QString m_renderer;
};
