#pragma once
// Publishing the loaded model as a package: the walk of the item tree, the
// geometry groups of bounded size, the element tree, the base information,
// the property rows and the viewpoints. The program supplies its entities
// through PublishSource; this code knows no entity classes.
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
};

class PublishSource {
public:
    virtual ~PublishSource() = default;
    // Fills the entity of this GUID; false when there is none or it is no
    // triangle-mesh entity.
    virtual bool entity(const std::wstring& guid, PublishedEntity& out) = 0;
    // The current view as the default viewpoint; false without a view.
    virtual bool captureView(ViewPointRecord& record) = 0;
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

// The base information text: the members in their order, styled.
std::string BuildBaseInfoJson(const std::string& id, const std::string& name,
                              const double matrix[16]);
