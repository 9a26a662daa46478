#pragma once
// The module's mesh data: owned points, normals and index triples, with the
// triangle geometry and the marked-edge outline built from them on demand.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/ref_ptr>

#include "QnGiMeshData.h"

class LUMEVAR_API QnLumevarMeshData : public QnGiMeshData {
public:
    QnLumevarMeshData();
    ~QnLumevarMeshData() override;

    void createOutlineGeometry() override;
    void createMeshGeometry() override;
    void setData(const WqArray<QnGePoint>& points, const WqArray<QnGePoint>& normals,
                 const WqArray<int>& indices) override;
    void setData(const WqArray<QnGePoint*>& points, const WqArray<QnGePoint*>& normals,
                 const WqArray<tagGeIndex3*>& triangles) override;
    WqArray<QnGePoint*>& points() override { return m_points; }
    WqArray<QnGePoint*>& normals() override { return m_normals; }
    WqArray<tagGeIndex3*>& triangles() override { return m_triangles; }
    void* geometry(int type) override;
    unsigned setId(unsigned& id) override;
    unsigned id() override { return m_id; }
    // The triangle geometry goes below the node's group in a geode of the
    // mesh data's own, one for every group it is attached to.
    bool attachTo(QnGsNode* node) override;
    bool detachFrom(QnGsNode* node) override;

    // Builds the triangle geometry with its points relative to the origin
    // (subtracted in double precision), the origin that every entity sharing
    // it draws below.
    void createMeshGeometry(const osg::Vec3d& origin);
    // The origin the triangle geometry was built relative to. The outline
    // is built relative to the same origin, and built again when the
    // triangle geometry moves to another one, so the two stay together.
    const osg::Vec3d& meshOrigin() const { return m_meshOrigin; }
    // Builds the outline with its points relative to the origin.
    void createOutlineGeometry(const osg::Vec3d& origin);
    const osg::Vec3d& outlineOrigin() const { return m_outlineOrigin; }
    // A triangle geometry of its own relative to the origin, not shared;
    // null with fewer than two points.
    osg::ref_ptr<osg::Geometry> meshGeometryAt(const osg::Vec3d& origin) const;

    // Deletes every point, normal and triple and empties the three arrays.
    void clear();
    // The pairs of edge end points of the last outline (not owned).
    const WqArray<QnGePoint*>& outlinePoints() const { return m_outlinePoints; }

private:
    WqArray<QnGePoint*> m_points;
    WqArray<QnGePoint*> m_normals;
    WqArray<tagGeIndex3*> m_triangles;
    osg::ref_ptr<osg::Geometry> m_meshGeometry;
    osg::Vec3d m_meshOrigin;
    unsigned m_id = 0xFFFFFFFFu;
    WqArray<QnGePoint*> m_outlinePoints;
    osg::ref_ptr<osg::Geometry> m_outlineGeometry;
    osg::Vec3d m_outlineOrigin;
    // The geode that carries the triangle geometry below attached groups.
    osg::ref_ptr<osg::Geode> m_attached;
};
