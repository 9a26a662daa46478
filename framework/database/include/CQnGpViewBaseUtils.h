#pragma once
// View utilities of one window view, as the framework's view base class
// (CQNGPViewKernelBase) calls them. The graphics module implements them;
// when they are released they unbind themselves from their view with
// CQNGPViewKernelBase::SetGpViewBaseUtils(nullptr).
#include "OrvandelixExport.h"
#include "vyplat/Host.h"

class CQNGPViewKernelBase;
class CQnGpOsgModelObjectBase;

class ORVANDELIX_API CQnGpViewBaseUtils {
public:
    virtual ~CQnGpViewBaseUtils();

    // Remembers the window view object.
    virtual void setViewKernel(CQNGPViewKernelBase* view) = 0;
    // The scene-graph viewer, untyped.
    virtual void* getOsgViewer() = 0;
    // Builds the view kernel, graphics context, manipulators and handlers
    // for the view's work mode.
    virtual void initViewer(void* windowData, void* extra) = 0;
    // Starts or stops the render thread by the continuous-rendering state
    // (not while the current document's lock mode is 4) and draws one frame
    // for move, size, close, key and mouse messages; 1 when it drew.
    virtual int onWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
    virtual void* getDataSubset() = 0;
    virtual void setDataSubset(void* value) = 0;
    // The object that holds the scene roots.
    virtual CQnGpOsgModelObjectBase* getOsgModel() = 0;
    // Zooms the main manipulator to the whole scene.
    virtual void zoomAll() = 0;
    // Draws one frame of the view kernel.
    virtual void invalidate(int erase) = 0;

protected:
    CQnGpViewBaseUtils() = default;
};
