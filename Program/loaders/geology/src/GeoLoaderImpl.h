#pragma once
// The state of one geology load shared by its readers.
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>
#include <map>
#include <mutex>
#include <vector>

#include "ConstructionDb.h"
#include "GeoModelLoader.h"

class VyDbEntity;

// The meshes of a run of layer keys read on a second connection of the
// model file, on a thread of its own: it and the reader each take the first
// key nobody took yet, so the two read side by side while the reader hands
// the meshes on in their order.
class GeoMeshPrefetch {
public:
    ~GeoMeshPrefetch();
    // Opens the second connection; false leaves the reader reading alone.
    bool open(const CString& path, int64_t stepBudget);
    bool isOpen() const { return m_open; }
    // Starts reading the keys (those without a mesh name are passed over).
    void start(const std::vector<GeoLayerKey>& keys);
    // The mesh of key i of the run (`key`), read on the thread or else here
    // through `db`; whether the read mesh was damaged goes to `damaged`.
    bool take(size_t i, const GeoLayerKey& key, GeoModelDb& db, GeoMeshData& mesh, bool& damaged);
    // Ends the run: the thread finishes the mesh it reads and stops.
    void finish();
    // Ends the run and closes the second connection.
    void close();
    // The second connection found the file damaged.
    const GeoModelDb* damagedConnection() const
    {
        return m_open && m_db.IsDamaged() ? &m_db : nullptr;
    }

private:
    struct Slot {
        int state = 0; // 0 free, 1 the reader's, 2 read on the thread, 3 ready
        GeoMeshData mesh;
        bool ok = false, damaged = false;
    };
    void run();
    GeoModelDb m_db;
    bool m_open = false;
    std::vector<GeoLayerKey> m_keys;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_stop = false;
    std::thread m_thread;
};

struct GeoModelLoader::Impl {
    Impl(LoadHost h, GeoLoadReport& r) : host(h), report(r) {}
    ~Impl();

    // An entity built but not yet in the database.
    struct Staged {
        VyDbEntity* entity = nullptr;
        // While the readers run beside the load's thread: what makes the
        // entity there from the records read (empty once it ran).
        std::function<VyDbEntity*()> make;
        CString guid;
        CString layer;
        bool listed = true; // goes to the new-entity list (chambers do not)
        int kind = 0;       // 0 mesh, 1 inflow point, 2 chamber
    };

    LoadHost host;
    GeoLoadReport& report;
    GeoModelDb db;
    pugi::xml_document doc;
    QnGeMatrix transform;
    std::vector<Staged> staged;
    // The readers run on a thread beside the load's own (the host offers
    // one): entities are then made on the load's thread from the records
    // the readers stage, as they come, and the host is asked only what it
    // answers on any thread (progress, stop, GUIDs).
    bool beside = false;
    // Whether the sink makes triangle meshes and inflow points at all,
    // asked on the load's thread before the readers start.
    bool meshClass = true;
    bool inflowClass = true;
    // What the readers would ask of the host on the load's thread, asked
    // before they start.
    int structureLabelSize = 15;
    CString storedSampling;
    // A second reader of the bodies' meshes, open while the readers run
    // beside the load's thread.
    GeoMeshPrefetch prefetch;
    // The user asked to stop: the readers leave off and nothing is added.
    bool stopped = false;
    bool stopRequested();
    // Guards `staged` and the missing-class counts while the readers run
    // beside; `made` counts the staged entries whose maker ran.
    std::mutex stagedMutex;
    size_t made = 0;
    // Runs the makers of staged entries in order, for at most `seconds`
    // (all when negative). A turn of the load's thread while the readers run
    // makes entities for this long.
    static constexpr double kMakingSlice = 0.02;
    void makeStaged(double seconds);
    // Work of the readers that needs their entities, done on the load's
    // thread once all are made.
    std::vector<std::function<void()>> afterMaking;
    // Meshes left out for damaged geometry ("layer / mesh"), in reader order.
    std::vector<CString> damagedMeshes;
    // Working-database layers in the order the readers take them; they are
    // made (when missing) in this order when the model is committed.
    std::vector<CString> layers;
    void useLayer(const CString& name)
    {
        if (std::find(layers.begin(), layers.end(), name) == layers.end())
            layers.push_back(name);
    }
    // Deferred effects, applied when the model is committed.
    bool samplingChanged = false;
    CString samplingText;
    std::vector<std::pair<CString, std::vector<QnGePoint>>> routes;
    std::vector<ChamberRecord> chambers;
    bool chambersOn = false;
    bool rockGradeMapDue = false;

