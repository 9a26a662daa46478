#pragma once
// The program's side of the geology load: the entities it makes are the
// shape library's triangle meshes, GUIDs go to one index that the
// classification tree and the properties pane look entities up in, and the
// user-facing parts (messages, progress, configuration, log) are handed to
// whoever runs the load.
#include <functional>
#include <map>
#include <vector>

#include "GeoModelLoader.h"

class GeoShapeHost : public GeoLoadHost {
public:
    VyDbDatabase* database() override;
    void progress(int step, int count, const CString& text) override;
    void message(const CString& text, const CString& caption) override;
    void registerGuid(const DbObjectId& id, CString& guid) override;
    int configInt(const CString& section, const CString& key, int defaultValue) override;
    void setProjectName(const CString& name) override;
    void importRouteLine(const CString& code, const std::vector<QnGePoint>& points) override;
    CString constructionDbPath() override { return constructionPath; }
    void refineEntity(const DbObjectId& id) override;

    VyDbEntity* createTriMesh(const GeoMeshData& mesh) override;
    VyDbEntity* createInflowPoint(const QnGePoint& centre, double radius,
                                  const CString& label) override;
    VyDbEntity* createChamber(const std::vector<QnGePoint>& section,
                              const std::vector<QnGePoint>& axis) override;

    // The entity a GUID names (null when none, or when it was erased).
    DbObjectId findEntity(const CString& guid) const;
    // Forgets every GUID (the model was closed).
    void clearIndex();

    // Hooks of the program; unset hooks do nothing (configInt: the default).
    VyDbDatabase* targetDatabase = nullptr; // null: the working database
    std::function<void(int step, int count, const CString& text)> onProgress;
    std::function<void(const CString& text, const CString& caption)> onMessage;
    std::function<int(const CString& section, const CString& key, int defaultValue)> onConfigInt;
    std::function<void(const CString& name)> onProjectName;
    std::function<void(const CString& line)> onLog; // what was left out and why
    // A route line (points after the model transform) for the roam list.
    std::function<void(const CString& code, const std::vector<QnGePoint>& points)> onRouteLine;
    // The project's construction database ("" keeps chambers in memory).
    CString constructionPath;
};

// A triangle-mesh shape entity of the mesh with one normal per vertex (the
// area-weighted mean of its triangles' normals); null for a mesh without
// triangles. Triangles naming missing vertices are left out.
VyDbEntity* MakeGeoTriMeshEntity(const GeoMeshData& mesh);
