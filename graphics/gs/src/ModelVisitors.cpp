/*
 * Two separate scene graph walks. One draws normals as lines: a group it enters gets a marker
 * child, which becomes the target for the lines of the geometries met next. The other takes
 * materials that are not the module's own off the state sets it reaches, and gathers the images of
 * 2D textures by file name and by texture. Both change the graph they visit.
 */
#include "ModelVisitors.h"

#include <osg/Material>

#include "NodeAppearance.h"

NodeSmoothVisitor::NodeSmoothVisitor() : osg::NodeVisitor(TRAVERSE_ACTIVE_CHILDREN) {}

void NodeSmoothVisitor::apply(osg::Group& group)
{
    // The name tells both a group already handled and the marker inside it, so a second walk stops
    // here and the traversal below does not enter the lines just made.
    if (group.getName() == kMarkerName)
        return;
    group.setName(kMarkerName);
    osg::ref_ptr<osg::Group> marker = new osg::Group;
    marker->setName(kMarkerName);
    m_target = marker.get();
    group.addChild(marker.get());
    traverse(group);
}

void NodeSmoothVisitor::apply(osg::Geode& geode)
{
    // The lines go to geodes of their own: the list of drawables visited
    // stays as it was.
    const unsigned count = geode.getNumDrawables();
    for (unsigned i = 0; i < count; ++i)
        addNormalLines(geode.getDrawable(i) ? geode.getDrawable(i)->asGeometry() : nullptr);
    traverse(geode);
}

void NodeSmoothVisitor::apply(osg::Node& node) { traverse(node); }

// Each vertex gets its own two-point line, as long as its normal: vertex (1, 2, 3) with normal (0,
// 0, 2) gives a line to (1, 2, 5).
void NodeSmoothVisitor::addNormalLines(osg::Geometry* geometry)
{
    if (!m_target || !geometry)
        return;
    auto* vertices = dynamic_cast<osg::Vec3Array*>(geometry->getVertexArray());
    auto* normals = dynamic_cast<osg::Vec3Array*>(geometry->getNormalArray());
    // Normals are paired with vertices by index, so one overall normal for many vertices gives no
    // lines.
    if (!vertices || !normals || vertices->size() != normals->size())
        return;
    osg::ref_ptr<osg::Geode> lines = new osg::Geode;
    for (size_t i = 0; i < vertices->size(); ++i) {
        const osg::Vec3d from((*vertices)[i]);
        const osg::Vec3d to = from + osg::Vec3d((*normals)[i]);
        osg::ref_ptr<osg::Vec3Array> ends = new osg::Vec3Array;
        ends->push_back(osg::Vec3(from));
        ends->push_back(osg::Vec3(to));
        osg::ref_ptr<osg::Geometry> line = new osg::Geometry;
        line->setName(kLineName);
        line->setVertexArray(ends.get());
        line->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 2));
        lines->addDrawable(line.get());
    }
    m_target->addChild(lines.get());
}

TextureVisitor::TextureVisitor() : osg::NodeVisitor(TRAVERSE_ACTIVE_CHILDREN) {}

TextureVisitor::~TextureVisitor() = default;

void TextureVisitor::apply(osg::Geode& geode)
{
    if (geode.getStateSet())
        collectStateSet(geode.getStateSet());
    for (unsigned i = 0; i < geode.getNumDrawables(); ++i)
        if (osg::Drawable* drawable = geode.getDrawable(i))
            collectStateSet(drawable->getStateSet());
    traverse(geode);
}

void TextureVisitor::apply(osg::Node& node)
{
    if (node.getStateSet())
        collectStateSet(node.getStateSet());
    traverse(node);
}

void TextureVisitor::collectStateSet(osg::StateSet* state)
{
    if (!state)
        return;
    // A material left here could hide a colour set on a node higher up.
    if (auto* material =
            dynamic_cast<osg::Material*>(state->getAttribute(osg::StateAttribute::MATERIAL)))
        if (material->getName() != kLumevarMaterialName)
            state->removeAttribute(material);
    const osg::StateSet::TextureAttributeList& units = state->getTextureAttributeList();
    // True for a unit of any texture kind, even when no image is gathered below.
    if (!units.empty())
        m_hasTexture = true;
    for (unsigned unit = 0; unit < units.size(); ++unit) {
        auto* texture = dynamic_cast<osg::Texture2D*>(
            state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
        osg::Image* image = texture ? texture->getImage() : nullptr;
        if (!image)
            continue;
        m_byName.emplace(image->getFileName(), image);
        m_byTexture.emplace(texture, image);
    }
}
