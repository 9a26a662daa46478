/*
 * Builds box bodies, moves them, and reads entities back as plain values that a test can compare.
 * A body goes into the database first and then into the host's GUID index. The readers take an id,
 * open the object for reading, copy out what they need and close it again, so no entity stays open
 * between calls. An object that cannot be opened yields an empty result or false rather than a
 * test failure.
 */
#pragma once
// What the cut tests share: a working database with the shape library, the
// program's host (GUIDs and their index), and closed box bodies.
#include <array>
#include <cmath>
#include <vector>

#include "GeoCuts.h"
#include "ShapeLoadHost.h"
#include "QnGeMatrix.h"
#include "VyDbDatabase.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "VyMulSpTriMesh.h"
#include "VySpTriMesh.h"
#include "shape_test_support.h"

class CutTest : public ShapeTest {
protected:
    // A closed box with outward faces, added to the working database.
    DbObjectId addBox(const QnGePoint& lo, const QnGePoint& hi, unsigned long colour = 0x0000FFul,
                      const CString& name = CString(L"粉质黏土"))
    {
        GeoMeshData m;
        // The bits of i choose the corner: bit 0 takes x from hi, bit 1 y, bit 2 z. Corner 5
        // (binary 101) is therefore (hi.x, lo.y, hi.z).
        for (int i = 0; i < 8; ++i)
            m.points.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
        // The winding makes the normals point outward only while lo is below hi on each axis: 0,
        // 2, 3 on the bottom gives a normal along -z.
        m.triangles = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                       {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
        VyDbEntity* e = MakeTriMeshEntity(m);
        e->SetEntColor(colour);
        CString guid = host.newGuid();
        e->SetBaseProperties(guid, CString(L"1-2"), name, name, CString());
        DbObjectId id;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
        EXPECT_EQ(db->addWqDbEntity(id, e), Ncad::eOk);
        e->close();
        host.registerGuid(id, guid);
        return id;
    }
    // Moves the entity as the view does.
    static void moveEntity(const DbObjectId& id, double x, double y, double z)
    {
        QnDbEntity* e = nullptr;
        // A failure here leaves only this helper; the calling test runs on.
        ASSERT_EQ(vydbOpenQnDbEntity(e, id, WqDb::kForWrite), Ncad::eOk);
        QnGeMatrix move;
        move.setToTranslation(QnGeVector(x, y, z));
        e->transformBy(move);
        e->close();
    }
    // The entity's points where its placement draws them.
    static std::vector<QnGePoint> worldPoints(const DbObjectId& id)
    {
        std::vector<QnGePoint> out;
        QnDbEntity* e = nullptr;
        if (vydbOpenQnDbEntity(e, id, WqDb::kForRead) != Ncad::eOk)
            return out;
        if (VySpTriMesh* m = VySpTriMesh::cast(e)) {
            const QnGeMatrix placed = m->GetVyDbHeftEntityMartix() * m->GetVyDbShapeEntityMartix();
            for (int i = 0; i < m->GetPoint3dCount(); ++i) {
                // Transforms a copy, so the stored point keeps its place. Order is kept too, which
                // lets the indices from faceIndices be used with these points.
                QnGePoint p = *m->PointByIndex(i);
                p.transformBy(placed);
                out.push_back(p);
            }
        }
        e->close();
        return out;
    }
    // The entity's triangles by their vertex indices.
    static std::vector<std::array<int, 3>> faceIndices(const DbObjectId& id)
    {
        std::vector<std::array<int, 3>> faces;
        QnDbEntity* e = nullptr;
        if (vydbOpenQnDbEntity(e, id, WqDb::kForRead) == Ncad::eOk) {
            const auto& f = VySpTriMesh::cast(e)->FaceIndexArray();
            for (int i = 0; i < f.length(); ++i)
                faces.push_back({int(f[i]->a), int(f[i]->b), int(f[i]->c)});
            e->close();
        }
        return faces;
    }
    static CString layerNameOf(const DbObjectId& id)
    {
        CString name;
        QnDbEntity* e = nullptr;
        if (vydbOpenQnDbEntity(e, id, WqDb::kForRead) != Ncad::eOk)
            return name;
        const DbObjectId layer = e->layerId();
        // The layer id is taken before the entity is closed, as e is not used after that.
        e->close();
        QnDbObject* o = nullptr;
        if (vydbOpenQnDbObject(o, layer, WqDb::kForRead) == Ncad::eOk) {
            if (auto* r = VyDbLayerTableRecord::cast(o))
                name = CString(r->name());
            o->close();
        }
        return name;
    }
    bool layerExists(const CString& name)
    {
        VyDbLayerTable* table = nullptr;
        if (db->getLayerTable(table, WqDb::kForRead) != Ncad::eOk)
            return false;
        DbObjectId id;
        const bool found = table->getAt(name.GetString(), id) == Ncad::eOk;
        table->close();
        return found;
    }
    // The model entities that are not erased.
    static std::vector<DbObjectId> liveEntities()
    {
        std::vector<DbObjectId> out;
        DbObjectIdArray all;
        vyedDbGet(all);
        for (int i = 0; i < all.length(); ++i) {
            QnDbEntity* e = nullptr;
            // Entities that refuse to open are passed over, which is how erased ones drop out.
            if (vydbOpenQnDbEntity(e, all[i], WqDb::kForRead) != Ncad::eOk)
                continue;
            out.push_back(all[i]);
            e->close();
        }
        return out;
    }
    static QnDbExtents box(const QnGePoint& lo, const QnGePoint& hi)
    {
        QnDbExtents b;
        b.set(lo, hi);
        return b;
    }

    // gtest constructs the fixture anew for each test, so each test gets its own host object.
    ShapeLoadHost host;
};
