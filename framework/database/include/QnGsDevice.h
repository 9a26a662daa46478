#pragma once
// Graphics device: the drawing surface of one window (or none) with the
// views attached to it. Declared by the framework; the graphics module
// implements it.
#include "OrvandelixExport.h"

class QnGsView;

class ORVANDELIX_API QnGsDevice {
public:
    virtual ~QnGsDevice();

    // Nothing without a current document; otherwise stops the render thread
    // of every view and draws one frame inside the document mutex
    // (acedGetCurrentMutex). Draws nothing while the current document's lock
    // mode is 4. Called from the UI thread and from the document's worker.
    virtual void update() = 0;
    // Attaches a view (once) or detaches it.
    virtual bool add(QnGsView* view) = 0;
    virtual bool erase(QnGsView* view) = 0;
    // The device's first view, null when it has none (the index is not used).
    virtual QnGsView* view(unsigned index) const = 0;
    // pauseRendering / resumeRendering of every view.
    virtual void pauseRendering() = 0;
    virtual void resumeRendering() = 0;
    // Renews the first view's binding to its view kernel and redraws every
    // block-table record and layer record of the working database.
    virtual void regenAll() = 0;

protected:
    QnGsDevice() = default;
};