    double sqlSeconds = 0.0;
    double geometrySeconds = 0.0;

    // ---- readers -----------------------------------------------------------------
    void LoadSurveyModel(pugi::xml_node root);
    void LoadBoreholes(pugi::xml_node parent);
    void LoadBoreholeJoints(pugi::xml_node typeItem);
    void LoadTerrain(pugi::xml_node parent);
    void LoadGeologyBodies(const CString& modelName);
    void LoadInflowPoints(pugi::xml_node parent);
    void LoadChambers(const CString& modelName);
    void LoadSampleIndicators();
    void LoadRouteLines();

    // ---- helpers -------------------------------------------------------------------
    pugi::xml_node root();
    // Appends an Item with the attributes in order.
    static pugi::xml_node addItem(pugi::xml_node parent,
                                  std::initializer_list<std::pair<const char*, CString>> attrs);
    static pugi::xml_node makeItem(pugi::xml_document& doc,
                                   std::initializer_list<std::pair<const char*, CString>> attrs);
    static CString attr(pugi::xml_node node, const char* name);
    // Reads a mesh, timing it; a damaged one is named in damagedMeshes.
    // With `at`, the mesh is key `at` of the prefetch's run.
    bool readMesh(const GeoLayerKey& key, GeoMeshData& mesh, const size_t* at = nullptr);
    bool boreholeMeshEntity(const GeoLayerKey& key, const GeoBorehole& hole, bool label,
                            const CString& groupName, CString& guid, CString& code);
    // Notes a mesh left out for damaged geometry.
    void noteDamagedMesh(const CString& layName, const CString& meshName);
    // Makes a mesh entity or counts the class as missing.
    VyDbEntity* makeTriMesh(const GeoMeshData& mesh);
    void stage(VyDbEntity* entity, const CString& guid, const CString& layer, int kind,
               bool listed = true);
    // Stages the triangle-mesh entity of the mesh, which `dress` then gives
    // its colour, placement and properties: made at once, or later on the
    // load's thread while the readers run beside it. False (the class
    // counted as missing) when the host makes no triangle meshes.
    bool stageMesh(GeoMeshData&& mesh, std::function<void(VyDbEntity*)> dress, const CString& guid,
                   const CString& layer);
    // The same for an entity that `make` makes (null: the class is missing).
    void stageMade(std::function<VyDbEntity*()> make, const CString& guid, const CString& layer,
                   int kind);
    void countMissing(const wchar_t* className);
    void progress(int step, int count, const CString& text)
    {
        host.context.progress(step, count, text);
    }

    // Commits the staged entities and deferred effects; false when nothing
    // could be committed.
    void commit(std::vector<DbObjectId>& newIds);
    void discard();
    void writeConstructionDb();

    using Clock = std::chrono::steady_clock;
    static double since(Clock::time_point t)
    {
        return std::chrono::duration<double>(Clock::now() - t).count();
    }
};

// UTF-8 for pugixml and back.
std::string geoUtf8(const CString& text);
CString geoWide(const char* utf8);
// The extension-attribute XML of keys and values (one "Attribute" of
// "Param" elements).
CString GeoExtAttributeXml(const std::vector<CString>& keys, const std::vector<CString>& values);
// A kernel polyline of the program's point records.
Vask::CGeoPolyline3d geoPolyline(const CGeDataPLine3D& line);
