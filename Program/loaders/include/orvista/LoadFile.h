#pragma once
// The one entry through which a model file enters the open model: the reader
// is chosen by the file's extension, the new entities are placed by the
// placement mode, and the item-tree XML of what was added is returned.
#include "orvista/ModelStore.h"

#include <functional>
#include <string>
#include <vector>

namespace orvista {

enum class ReaderKind {
    None,
    Geology,
    Package,
    Database,
    ThreeDS,
    Dxf,
    Ifc,
    Fbx,
    Stl,
    Monitoring,
    Slope
};

// Upper-cased extension looked up in the dispatch table (first match wins).
ReaderKind ReaderForPath(const std::wstring& path);

struct LoadHooks {
    // Command words for the view ("redrawall", "operView leftfront").
    std::function<void(const std::wstring&)> command;
    // Progress: step 0 begins a run of total steps, -1 ends it.
    std::function<void(int64_t step, int64_t total, const std::wstring& text)> progress;
    // Manual placement (modes 3 and up): hands the boxes and new ids to the
    // model position dialog; singlePoint is set for mode 3.
    std::function<void(const Box3& current, const Box3& added, const std::vector<uint64_t>& ids,
                       bool singlePoint)>
        manualPlacement;
    // The rest of the working model that the store does not hold (geology
    // bodies, labels, chambers): how many entities and their box. Placement
    // measures the new entities against the whole model.
    size_t otherEntities = 0;
    Box3 otherExtents;
};

struct LoadResult {
    std::wstring xml;          // "" when nothing was added
    std::vector<uint64_t> ids; // the new entities, in the order they were added
    std::wstring error;        // why nothing was read ("" on success)
};

// STL import: one triangle-mesh entity on layer "其他模型" named after the file.
bool ImportStl(ModelStore& store, const std::wstring& path, LoadResult& result,
               const LoadHooks& hooks);

class BimLoadFile {
public:
    int m_nPlacementMode = 0; // 0 keep, 1 beside +X, 2 centre on centre, 3 one point, 4 two points

    LoadResult LoadFile(ModelStore& store, const std::wstring& path, const LoadHooks& hooks) const;
    // The item tree of a folder: kind 1 lists its delivery documents (no
    // entity is added); any other kind gives "".
    std::wstring LoadFolder(const std::wstring& folder, int kind) const;
};

// Translation that placement modes 1 and 2 apply to the new entities.
std::array<double, 3> PlacementTranslation(int mode, const Box3& current, const Box3& added);

} // namespace orvista
