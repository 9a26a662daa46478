#pragma once
// Graphics view: one camera on the scene of a model, with the render thread
// that draws it. Declared by the framework; the graphics module implements
// it.
#include <string>

#include "OrvandelixExport.h"
#include "QnGePoint.h"
#include "QnGeVector.h"

class QnGsModel;

class ORVANDELIX_API QnGsView {
public:
    virtual ~QnGsView();

    // Disables rendering and tells the render thread to stop; waiting
    // window messages of the calling thread may be dispatched meanwhile.
    // Does not wait for the render thread to end.
    virtual void pauseRendering() = 0;
    // When rendering is enabled: starts a render thread or lets the running
    // one go on.
    virtual void resumeRendering() = 0;
    virtual void setRenderingEnabled(int enabled) = 0;
    virtual void deleteRenderThread() = 0;
    // One frame; nothing while the current document's lock mode is 4.
    virtual void update() = 0;
    // Gives the model the view's scene root, so that its nodes appear.
    virtual void setModel(QnGsModel* model) = 0;
    // Places the camera at eye looking at target with the up vector and
    // updates the view; the framework passes 0 for the two further values.
    virtual void setView(const QnGePoint& eye, const QnGePoint& target, const QnGeVector& up,
                         double fieldWidth, double fieldHeight) = 0;
    virtual QnGePoint position() const = 0;
    virtual QnGePoint target() const = 0;
    virtual QnGeVector upVector() const = 0;
    // The view kernel's pivot point (the origin without a kernel).
    virtual QnGePoint pivotPoint() const = 0;
    virtual void setPivotPoint(const QnGePoint& point) = 0;
    // Draws one frame and writes the view's picture at its own size to the
    // file (the extension chooses the format), replacing a file of that name
    // only when the new one is complete. False when nothing was written.
    virtual bool saveScreenImage(const std::wstring& file) = 0;
    // Collision of the camera with the scene; a view that checks none leaves
    // itself as it is.
    virtual void checkCollision() = 0;

protected:
    QnGsView() = default;
};
