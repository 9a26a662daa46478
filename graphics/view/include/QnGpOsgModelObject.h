#pragma once
// The fixed top of a view's scene graph: the root "mRoot" that is the
// viewer's scene data, the switch "secondroot" under which the graphics model
// hangs, the outline effect, the transform and light groups and the pivot
// marker; and the light set-ups of the view.
#include <map>
#include <string>

#include <osg/Camera>
#include <osg/ClipNode>
#include <osg/Group>
#include <osg/Image>
#include <osg/MatrixTransform>
#include <osg/Switch>
#include <osgFX/Scribe>

#include "LumevarExport.h"

class QnGpOsgViewKernelGs;
class QnGpColorHudObject;
class VyRxObject;

// What callers that hold only the abstract interface reach of the scene
// roots.
class LUMEVAR_API CQnGpOsgModelObjectBase {
public:
    virtual ~CQnGpOsgModelObjectBase();
    virtual osg::Group* root() = 0;
    virtual osg::Camera* camera() = 0;
    virtual osg::Switch* sceneRoot() = 0;
    virtual osg::Group* lightGroup() = 0;
    virtual osg::Image* sharedImage() = 0;
    virtual osgFX::Scribe* scribeGroup() = 0;
    virtual int reserved7() = 0;
    // The scene's clip node (its planes cut the scene switch) and the
    // transform above it that places them; null when the scene has none.
    virtual osg::ClipNode* reserved8() = 0;
    virtual osg::MatrixTransform* transformRoot() = 0;
    virtual osg::MatrixTransform* reserved10() = 0;
    virtual osg::Node* nodeB() = 0;
    virtual void addEventHandler(void* drawingObject) = 0;
    virtual VyRxObject* createByClassName(const char* name) = 0;
};

class LUMEVAR_API QnGpOsgModelObject : public CQnGpOsgModelObjectBase {
public:
    explicit QnGpOsgModelObject(QnGpOsgViewKernelGs* kernel);
    ~QnGpOsgModelObject() override;
    QnGpOsgModelObject(const QnGpOsgModelObject&) = delete;
    QnGpOsgModelObject& operator=(const QnGpOsgModelObject&) = delete;

    osg::Group* root() override { return root_.get(); }
    osg::Camera* camera() override;
    osg::Switch* sceneRoot() override { return sceneSwitch_.get(); }
    osg::Group* lightGroup() override { return lightGroup_.get(); }
    osg::Image* sharedImage() override { return sharedImage_.get(); }
    osgFX::Scribe* scribeGroup() override { return scribe_.get(); }
    int reserved7() override { return 0; }
    osg::ClipNode* reserved8() override { return clipNode_.get(); }
    osg::MatrixTransform* transformRoot() override { return transformRoot_.get(); }
    osg::MatrixTransform* reserved10() override { return clipTransform_.get(); }
    osg::Node* nodeB() override { return nodeB_.get(); }
    void addEventHandler(void* drawingObject) override;
    VyRxObject* createByClassName(const char* name) override;

    osg::MatrixTransform* axesBalls() { return axesBalls_.get(); }
    // The colour legend over the scene (enabled from the start; it shows
    // what the client's colour ramp holds).
    QnGpColorHudObject* colorLegend() { return colorLegend_.get(); }

    // Light set-ups: 1 two directional lights, 3 two positioned lights along
    // the x axis, 0 nothing; any other mode removes the lights. `value` is
    // kept by the graphics view, not used here.
    void setLightingMode(int value, int mode);

private:
    void clearLightsAndNormalize();

    QnGpOsgViewKernelGs* kernel_;
    osg::ref_ptr<osg::Group> root_;
    osg::ref_ptr<osg::Switch> sceneSwitch_;
    osg::ref_ptr<osg::Image> sharedImage_;
    osg::ref_ptr<osg::Node> nodeB_;
    osg::ref_ptr<osgFX::Scribe> scribe_;
    osg::ref_ptr<osg::MatrixTransform> axesBalls_;
    osg::ref_ptr<QnGpColorHudObject> colorLegend_;
    osg::ref_ptr<osg::MatrixTransform> transformRoot_;
    osg::ref_ptr<osg::Group> lightGroup_;
    osg::ref_ptr<osg::MatrixTransform> clipTransform_;
    osg::ref_ptr<osg::ClipNode> clipNode_;
    std::map<std::string, VyRxObject*> createdObjects_;
};
