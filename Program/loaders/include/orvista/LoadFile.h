#pragma once
// The one entry through which a model file enters the open model: the reader
// is chosen by the file's extension, the new entities are placed by the
// placement mode, and the item-tree XML of what was added is returned.
// The readers are those of the format table.
#include "orvista/FormatTable.h"

#include <array>
#include <string>

namespace orvista {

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
