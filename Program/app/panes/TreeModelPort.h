#pragma once
// The open model as the trees ask for it: the entity an item's GUID names,
// erasing the entities taken out of a tree, and the geology tree the model
// brought. The document answers; the window hands it to the tree controller.
#include "DbObjectId.h"
#include "vyplat/CString.h"

#include <string>
#include <vector>

class TreeModelPort {
public:
    // The entity of the model a GUID names; null when none.
    virtual DbObjectId findEntity(const std::wstring& guid) const = 0;
    // Erases entities of the model; null, unknown and unopenable ids are
    // skipped.
    virtual void eraseEntities(const std::vector<DbObjectId>& ids) = 0;
    // The geology tree's text the open model keeps ("" when it has none).
    virtual CString geologyTreeText() const = 0;

protected:
    ~TreeModelPort() = default;
};
