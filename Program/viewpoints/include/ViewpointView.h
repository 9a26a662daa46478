#pragma once
// What capturing and applying a viewpoint ask of a graphics view: its
// camera, its projection volume (left, right, bottom and top on the near
// plane, near and far), a redraw, and the box of the model it shows.
#include <QnGePoint.h>
#include <QnGeVector.h>

namespace lumevar {
class ViewControl;
}

class ViewpointView {
public:
    virtual ~ViewpointView() = default;
    // False: there is no view, and nothing else is asked.
    virtual bool hasView() = 0;
    virtual QnGePoint position() = 0;
    virtual QnGePoint target() = 0;
    virtual QnGeVector upVector() = 0;
    virtual int projectionFlag() = 0;
    virtual void frustum(double& left, double& right, double& bottom, double& top, double& zNear,
                         double& zFar) = 0;
    virtual void setFrustum(double left, double right, double bottom, double top, double zNear,
                            double zFar) = 0;
    virtual void setView(const QnGePoint& eye, const QnGePoint& target, const QnGeVector& up) = 0;
    // The view shows what was set ("redrawall").
    virtual void redrawAll() = 0;
    // The box of every entity of the working database; false when it has
    // none.
    virtual bool modelExtents(QnGePoint& minPoint, QnGePoint& maxPoint) = 0;
};

// The graphics view of the framework's current document, reached through
// the graphics module's view control (null: no view).
class GraphicsViewpointView : public ViewpointView {
public:
    explicit GraphicsViewpointView(lumevar::ViewControl* control) : m_control(control) {}
    bool hasView() override;
    QnGePoint position() override;
    QnGePoint target() override;
    QnGeVector upVector() override;
    int projectionFlag() override;
    void frustum(double& left, double& right, double& bottom, double& top, double& zNear,
                 double& zFar) override;
    void setFrustum(double left, double right, double bottom, double top, double zNear,
                    double zFar) override;
    void setView(const QnGePoint& eye, const QnGePoint& target, const QnGeVector& up) override;
    void redrawAll() override;
    bool modelExtents(QnGePoint& minPoint, QnGePoint& maxPoint) override;

private:
    lumevar::ViewControl* m_control;
};
