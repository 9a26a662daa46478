/*
 * Builds three marker icons that face the camera and are measured in pixels: a green sphere and
 * two line drawings. Each constructor makes its drawable, has buildIcon() hang it below an auto
 * transform, and then sets render state on the nodes. The line drawings append their vertices to
 * one shared array, and every draw range names a fixed start and count in it, so adding or
 * reordering points means adjusting the ranges that follow.
 */
#include <cmath>

#include <osg/BlendFunc>
#include <osg/Depth>
#include <osg/Material>
#include <osg/ShapeDrawable>

#include "HUDAxis.h"

namespace osgCore {

namespace {

// An icon: the group, an auto transform that faces the camera and keeps one
// unit one pixel, and the geode with the drawable.
void buildIcon(osg::Group* group, osg::ref_ptr<osg::AutoTransform>& transform,
               osg::ref_ptr<osg::Geode>& geode, osg::Drawable* drawable)
{
    // The new nodes are returned through the reference parameters, so the icon keeps them as
    // members and can set state on them afterwards.
    transform = new osg::AutoTransform;
    transform->setAutoRotateMode(osg::AutoTransform::ROTATE_TO_CAMERA);
    transform->setAutoScaleToScreen(true);
    geode = new osg::Geode;
    geode->addDrawable(drawable);
    transform->addChild(geode.get());
    group->addChild(transform.get());
}

// See-through by the given percent: the material's alpha drops and the node
// draws blended in the transparent bin.
void makeTransparent(osg::Node* node, int percent)
{
    osg::StateSet* ss = node->getOrCreateStateSet();
    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setColorMode(osg::Material::AMBIENT_AND_DIFFUSE);
    // Turns the percentage into opacity: 85 gives an alpha of 0.15.
    material->setAlpha(osg::Material::FRONT_AND_BACK, 1.0f - percent / 100.0f);
    ss->setAttributeAndModes(material.get(), osg::StateAttribute::ON);
    ss->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
}

// Drawn over everything: no depth test, late render bin.
void putOnTop(osg::Node* node)
{
    osg::StateSet* ss = node->getOrCreateStateSet();
    // OVERRIDE keeps state sets further down from bringing a depth test back.
    ss->setAttributeAndModes(new osg::Depth(osg::Depth::ALWAYS),
                             osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    // Bins are drawn in ascending order, so 1000 comes after OSG's default opaque bin 0 and
    // transparent bin 10.
    ss->setRenderBinDetails(1000, "RenderBin");
}

// Returns an object nobody references yet, so the caller has to store it in a ref_ptr. One colour
// is bound to the whole geometry, which lets vertices be added without adding colours.
osg::Geometry* lineGeometry(const osg::Vec4& colour)
{
    osg::Geometry* geometry = new osg::Geometry;
    geometry->setVertexArray(new osg::Vec3Array);
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(colour);
    geometry->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
    return geometry;
}

osg::Vec3 polar(double radius, double degrees, float z)
{
    // The angle runs from the x axis towards y: radius 9 at 90 degrees gives about (0, 9, z).
    const double a = osg::DegreesToRadians(degrees);
    return osg::Vec3(static_cast<float>(radius * std::cos(a)),
                     static_cast<float>(radius * std::sin(a)), z);
}

} // namespace

IconRotatePoint::IconRotatePoint()
{
    osg::ref_ptr<osg::ShapeDrawable> sphere =
        new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), 12.0f));
    sphere->setColor(osg::Vec4(0, 1, 0, 1));
    buildIcon(this, autoTransform, geode, sphere.get());
    // onAuxiliaryNode() recognises the icon by this name and keeps it out of pick results, so the
    // two spellings must stay equal.
    for (osg::Object* o :
         {static_cast<osg::Object*>(this), static_cast<osg::Object*>(autoTransform.get()),
          static_cast<osg::Object*>(geode.get()), static_cast<osg::Object*>(sphere.get())})
        o->setName("IconRotatePoint");
    geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    makeTransparent(autoTransform.get(), 85);
    putOnTop(this);
}

IconRotatePoint::~IconRotatePoint() = default;

IconSpotLight::IconSpotLight()
{
    geometry = lineGeometry(osg::Vec4(1, 0, 0, 1));
    auto* v = static_cast<osg::Vec3Array*>(geometry->getVertexArray());
    for (const osg::Vec3& p :
         {osg::Vec3(0, 0, 0), osg::Vec3(0, 0, -22.5f), osg::Vec3(0, 0.1f, -22.3f),
          osg::Vec3(0, -0.1f, -22.3f), osg::Vec3(0, 0, -22.5f)})
        v->push_back(p);
    // Vertices 0 to 4 form the axis down to z -22.5 and the small tip at its end.
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, 5));
    for (int t = 0; t < 360; t += 5)
        v->push_back(polar(7.5, t, -15.0f));
    // Steps of 5 degrees give 360 / 5 = 72 points, starting after the five of the axis.
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 5, 72));
    for (int t = 0; t < 360; t += 90) {
        v->push_back(osg::Vec3());
        v->push_back(polar(7.5, t, -15.0f));
    }
    // 5 + 72 = 77 is the first free index; four spokes with two ends each make 8 vertices.
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 77, 8));
    buildIcon(this, autoTransform, geode, geometry.get());
    getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
}

IconSpotLight::~IconSpotLight() = default;

IconPointLight::IconPointLight()
{
    geometry = lineGeometry(osg::Vec4(0.6f, 0.15f, 0, 1));
    auto* v = static_cast<osg::Vec3Array*>(geometry->getVertexArray());
    for (int t = 0; t < 360; t += 5)
        v->push_back(polar(9.0, t, 0.0f));
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 0, 72));
    for (int t = 0; t < 360; t += 90)
        v->push_back(polar(9.0 * 0.8, t, 0.0f));
    // Four points at radius 7.2 follow the 72 of the ring and close into a square with its corners
    // on the axes.
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 72, 4));
    for (int t = 0; t < 360; t += 45) {
        v->push_back(osg::Vec3());
        v->push_back(polar(15.0, t, 0.0f));
    }
    // The rays start at 72 + 4 = 76. One every 45 degrees makes eight, or 16 vertices, each from
    // the centre to radius 15 and so past the ring.
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 76, 16));
    buildIcon(this, autoTransform, geode, geometry.get());
    geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
}

IconPointLight::~IconPointLight() = default;

} // namespace osgCore
