// Value-coloured faces: every face takes its colour from the client's colour
// ramp, by one value per face or, for colours that blend across a face, one
// value per corner.
#include "QnLumevarGeometry.h"

#include <osg/Geometry>
#include <osg/Material>

#include "NodeAppearance.h"
#include "QnGePoint.h"
#include "RampColour.h"
#include "VydbRibbonColor.h"

using lumevar::rampColour;

int QnLumevarGeometry::valueColoredStrips(const QnGePoint* points, int32_t pointCount,
                                          const double* values, int32_t valueCount,
                                          const int32_t* /*stripSizes*/, int32_t /*stripCount*/)
{
    if (!m_geode)
        return 0;
    const int32_t faces = points && pointCount > 0 ? pointCount / 3 : 0;
    if (faces == 0)
        return 1;
    const bool perCorner = values && valueCount == pointCount;
    // A face past the end of the values is drawn white rather than read
    // beyond them.
    const int32_t known = values ? std::max<int32_t>(valueCount, 0) : 0;
    const VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();

    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    const size_t corners = static_cast<size_t>(faces) * 3;
    vertices->reserve(corners);
    normals->reserve(corners);
    colours->reserve(corners);
    for (int32_t f = 0; f < faces; ++f) {
        const osg::Vec3 a = toLocal(points[3 * f]);
        const osg::Vec3 b = toLocal(points[3 * f + 1]);
        const osg::Vec3 c = toLocal(points[3 * f + 2]);
        osg::Vec3 n = (b - a) ^ (c - a);
        if (n.normalize() == 0.0f)
            n.set(0.0f, 0.0f, 1.0f);
        const osg::Vec4 faceColour =
            perCorner ? osg::Vec4() : rampColour(ramp, f < known ? values[f] : std::nan(""));
        for (int k = 0; k < 3; ++k) {
            vertices->push_back(k == 0 ? a : (k == 1 ? b : c));
            normals->push_back(n);
            colours->push_back(perCorner ? rampColour(ramp, values[3 * f + k]) : faceColour);
        }
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setName("ValueColoredStrips");
    geometry->setVertexArray(vertices);
    geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    geometry->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(corners)));
    // The corners' colours replace the entity's colour, still shaded by the
    // lights; the material carries the module's name so that colouring the
    // entity leaves it in place.
    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setName(kLumevarMaterialName);
    material->setColorMode(osg::Material::AMBIENT_AND_DIFFUSE);
    material->setSpecular(osg::Material::FRONT_AND_BACK, osg::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    geometry->getOrCreateStateSet()->setAttributeAndModes(material.get(), osg::StateAttribute::ON);
    return addDrawable(geometry.get());
}
