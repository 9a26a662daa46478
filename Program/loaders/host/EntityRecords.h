#pragma once
// The neutral records a reader turns a file into: what an entity of each
// kind is made from, without the class that makes it. The entity factory
// (EntityFactory.h) turns each into an entity of the shape library; a
// reader never names a shape class.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CGeData.h"
#include "DbObjectId.h"
#include "QnGePoint.h"
#include "QnGePoint2d.h"
#include "vyplat/CString.h"

class VyDbEntity;

// Triangle mesh data, the record of a triangle-mesh entity: vertices and
// triangles as vertex numbers, and optionally one unit normal per vertex
// (without them the entity's normals are computed from the triangles).
struct LoadMeshData {
    std::vector<CGeDataPoint3D> points;
    std::vector<std::array<int32_t, 3>> triangles;
    std::vector<std::array<double, 3>> normals;
    void clear()
    {
        points.clear();
        triangles.clear();
        normals.clear();
    }
};

// A slope model, the record of a slope entity: its surface, one record per soil strip (the strip
// header's two values and the number of the strip's triangles, which follow those of the strips
// before it), two integers of the file, and named index attributes with one value per strip; the
// colours of its ramp.
struct LoadSlopeData {
    LoadMeshData surface;
    std::vector<std::array<double, 3>> strips;
    int64_t countA = 0, countB = 0;
    std::vector<std::wstring> names;
    std::vector<int32_t> codes;
    std::vector<std::vector<double>> values;
    std::vector<unsigned long> colours;
};

// Files that an entity draws by their path.
enum class ModelFileKind { Dxf, Fbx };

// What a mesh brings besides its shape (and normals): one texture
// coordinate per point (or none), and the image the coordinates refer to
// ("" for none).
struct LoadMeshSurface {
    std::vector<QnGePoint2d> coords;
    CString imagePath;
    double imageScale = 40.0;
};

// A triangle mesh with texture coordinates and an image.
struct SurfaceMeshRecord {
    const LoadMeshData& mesh;
    const LoadMeshSurface& surface;
};

// An inflow point: centred at the point with the radius and label.
struct InflowPointRecord {
    QnGePoint centre;
    double radius = 0.5;
    CString label;
};

// A monitoring point: centred at the point with the radius, label,
// inclinometer flag and depth.
struct MonitoringPointRecord {
    QnGePoint centre;
    double radius = 0.0;
    CString label;
    bool inclinometer = false;
    double depth = 0.0;
};

// A chamber swept along its axis from its section polygon. The factory
// refuses (null) an empty axis or more points than the shape keeps.
struct ChamberShapeRecord {
    std::vector<QnGePoint> section, axis;
};

// An entity that draws the model file at the path. The reader sees that
// the path fits the entity's filed path (255 UTF-16 units); an empty path
// makes none.
struct ModelFileRecord {
    ModelFileKind kind = ModelFileKind::Dxf;
    std::wstring path;
};

// One entity made of the parts (triangle-mesh entities, each with its own
// colour, transparency and placement), which it takes over and clears from
// the list; parts of another class stay in it. Null when the class cannot
// be made (the parts stay the caller's).
struct MultiMeshRecord {
    std::vector<VyDbEntity*>& parts;
};
