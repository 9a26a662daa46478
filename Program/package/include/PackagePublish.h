#pragma once
// Publishing the loaded model as a package: the walk of the item tree, the
// geometry groups of bounded size, the element tree, the base information,
// the property rows and the viewpoints. The program supplies its entities
// through PublishSource; this code knows no entity classes.
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ElementGeometry.h"

class ViewPointRecord;

// One entity as the publish needs it.
struct PublishedEntity {
    bool visible = true;
    std::string name; // ANSI
    PackageEntity geometry;
    // Extension properties: group name, then (property name, value) pairs; ANSI.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
        properties;
    bool multiMesh = false; // the per-layer publish gives a multi-mesh no property rows
    bool hasBounds = false;
    std::array<double, 6> bounds{}; // min x, y, z, max x, y, z in model coordinates
};

class PublishSource {
public:
    virtual ~PublishSource() = default;
    // Fills the entity of this GUID; false when there is none or it is no
    // triangle-mesh entity.
    virtual bool entity(const std::wstring& guid, PublishedEntity& out) = 0;
    // The current view as the default viewpoint; false without a view.
    virtual bool captureView(ViewPointRecord& record) = 0;
    // The bounds of all visible entities; false when there is none.
    virtual bool modelBounds(std::array<double, 6>& bounds) = 0;
};

enum class PublishResult { ePublished, eNothingToPublish, eBadItemTree, eFailed };

// Progress: step, total and the text to show; step -1 ends it.
using PublishProgress = std::function<void(int step, int total, const std::wstring& text)>;

// A geometry file is closed once its estimated size passes this.
constexpr int64_t kGeometryGroupBytes = 3276800;

// Publishes the item tree (XML with a "root" element) and the viewpoint
// exchange XML to `packagePath`. Answers ePublished only when the package was
// written whole; otherwise no package is left (an older one stays) and
// `message` says why.
PublishResult PublishVnpFile(const std::wstring& itemTreeXml, const std::wstring& viewPointXml,
                             const std::wstring& packagePath, PublishSource& source,
                             const PublishProgress& progress, std::wstring& message);

// Publishes the items of one layer (from the first item whose "Layer" is
// `layerName`) with bounds on every named item, geometry and bounds relative
// to the centre (c.x, c.y, 0) of the visible model, which the base
// information's "OffsetParam" states: a reader adds it back. Answers as
// PublishVnpFile.
PublishResult PublishVnpForCim(const std::wstring& itemTreeXml, const std::wstring& layerName,
                               const std::wstring& packagePath, PublishSource& source,
                               const PublishProgress& progress, std::wstring& message);

std::string BuildCimBaseInfoJson(const std::string& id, const std::string& name,
                                 const double matrix[16], double offsetX, double offsetY);

// The base information text: the members in their order, styled.
std::string BuildBaseInfoJson(const std::string& id, const std::string& name,
                              const double matrix[16]);
