/*
 * Finds the client's six id sets through a replaceable provider. By default they are the current
 * document's, or the module's own static ones when there is no document. Inside a hand-over the
 * first answer is stored in the pass look-ups and given out for as long as setsKnown holds.
 */
#include "LumevarClientSets.h"

#include "HandOverAppearance.h"
#include "VySelectionSets.h"

namespace {

struct OwnSets {
    std::set<DbObjectId> selection, unselection, hide, unhide, wink, unwink;
};

OwnSets& ownSets()
{
    static OwnSets sets;
    return sets;
}

bool ownProvider(LumevarClientSets& out)
{
    OwnSets& s = ownSets();
    out.selection = &s.selection;
    out.unselection = &s.unselection;
    out.hide = &s.hide;
    out.unhide = &s.unhide;
    out.wink = &s.wink;
    out.unwink = &s.unwink;
    return true;
}

// The current document's sets; the module's own while there is no current
// document (a model used without the framework's documents).
bool documentProvider(LumevarClientSets& out)
{
    out.selection = GetCurrentSelectionSet();
    out.unselection = GetCurrentUnSelectionSet();
    out.hide = GetCurrentHideSet();
    out.unhide = GetCurrentUnHideSet();
    out.wink = GetCurrentWinkSet();
    out.unwink = GetCurrentUnWinkSet();
    // The selection set alone decides; on a miss all six pointers are replaced, so the answer
    // never mixes the two sources.
    if (out.selection)
        return true;
    return ownProvider(out);
}

LumevarClientSetsProvider gProvider = &documentProvider;

} // namespace

void lumevarSetClientSetsProvider(LumevarClientSetsProvider provider)
{
    gProvider = provider ? provider : &documentProvider;
}

LumevarClientSets lumevarClientSets()
{
    // Inside a hand-over the client stays the same: asked once per pass.
    HandOverAppearance* handOver = currentHandOver();
    if (handOver && handOver->lookups.setsKnown)
        return handOver->lookups.sets;
    LumevarClientSets sets;
    // A provider that fails may have filled some pointers already; they are dropped.
    if (!gProvider(sets))
        sets = LumevarClientSets();
    if (handOver) {
        handOver->lookups.sets = sets;
        handOver->lookups.setsKnown = true;
    }
    return sets;
}

void lumevarClearOwnClientSets()
{
    // Only the contents go: the sets stay at their addresses, so pointers given out earlier remain
    // valid.
    OwnSets& s = ownSets();
    for (auto* set : {&s.selection, &s.unselection, &s.hide, &s.unhide, &s.wink, &s.unwink})
        set->clear();
}
