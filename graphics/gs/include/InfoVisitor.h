#pragma once
// Read-back of an entity's drawn geometry into its graph info: every
// triangle geometry below the entity's group gives its vertices, triangle
// indices (local to the geometry), normals, texture coordinates, texture
// images written under a path prefix, its placement matrix and, on demand,
// its outline. Lines and points are not read back.
#include <map>
#include <string>

#include <osg/Image>
#include <osg/Matrixd>
#include <osg/NodeVisitor>

#include "LumevarExport.h"

class QnEntityGraphInfo;

class LUMEVAR_API InfoVisitor : public osg::NodeVisitor {
public:
    // The longest image path prefix, in wide characters.
    static constexpr size_t kMaxPrefixChars = 127;

    InfoVisitor();

    void setGraphInfo(QnEntityGraphInfo* info) { m_info = info; }
    QnEntityGraphInfo* graphInfo() const { return m_info; }
    // Geometry number 0 and the graph info's running totals 0.
    void reset();
    int geometryNumber() const { return m_number; }

    void setCollectNormals(bool on) { m_normals = on; }
    void setCollectVertices(bool on) { m_vertices = on; }
    void setCollectTextureCoords(bool on) { m_textureCoords = on; }
    // Outlines are read only together with the vertices.
    void setCollectOutline(bool on) { m_outline = on; }
    // Transforms named "QnTransEntity" stay out of the placement matrices.
    void setSkipEntityTransform(bool on) { m_skipEntityTransform = on; }
    // Texture images go to prefix + image file name; an empty prefix writes
    // none. A longer prefix is refused (false, prefix emptied).
    bool setImagePathPrefix(const std::wstring& prefix);
    const std::wstring& imagePathPrefix() const { return m_prefix; }

    void apply(osg::Geode& geode) override;

    // The matrix from the geode's coordinates to the scene's root (first
    // parental path): matrix transforms and position-attitude transforms.
    osg::Matrixd placementOf(const osg::Node& node) const;

private:
    void writeTextureImages(const osg::Geometry& geometry, int number);

    QnEntityGraphInfo* m_info = nullptr;
    int m_number = 0;
    std::wstring m_prefix;
    // The image files written since the last reset, by path: a second
    // picture of the same name (from another folder) takes a name of its own.
    std::map<std::wstring, const osg::Image*> m_written;
    bool m_normals = true;
    bool m_vertices = true;
    bool m_textureCoords = true;
    bool m_outline = false;
    bool m_skipEntityTransform = true;
};

// The geometries with at least one primitive set below the node.
LUMEVAR_API int countGeometries(osg::Node* node);
