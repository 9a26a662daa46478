#pragma once
// Class factory of a graphics module: makes and deletes the graphics-system
// objects of one document. The graphics module implements it and hands it
// out through its export CreateClassFactory.
#include "OrvandelixExport.h"

class QnGsDevice;
class QnGsModel;
class QnGsUtils;
class QnGsView;

class ORVANDELIX_API QnGsClassFactory {
public:
    virtual ~QnGsClassFactory();

    virtual QnGsModel* createModel() = 0;
    virtual QnGsView* createView() = 0;
    virtual QnGsUtils* createUtils() = 0;
    // A device on the window (a CView's GetSafeHwnd()), bound to the view of
    // the current document's first view; the framework makes the document
    // current before it asks.
    virtual QnGsDevice* createDevice(void* window) = 0;
    // A device without a window.
    virtual QnGsDevice* createDevice() = 0;
    virtual void deleteModel(QnGsModel* model) = 0;
    virtual void deleteView(QnGsView* view) = 0;
    virtual void deleteDevice(QnGsDevice* device) = 0;
    virtual void deleteUtils(QnGsUtils* utils) = 0;

protected:
    QnGsClassFactory() = default;
};

// The exports of a graphics module, looked up by these names.
extern "C" {
typedef QnGsClassFactory* (*QnGsCreateClassFactoryFn)();
typedef void (*QnGsDeleteClassFactoryFn)(QnGsClassFactory* factory);
// The module's view class descriptor; the graphics module answers null.
typedef void* (*QnGsGetRunClassViewFn)();
}
