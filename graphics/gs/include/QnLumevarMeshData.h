#pragma once
// The module's mesh data: owned points, normals and index triples, with the
// triangle geometry and the marked-edge outline built from them on demand.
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

    // Deletes every point, normal and triple and empties the three arrays.
    void clear();
    // The pairs of edge end points of the last outline (not owned).
    const WqArray<QnGePoint*>& outlinePoints() const { return m_outlinePoints; }

private:
    WqArray<QnGePoint*> m_points;
    WqArray<QnGePoint*> m_normals;
    WqArray<tagGeIndex3*> m_triangles;
    osg::ref_ptr<osg::Geometry> m_meshGeometry;
    unsigned m_id = 0xFFFFFFFFu;
    WqArray<QnGePoint*> m_outlinePoints;
    osg::ref_ptr<osg::Geometry> m_outlineGeometry;
};
