#pragma once
// The one entry through which a model file enters the open model: the reader
// is chosen by the file's extension from the format table, writes its
// entities into the host's database, the new entities are placed by the
// placement mode, and the item-tree XML of what was added is returned.
#include "orvista/FormatTable.h"

#include <array>
#include <string>
#include <vector>

namespace orvista {

class BimLoadFile {
public:
    int m_nPlacementMode = 0; // 0 keep, 1 beside +X, 2 centre on centre, 3 one point, 4 two points

    // Modes 1 and 2 move the new entities here; modes 3 and 4 leave them
    // where they were read and set result.placeByHand. Placement applies
    // only when the database held entities before.
    LoadResult LoadFile(LoadHost host, const std::wstring& path) const;
    // The item tree of a folder: kind 1 lists its delivery documents (no
    // entity is added); any other kind gives "".
    std::wstring LoadFolder(const std::wstring& folder, int kind) const;
    // Kind 0 reads the folder's oblique-photography tiles into the host's
    // database: mode 2 centres them on the current model (on the default
    // box's centre when there is none), modes 3 and above only tell the user
    // that the tiles are placed by hand, and they stay where they are. Kind 1
    // as above (result.xml); any other kind adds nothing.
    LoadResult LoadFolder(LoadHost host, const std::wstring& folder, int kind) const;
};

// Translation that placement modes 1 and 2 apply to the new entities.
std::array<double, 3> PlacementTranslation(int mode, const Box3& current, const Box3& added);

// The entities of the working database's model space, in database order.
std::vector<DbObjectId> ModelSpaceEntities();
// The box of the entities that have one as the host measures them: a hidden
// one (a geology model's terrain starts hidden) has none and does not pull
// the box towards the origin. Invalid when none has a box.
Box3 EntitiesBox(LoadHost host, const std::vector<DbObjectId>& ids);
// Moves the entities by t; ids that do not open are skipped.
void MoveEntities(const std::vector<DbObjectId>& ids, const std::array<double, 3>& t);

} // namespace orvista
