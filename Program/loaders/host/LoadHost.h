#pragma once
// What a reader of a model file needs of the program it runs in: the
// database its entities go to, messages and progress for the user, GUIDs
// and the index that finds entities by them, the program's settings, and
// the entity classes of the shape library. Readers are written against this
// class alone, so they build and are tested without a display; the program
// implements it once, tests and tools implement it headless.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CGeData.h"
#include "DbObjectId.h"
#include "QnGePoint.h"
#include "QnGePoint2d.h"
#include "vyplat/CString.h"

class QnDbExtents;
class VyDbDatabase;
class VyDbEntity;

namespace orvista {
struct MonitorPointRecord;
}

// Triangle mesh data: vertices and triangles as vertex numbers, and
// optionally one unit normal per vertex (without them the entity's normals
// are computed from the triangles).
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

// A slope model: its surface, one record per soil strip (the strip header's
// two values and the number of the strip's triangles, which follow those of
// the strips before it), two integers of the file, and named index
// attributes with one value per strip; the colours of its ramp.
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

class LoadHost {
public:
    virtual ~LoadHost() = default;

    // ---- where the entities go ---------------------------------------------------
    virtual VyDbDatabase* database() = 0;

    // ---- the user ----------------------------------------------------------------
    // Progress protocol: step 0 begins a run of `count` steps, steps 1..n
    // carry a text, step -1 ends the display.
    virtual void progress(int step, int count, const CString& text) = 0;
    // Whether the user asked to stop the load under way (a reader of many
    // steps asks between them).
    virtual bool cancelRequested() { return false; }
    // Whether runBeside runs its work on a thread of its own.
    virtual bool offersThreadBeside() const { return false; }
    // Runs `work` and returns when it ended. A host that offers a thread
    // beside runs it there, while the calling thread keeps the program's
    // window turning and calls `turn` now and then; `work` may then call
    // progress, cancelRequested and newGuid (only these) from its thread.
    // By default `work` runs on the calling thread and `turn` never.
    virtual void runBeside(const std::function<void()>& work, const std::function<void()>& /*turn*/)
    {
        work();
    }
    // A long run of steps on the calling thread lets the program's window
    // turn between them (now and then, not at every call).
    virtual void breathe() {}
    // A message box (caption "错误", "提示" or "警告").
    virtual void message(const CString& text, const CString& caption) = 0;
    // A line for the log: what a reader left out and why.
    virtual void log(const CString& line) = 0;

    // ---- GUIDs -------------------------------------------------------------------
    // A new GUID text, 36 upper-case hexadecimal characters with dashes.
    virtual CString newGuid() = 0;
    // Registers an entity's GUID; a GUID already taken is replaced in the
    // text.
    virtual void registerGuid(const DbObjectId& id, CString& guid) = 0;
    // Forgets the GUID of an entity that was erased (nothing when the GUID
    // names another entity).
    virtual void unregisterGuid(const DbObjectId& /*id*/, const CString& /*guid*/) {}

    // ---- the program's settings and data -----------------------------------------
    // A key of the program's configuration file (Config/Config.ini).
    virtual int configInt(const CString& section, const CString& key, int defaultValue) = 0;
    // A named text of the database (group "QnTavrel").
    virtual CString namedText(const CString& group, const CString& key) = 0;
    virtual void setNamedText(const CString& text, const CString& group, const CString& key) = 0;
    // The name of the project a model file names.
    virtual void setProjectName(const CString& name) = 0;
    // Hands a route line (points after the model transform) to the roam
    // import of the association pane.
    virtual void importRouteLine(const CString& code, const std::vector<QnGePoint>& points) = 0;
    // Path of the project's construction database ("" when none is set).
    virtual CString constructionDbPath() = 0;
    // Steps one statement on a model file may run before the file is taken
    // as damaged.
    virtual int64_t sqlStepBudget() = 0;
    // Called for every new entity after a load (normals are refined).
    virtual void refineEntity(const DbObjectId& id) = 0;
    // The box of an entity as placement measures it; false when it has none
    // (a hidden entity, one without geometry).
    virtual bool entityBox(const DbObjectId& id, QnDbExtents& box) = 0;

