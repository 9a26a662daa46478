/*
 * Builds and owns the scene graph that a view kernel shows: a root group carrying the light model,
 * with the rotation marker, transform root, light group, clip planes and colour legend under it.
 * The constructor assembles the whole graph once; later calls change it in place, chiefly by
 * replacing the light group's children. Objects created by class name are kept in a cache until
 * destruction. The kernel is held as a bare pointer and may be null, in which case camera work is
 * skipped.
 */
#include "QnGpOsgModelObject.h"

#include <cmath>

#include <osg/LightModel>
#include <osg/LightSource>

#include <QnGsManager.h>
#include <QnGsUtils.h>
#include <VyRxClass.h>
#include <VyRxObject.h>
#include <vyplat/Text.h>

#include "CQnGpOsgViewBaseUtils.h"
#include "HUDAxis.h"
#include "QnGpColorHudObject.h"
#include "ImGuiHandler.h"
#include "QnGpOsgViewKernelGs.h"

CQnGpOsgModelObjectBase::~CQnGpOsgModelObjectBase() = default;

QnGpOsgModelObject::QnGpOsgModelObject(QnGpOsgViewKernelGs* kernel) : kernel_(kernel)
{
    root_ = new osg::Group;
    root_->setName("mRoot");
    osg::ref_ptr<osg::LightModel> lightModel = new osg::LightModel;
    lightModel->setLocalViewer(true);
    lightModel->setTwoSided(true);
    // OVERRIDE makes this light model win over those set lower in the graph, unless they are
    // marked PROTECTED.
    root_->getOrCreateStateSet()->setAttributeAndModes(
        lightModel.get(), osg::StateAttribute::OVERRIDE | osg::StateAttribute::ON);

    sceneSwitch_ = new osg::Switch;
    sceneSwitch_->setName("secondroot");
    scribe_ = new osgFX::Scribe;
    scribe_->setName("scribe");
    sceneSwitch_->addChild(scribe_.get());

    axesBalls_ = new osg::MatrixTransform;
    axesBalls_->setName("axesballs");
    // A zero mask hides the marker from node traversals until a caller sets another mask.
    axesBalls_->setNodeMask(0);
    axesBalls_->addChild(new osgCore::IconRotatePoint);
    root_->addChild(axesBalls_.get());

    transformRoot_ = new osg::MatrixTransform;
    root_->addChild(transformRoot_.get());
    lightGroup_ = new osg::Group;
    root_->addChild(lightGroup_.get());
    // The clip node holds no children: its planes, placed by the transform
    // above it, act on the scene switch through the switch's state set. It
    // has no bounds of its own, so culling must pass it by.
    clipTransform_ = new osg::MatrixTransform;
    clipTransform_->setName("QnClipTransform");
    clipNode_ = new osg::ClipNode;
    clipNode_->setName("QnClipNode");
    clipNode_->setCullingActive(false);
    clipTransform_->addChild(clipNode_.get());
    root_->addChild(clipTransform_.get());

    colorLegend_ = new QnGpColorHudObject;
    root_->addChild(colorLegend_.get());
    colorLegend_->enable();
    // With a source set, the legend takes its background from here instead of searching the node
    // path for a camera. The lambda keeps the bare kernel pointer, so the legend must not be
    // culled after the kernel is gone.
    colorLegend_->setBackgroundSource(
        [kernel]() { return kernel ? kernel->backgroundColour() : osg::Vec4(0, 0, 0, 1); });

    // Must follow the creation of the light group, which it empties without a null check.
    clearLightsAndNormalize();
}

QnGpOsgModelObject::~QnGpOsgModelObject()
{
    // The cached framework objects were made for callers and belong to
    // this object: it deletes them with itself.
    for (auto& entry : createdObjects_)
        delete entry.second;
    createdObjects_.clear();
}

osg::Camera* QnGpOsgModelObject::camera() { return kernel_ ? kernel_->getCamera() : nullptr; }

// The pointer must have been converted to void* from a CQnGsImguiDrawBase*: the cast back adjusts
// nothing and checks nothing.
void QnGpOsgModelObject::addEventHandler(void* drawingObject)
{
    // The immediate-mode overlay handler belongs to the view utilities of the
    // graphics module; without them there is nothing to hand the object to.
    QnGsUtils* utils = vygsGetGsUtils();
    auto* viewUtils =
        utils ? dynamic_cast<CQnGpOsgViewBaseUtils*>(utils->GetGpViewBaseUtils()) : nullptr;
    if (viewUtils)
        viewUtils->addEventHandler(static_cast<CQnGsImguiDrawBase*>(drawingObject), kernel_);
}

// Removes the light sources only; modes set earlier on the light group's state set stay.
void QnGpOsgModelObject::clearLightsAndNormalize()
{
    lightGroup_->removeChildren(0, lightGroup_->getNumChildren());
    if (osg::Camera* cam = camera())
        cam->getOrCreateStateSet()->setMode(GL_NORMALIZE, osg::StateAttribute::ON);
}

