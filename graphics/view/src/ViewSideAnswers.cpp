// The view part's answers to what drawing asks of the view (ViewSide.h),
// registered while the module is loaded: the clip nodes of a view's scene
// roots, the scene roots' hand-over of a drawing object's events, and the
// context size of the module's graphics device.
#include "ViewSide.h"

#include "CQnGpViewBaseUtils.h"
#include "QnGpOsgModelObject.h"
#include "QnGsOsgDevice.h"

namespace {

class SceneRootsSide final : public lumevar::ViewSide {
public:
    lumevar::ClipState clipState(CQnGpViewBaseUtils* utils) override
    {
        lumevar::ClipState state;
        CQnGpOsgModelObjectBase* scene = utils ? utils->getOsgModel() : nullptr;
        if (!scene)
            return state;
        state.clip = scene->reserved8();
        state.place = scene->reserved10();
        state.clipped = scene->sceneRoot();
        return state;
    }

    void addEventHandler(CQnGpViewBaseUtils* utils, void* drawingObject) override
    {
        if (CQnGpOsgModelObjectBase* scene = utils ? utils->getOsgModel() : nullptr)
            scene->addEventHandler(drawingObject);
    }

    bool contextSize(QnGsDevice* device, int& width, int& height) override
    {
        auto* osgDevice = dynamic_cast<QnGsOsgDevice*>(device);
        return osgDevice && osgDevice->contextSize(width, height);
    }
};

// Registers the answers when the module is loaded and withdraws them when it
// is unloaded.
struct Registration {
    SceneRootsSide side;
    Registration() { lumevar::setViewSide(&side); }
    ~Registration()
    {
        if (lumevar::viewSide() == &side)
            lumevar::setViewSide(nullptr);
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
};

const Registration registration;

} // namespace