    // ---- monitoring data -----------------------------------------------------------
    // The path of the current monitoring database ("" when the program keeps
    // none).
    virtual std::wstring monitorDbPath() { return std::wstring(); }
    // A text key of the program's configuration file.
    virtual CString configText(const CString& /*section*/, const CString& /*key*/,
                               const CString& defaultValue)
    {
        return defaultValue;
    }
    // The folder of the point templates: "<type name>.stl" gives the points
    // of that type its mesh ("" when there is none).
    virtual std::wstring monitorTemplateFolder() { return std::wstring(); }
    // Lets the user confirm the import of points read from a workbook into the
    // monitoring database; the item-tree XML of the database after the
    // import, "" when the user cancelled (or the host cannot ask).
    virtual std::wstring importMonitorPoints(std::vector<orvista::MonitorPointRecord>& /*points*/)
    {
        return std::wstring();
    }

    // ---- entity classes ----------------------------------------------------------
    // Null when the class cannot be made (no shape library): the reader
    // reports the class as missing.
    // A triangle-mesh entity built from the mesh.
    virtual VyDbEntity* createTriMesh(const LoadMeshData& mesh) = 0;
    // A reader is about to make triangle meshes of about this many points
    // and triangles in all: the host may make room for them at one go.
    virtual void expectTriMeshes(std::size_t /*points*/, std::size_t /*triangles*/) {}
    // An inflow-point entity centred at the point with the radius and label.
    virtual VyDbEntity* createInflowPoint(const QnGePoint& centre, double radius,
                                          const CString& label) = 0;
    // A monitoring point entity centred at the point with the radius, label,
    // inclinometer flag and depth; null by default.
    virtual VyDbEntity* createMonitoringPoint(const QnGePoint& /*centre*/, double /*radius*/,
                                              const CString& /*label*/, bool /*inclinometer*/,
                                              double /*depth*/)
    {
        return nullptr;
    }
    // A slope entity of the model; its current index is the first
    // attribute. Null by default.
    virtual VyDbEntity* createSlope(const LoadSlopeData& /*slope*/) { return nullptr; }
    // An entity that draws the model file at the path; null by default. The
    // reader sees that the path fits the entity's filed path (255 UTF-16
    // units).
    virtual VyDbEntity* createModelFile(ModelFileKind /*kind*/, const std::wstring& /*path*/)
    {
        return nullptr;
    }
    // A triangle-mesh entity with texture coordinates and an image; by
    // default the plain mesh of createTriMesh.
    virtual VyDbEntity* createSurfaceMesh(const LoadMeshData& mesh,
                                          const LoadMeshSurface& /*surface*/)
    {
        return createTriMesh(mesh);
    }
    // One entity made of the parts (triangle-mesh entities of createTriMesh
    // or createSurfaceMesh, each with its own colour, transparency and
    // placement), which it takes over and clears from the list; null when
    // the class cannot be made (the parts stay the caller's).
    virtual VyDbEntity* createMultiMesh(std::vector<VyDbEntity*>& /*parts*/) { return nullptr; }

    // ---- published packages --------------------------------------------------------
    // The current coordinate system's name ("" or "未知" when unknown).
    virtual CString coordName() { return CString(); }
    virtual void setCoordName(const CString& /*name*/) {}
    // A yes/no question with the warning icon; true for yes. Without a user
    // the answer is no.
    virtual bool confirm(const CString& /*text*/, const CString& /*caption*/) { return false; }
    // A folder that outlives the load, where the images of textured meshes
    // are kept ("" when the host keeps none: such meshes get no image).
    virtual std::wstring imageFolder() { return std::wstring(); }
    // The program's own work folder, which goes with the running instance:
    // a package is unpacked below it while it is read ("" when the host has
    // none: the user's temporary folder is taken).
    virtual std::wstring workFolder() { return std::wstring(); }

    // A chamber entity from its section polygon and axis.
    virtual VyDbEntity* createChamber(const std::vector<QnGePoint>& section,
                                      const std::vector<QnGePoint>& axis) = 0;
};