namespace {

// Angles are in radians. Elevation pi/4 with azimuth 7pi/4 gives about (0.5, -0.5, 0.71); an
// elevation past pi/2 makes its cosine negative and so flips x and y.
osg::Vec3 lightDirection(double elevation, double azimuth)
{
    return osg::Vec3(static_cast<float>(std::cos(azimuth) * std::cos(elevation)),
                     static_cast<float>(std::sin(azimuth) * std::cos(elevation)),
                     static_cast<float>(std::sin(elevation)));
}

osg::LightSource* directionalLight(int number, const osg::Vec3& d, const osg::Vec4& colour)
{
    osg::ref_ptr<osg::Light> light = new osg::Light(number);
    light->setDirection(d);
    // The zero w makes the light directional: d points from the scene towards the light.
    light->setPosition(osg::Vec4(d, 0.0f));
    light->setAmbient(colour);
    light->setDiffuse(colour);
    light->setSpecular(colour);
    osg::LightSource* source = new osg::LightSource;
    source->setLight(light.get());
    return source;
}

// The light sits at its own origin with w = 1, so the transform's translation alone places it. The
// caller must attach the returned node, which nothing references yet.
osg::MatrixTransform* positionedLight(int number, const char* name, const osg::Vec3& at,
                                      const osg::Vec3& direction)
{
    osg::ref_ptr<osg::Light> light = new osg::Light(number);
    light->setName(name);
    light->setAmbient(osg::Vec4(0.5f, 0.5f, 0.5f, 1));
    light->setDiffuse(osg::Vec4(0.6f, 0.6f, 0.6f, 1));
    light->setSpecular(osg::Vec4(0, 0, 0, 1));
    light->setPosition(osg::Vec4(0, 0, 0, 1));
    light->setDirection(direction);
    osg::ref_ptr<osg::LightSource> source = new osg::LightSource;
    source->setName(name);
    source->setLight(light.get());
    osg::MatrixTransform* transform = new osg::MatrixTransform(osg::Matrix::translate(at));
    transform->addChild(source.get());
    return transform;
}

} // namespace

// Mode 0 leaves the lighting as it is, 1 and 3 rebuild it, and other values remove the light
// sources.
void QnGpOsgModelObject::setLightingMode(int /*value*/, int mode)
{
    if (mode == 0)
        return;
    if (mode != 1 && mode != 3) {
        clearLightsAndNormalize();
        return;
    }
    lightGroup_->removeChildren(0, lightGroup_->getNumChildren());
    osg::StateSet* ss = lightGroup_->getOrCreateStateSet();
    ss->removeAttribute(osg::StateAttribute::LIGHTMODEL);
    ss->setMode(GL_LIGHTING, osg::StateAttribute::ON);
    static const bool kMode1[8] = {true, true, false, false, false, false, false, false};
    static const bool kMode3[8] = {false, true, false, false, false, true, false, false};
    const bool* table = mode == 1 ? kMode1 : kMode3;
    // Each of the eight modes is written on or off, so nothing lingers from an earlier call.
    for (int i = 0; i < 8; ++i)
        ss->setMode(GL_LIGHT0 + i, table[i] ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
    ss->setMode(GL_NORMALIZE, osg::StateAttribute::ON);

    if (mode == 1) {
        const double pi = osg::PI;
        lightGroup_->addChild(
            directionalLight(0, lightDirection(pi / 4, 7 * pi / 4), osg::Vec4(1, 1, 1, 1)));
        lightGroup_->addChild(directionalLight(1, lightDirection(3 * pi / 4, -3 * pi / 4),
                                               osg::Vec4(0.6f, 0.6f, 0.6f, 1)));
    } else {
        const osg::Vec3 d(1, 0, 0);
        osg::ref_ptr<osg::LightSource> holder = new osg::LightSource;
        holder->setLight(nullptr);
        // The two lights face each other across the origin: light 0 at x = 200000 points along -x,
        // light 1 at x = -200000 along +x.
        holder->addChild(positionedLight(0, "light0", d * 200000.0f, -d));
        holder->addChild(positionedLight(1, "light1", -d * 200000.0f, d));
        lightGroup_->addChild(holder.get());
    }
}

// Repeated calls with one name return the same object. Callers must not delete it, as the
// destructor does.
VyRxObject* QnGpOsgModelObject::createByClassName(const char* name)
{
    if (!name)
        return nullptr;
    const auto found = createdObjects_.find(name);
    if (found != createdObjects_.end())
        return found->second;
    VyRxObject* object = nullptr;
    if (WqNewObject(object, vyplat::ansiToWide(name).c_str()) != Ncad::eOk || !object)
        return nullptr;
    // Reached only on success, so a name that failed is tried again on the next call.
    createdObjects_[name] = object;
    return object;
}
