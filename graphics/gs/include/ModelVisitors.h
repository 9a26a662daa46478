#pragma once
// Two visitors run over loaded models and entity nodes:
// - NodeSmoothVisitor makes vertex normals visible: for every vertex a short
//   line from the vertex along its normal, grouped under marker groups named
//   "IsCheck" inside the model's own groups (so the lines follow every
//   transform the model is placed under). A second run adds nothing.
// - TextureVisitor collects the 2D texture images of a subtree (by file name
//   and by texture), notes whether any state set carries a texture, and
//   removes every material the program did not make itself (one not named
//   "materialQnLumevar").
#include <map>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Image>
#include <osg/NodeVisitor>
#include <osg/Texture2D>

#include "LumevarExport.h"

class LUMEVAR_API NodeSmoothVisitor : public osg::NodeVisitor {
public:
    static constexpr const char* kMarkerName = "IsCheck";
    static constexpr const char* kLineName = "myTestSmooth";

    NodeSmoothVisitor();

    void apply(osg::Group& group) override;
    void apply(osg::Geode& geode) override;
    void apply(osg::Node& node) override;
    // One two-point line geometry per vertex, from the vertex along its
    // normal, in a new geode of the current marker group; nothing without
    // a marker group, or unless the vertices and normals are single-
    // precision triples of equal count.
    virtual void addNormalLines(osg::Geometry* geometry);

private:
    osg::Group* m_target = nullptr;
};

class LUMEVAR_API TextureVisitor : public osg::NodeVisitor {
public:
    TextureVisitor();
    ~TextureVisitor() override;

    void apply(osg::Geode& geode) override;
    void apply(osg::Node& node) override;
    virtual void collectStateSet(osg::StateSet* state);

    // First image seen per file name; the image of every texture.
    const std::map<std::string, osg::Image*>& imagesByName() const { return m_byName; }
    const std::map<osg::Texture2D*, osg::Image*>& imagesByTexture() const { return m_byTexture; }
    bool hasTexture() const { return m_hasTexture; }

private:
    std::map<std::string, osg::Image*> m_byName;
    std::map<osg::Texture2D*, osg::Image*> m_byTexture;
    bool m_hasTexture = false;
};
