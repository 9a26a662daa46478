#pragma once
// Axes overlay camera and the small scene icons of the 3D view: the
// coordinate tripod that turns with the scene, the orbit pivot marker and the
// markers of spot and point lights. Icons keep their size in pixels and face
// the camera.
#include <osg/AutoTransform>
#include <osg/Camera>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/observer_ptr>

#include "LumevarExport.h"

class LUMEVAR_API HUDAxis : public osg::Camera {
public:
    HUDAxis();
    HUDAxis(const HUDAxis& other, const osg::CopyOp& copyop = osg::CopyOp::SHALLOW_COPY);

    osg::Object* cloneType() const override { return new HUDAxis(); }
    osg::Object* clone(const osg::CopyOp& copyop) const override
    {
        return new HUDAxis(*this, copyop);
    }
    bool isSameKindAs(const osg::Object* obj) const override
    {
        return dynamic_cast<const HUDAxis*>(obj) != nullptr;
    }
    const char* libraryName() const override { return "osg"; }
    const char* className() const override { return "HUDAxis"; }
    void accept(osg::NodeVisitor& nv) override;
    void traverse(osg::NodeVisitor& nv) override;

    void setMainCamera(osg::Camera* camera) { mainCamera = camera; }
    osg::Camera* getMainCamera() const { return mainCamera.get(); }

protected:
    ~HUDAxis() override;
    void followMainCamera(osg::NodeVisitor& nv);

    osg::observer_ptr<osg::Camera> mainCamera;
};

// The tripod: a wire cylinder per axis (X red, Y green, Z blue) of the given
// length with its letter at the tip, drawn in front of everything of its
// camera.
LUMEVAR_API osg::Geode* createAxesGeode(float length);

namespace osgCore {

// Marker of the orbit pivot: a green sphere of 12 pixels, see-through, drawn
// on top.
class LUMEVAR_API IconRotatePoint : public osg::Group {
public:
    IconRotatePoint();

protected:
    ~IconRotatePoint() override;
    osg::ref_ptr<osg::AutoTransform> autoTransform;
    osg::ref_ptr<osg::Geode> geode;
};

// Marker of a spot light: a red cone with its beam axis.
class LUMEVAR_API IconSpotLight : public osg::Group {
public:
    IconSpotLight();
    osg::Geometry* getGeometry() const { return geometry.get(); }

protected:
    ~IconSpotLight() override;
    osg::ref_ptr<osg::AutoTransform> autoTransform;
    osg::ref_ptr<osg::Geometry> geometry;
    osg::ref_ptr<osg::Geode> geode;
};

// Marker of a point light: a circle with a square inside and eight rays.
class LUMEVAR_API IconPointLight : public osg::Group {
public:
    IconPointLight();
    osg::Geometry* getGeometry() const { return geometry.get(); }

protected:
    ~IconPointLight() override;
    osg::ref_ptr<osg::AutoTransform> autoTransform;
    osg::ref_ptr<osg::Geode> geode;
    osg::ref_ptr<osg::Geometry> geometry;
};

} // namespace osgCore
