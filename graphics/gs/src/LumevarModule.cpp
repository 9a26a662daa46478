/*
 * Makes and deletes the scene objects for the framework and registers the module's service.
 * Callers enter through the C functions: vyrxEntryPoint takes the module's messages, and
 * CreateClassFactory gives the factory whose methods make the rest. Views and devices come from
 * the makers set through lumevarSetViewMakers, which has to be called before either is asked for.
 */
#include "LumevarModule.h"

#include <new>

#include "QnGsDevice.h"
#include "QnGsOsgModel.h"
#include "QnGsOsgUtils.h"
#include "QnGsView.h"
#include "QnLumevarMeshData.h"
#include "VyFramework.h"
#include "VyRxClass.h"
#include "VyRxModuleService.h"

namespace {
LumevarViewMakers gViewMakers;
} // namespace

void lumevarSetViewMakers(const LumevarViewMakers& makers) { gViewMakers = makers; }

// A failed allocation gives null here instead of an exception.
QnGsModel* QnGsOsgClassFactory::createModel() { return new (std::nothrow) QnGsOsgModel; }

QnGsView* QnGsOsgClassFactory::createView()
{
    // Null until a maker is set, which callers have to expect.
    return gViewMakers.createView ? gViewMakers.createView() : nullptr;
}

QnGsUtils* QnGsOsgClassFactory::createUtils() { return new (std::nothrow) QnGsOsgUtils; }

QnGsDevice* QnGsOsgClassFactory::createDevice(void* window)
{
    return gViewMakers.createDevice ? gViewMakers.createDevice(window) : nullptr;
}

QnGsDevice* QnGsOsgClassFactory::createDevice() { return createDevice(nullptr); }

void QnGsOsgClassFactory::deleteModel(QnGsModel* model) { delete model; }

void QnGsOsgClassFactory::deleteView(QnGsView* view) { delete view; }

void QnGsOsgClassFactory::deleteDevice(QnGsDevice* device) { delete device; }

void QnGsOsgClassFactory::deleteUtils(QnGsUtils* utils) { delete utils; }

QnGiMeshData* QnGsOsgClassFactory::createMeshData() { return new (std::nothrow) QnLumevarMeshData; }

void QnGsOsgClassFactory::deleteMeshData(QnGiMeshData* meshData) { delete meshData; }

extern "C" {

QnGsClassFactory* CreateClassFactory() { return new (std::nothrow) QnGsOsgClassFactory; }

// Releases the factory in the module that allocated it.
void DeleteClassFactory(QnGsClassFactory* factory) { delete factory; }

void* GetRunClassView() { return nullptr; }

int vyrxEntryPoint(int message, void* module)
{
    if (message == 1) {
        vyrxUnlockApplication(module);
        vyrxRegisterAppMDIAware(module);
        // Asking first keeps a repeated message from registering the name twice.
        if (!vyrxServiceIsRegistered(L"Lumevar"))
            vyrxRegisterService(L"Lumevar");
        vyRxBuildClassHierarchy();
    } else if (message == 2) {
        // The service entry registered on load goes with the module.
        VyRxObject* service = nullptr;
        vyrxRemoveModuleService(L"Lumevar", service);
    }
    return 0;
}
}
