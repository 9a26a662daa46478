#pragma once
// The id sets of the current document's client state that the graphics
// module keeps in step with the scene: the current selection and
// unselection, and the last hide, unhide, wink and unwink states applied.
// They are the current document's sets; without a current document the
// module keeps sets of its own, so a model used without documents still
// tracks them. Another provider can be installed.
#include <set>

#include "DbObjectId.h"
#include "LumevarExport.h"

struct LumevarClientSets {
    std::set<DbObjectId>* selection = nullptr;
    std::set<DbObjectId>* unselection = nullptr;
    std::set<DbObjectId>* hide = nullptr;
    std::set<DbObjectId>* unhide = nullptr;
    std::set<DbObjectId>* wink = nullptr;
    std::set<DbObjectId>* unwink = nullptr;
};

// Fills the sets of the current client; false (or null members) when there
// is no current client.
using LumevarClientSetsProvider = bool (*)(LumevarClientSets& sets);

// Installs the provider; null goes back to the documents' sets.
LUMEVAR_API void lumevarSetClientSetsProvider(LumevarClientSetsProvider provider);
// The sets of the current client, members null when missing.
LUMEVAR_API LumevarClientSets lumevarClientSets();
// Empties the module's own sets.
LUMEVAR_API void lumevarClearOwnClientSets();
