#pragma once
// The module's exports and its class factory: the framework loads the
// module by file name, takes the factory from CreateClassFactory and makes
// every graphics object of a document through it.
#include "LumevarExport.h"
#include "QnGsClassFactory.h"

class QnGiMeshData;
class QnGsDevice;
class QnGsView;

// Makes and deletes the model, view, device and utilities of a document.
// Views and devices come from the viewer part of the module, which
// registers its makers with lumevarSetViewMakers; without it they are null.
class LUMEVAR_API QnGsOsgClassFactory : public QnGsClassFactory {
public:
    QnGsOsgClassFactory() = default;
    ~QnGsOsgClassFactory() override = default;

    QnGsModel* createModel() override;
    QnGsView* createView() override;
    QnGsUtils* createUtils() override;
    QnGsDevice* createDevice(void* window) override;
    QnGsDevice* createDevice() override;
    void deleteModel(QnGsModel* model) override;
    void deleteView(QnGsView* view) override;
    void deleteDevice(QnGsDevice* device) override;
    void deleteUtils(QnGsUtils* utils) override;
    // Null: the factory makes no reserved objects.
    virtual void* createReserved() { return nullptr; }
    // Empty mesh data with id -1.
    virtual QnGiMeshData* createMeshData();
    virtual void deleteMeshData(QnGiMeshData* meshData);
};

struct LumevarViewMakers {
    QnGsView* (*createView)() = nullptr;
    // window null: a device without a window.
    QnGsDevice* (*createDevice)(void* window) = nullptr;
};
LUMEVAR_API void lumevarSetViewMakers(const LumevarViewMakers& makers);

extern "C" {
LUMEVAR_API QnGsClassFactory* CreateClassFactory();
LUMEVAR_API void DeleteClassFactory(QnGsClassFactory* factory);
// The module has no view class of its own: null.
LUMEVAR_API void* GetRunClassView();
// Module messages of the dynamic linker: 1 load (registers the service
// "Lumevar"), 2 unload (removes it); always 0.
LUMEVAR_API int vyrxEntryPoint(int message, void* module);
}
