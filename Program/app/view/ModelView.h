#pragma once
// The program's 3D view: the window into which the graphics module draws
// the document's model. The framework's "_new" puts its graphics device and
// view on this window; the commands here go to that graphics view.
#include "orvista/Box3.h"

#include <DbObjectId.h>

#include <LumevarViewStatus.h>
#include <lumevarqt/HostGLWidget.h>

#include <QElapsedTimer>
#include <QPointF>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

namespace lumevar {
struct Point3;
}

class ModelView : public lumevarqt::HostGLWidget {
    Q_OBJECT
public:
    enum class Mode {
        EngageRotate,
        DynamicRotate,
        Pan,
        Zoom,
        FrameScale,
        FrameSelect,
        Pick,
        Walk,
        Measure,      // distance between two clicked model points
        DragEntities, // the selection follows the dragger of the dragger type
    };

    explicit ModelView(QWidget* parent = nullptr);
    ~ModelView() override;

    // Whether the framework's document has put its graphics view on this
    // window: false before "_new" and after the document has gone.
    bool hasGraphicsView() const;

    void setBackgroundColor(int r, int g, int b);
    // "top", "bottom", "left", "right", "front", "back", "leftfront",
    // "rightfront", "rightback", "leftback"; false for another name.
    bool standardView(const QString& name);
    // The left button's job: constrained orbit (about the up axis), free
    // orbit, pan, zoom, zoom to a dragged window, selection of the entities
    // wholly inside a dragged window (added to the selection; a click still
    // picks), or picking. The rubber bands are the graphics view's.
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    // The dragger that the next entity drag builds: 12 translate-axis, 9
    // trackball, 4 scale-axis (the graphics module's dragger types).
    void setDraggerType(int type) { m_status.dragger = type; }
    // Ends an entity drag: the dragger and its preview go, the entities stay
    // where the drag left them; the camera mode of before comes back.
    void stopEntityDrag();
    // The interaction codes the graphics view reads on every event.
    const lumevar::LocalViewStatus& viewStatus() const { return m_status; }
    // The model's surface point under a window point (logical pixels); false
    // where the model is not.
    bool pickWorld(const QPointF& point, double& x, double& y, double& z);
    // The database entities drawn under a window point (logical pixels),
    // nearest first, each once: the scene groups along each hit lead back
    // to the entity through the node the graphics module hung on them.
    // Empty where no entity is drawn.
    std::vector<DbObjectId> pickEntities(const QPointF& point);
    // Eye, centre and up of the camera now; false without a view.
    bool cameraPose(lumevar::Point3& eye, lumevar::Point3& centre, lumevar::Point3& up) const;

    // Camera paths: recording into a file while the camera moves; playing
    // a path file on the view's route player (the route navigation mode and
    // the playback commands of the status table), pausing (the camera stays
    // where the path was), going on from there, and stopping (the normal
    // navigation takes over). Playing and paused both count as playing.
    void setPathRecordingFile(const QString& file);
    bool startPathRecording();
    void stopPathRecording();
    bool isRecordingPath() const;
    bool loadPath(const QString& file);
    bool restartPath();
    bool pausePath();
    bool continuePath();
    void stopPath();
    bool isPlayingPath() const;
    // The clock (seconds) recording and playing go by; empty for the
    // frames' own time.
    void setPathTimeSource(std::function<double()> source);

    // Frames the whole model.
    void zoomAll(double factor = 1.0);
    // Runs `work` (camera placements, or a whole start-up load) with the
    // frames that the graphics module runs on the spot drawing nothing (the
    // window's paints still draw), and asks for one paint afterwards: the
    // camera moves as before, the model is drawn once.
    void placeCameraUndrawn(const std::function<void()>& work);
    void zoomExtents(const orvista::Box3& box);
    void setWireframe(bool wire);
    bool wireframe() const { return m_wireframe; }

    // Frames painted into the window since it was made.
    int framesDrawn() const { return m_frames; }
    // While on, the window's paints draw nothing. For the paint that Qt
    // makes while the window is first shown, before the event loop runs:
    // it is never put on the screen before the next paint when a start-up
    // file is about to be opened, and that paint draws the model.
    void setPaintsSkipped(bool on) { m_paintsSkipped = on; }
    bool paintsSkipped() const { return m_paintsSkipped; }
    // Whether the document's database holds something to draw.
    bool hasGeometry() const;
    // Whether the view's scene holds the model's drawn geometry: after a
    // paint, that the frame showed the model.
    bool modelInScene() const;
    QString glRenderer() const { return m_renderer; }

signals:
    // After every frame painted into the window; hasGeometry tells whether
    // a model was in it.
    void frameRendered(bool hasGeometry);
    // The cursor rests where no model is drawn (the world point under it
    // goes to the editor's reactors).
    void cursorOffModel();
    // A click without a drag on the model (also told to the editor's
    // reactors).
    void pointPicked(double x, double y, double z);

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // The device-pixel coordinates (y downwards) of the centre of the pixel
    // under a window point (logical pixels): what is drawn in that pixel is
    // what a ray there meets.
    QPointF pixelCentre(const QPointF& point) const;

    // Sets the status table's playback command and draws a frame, in which
    // the route handler carries it out.
    void runPathCommand(int command);

    lumevar::LocalViewStatus m_status;
    QPointF m_pressPos;
    QElapsedTimer m_hoverClock;
    QTimer* m_pathClock = nullptr; // frames while a path plays
    bool m_pathLoaded = false;     // the route player holds a path to play
    bool m_pathHandedOver = false; // ... and has played it before
    bool m_pathPaused = false;
    Mode m_mode = Mode::EngageRotate;
    Mode m_modeBeforeDrag = Mode::EngageRotate;
    bool m_wireframe = false;
    int m_frames = 0;
    bool m_paintsSkipped = false;
    QString m_renderer;
};
