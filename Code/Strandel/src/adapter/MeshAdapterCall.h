// One operation on the algorithm adapter for a mesh: a call context loaded
// for it with the mesh as owner, freed afterwards.
#pragma once

#include "CGeoMesh3d.h"
#include "GeoAlgorithmAdapter.h"

namespace Vask {

// Runs call(ctx) with `owner` as the context's owner. A failure of the
// context itself (no adapter, an entry that raised) becomes the owner's
// last error; the adapter's own refusals are recorded by the wrappers.
template <class Call> bool callAdapterOn(const CGeoMesh3d& owner, Call call, CGeoMesh3d* reportTo)
{
    AlgorithmAdapterConnection adapter;
    tagAlgorithmAdapter& ctx = adapter.context();
    ctx.owner = const_cast<CGeoMesh3d*>(&owner);
    const bool ok = call(ctx);
    ctx.owner = nullptr;
    if (!ok && reportTo && ctx.status != eMeshSuccess)
        reportTo->setLastError(static_cast<_Lib_GeoMesh_Error_Status>(ctx.status),
                               CString(ctx.message));
    return ok;
}

template <class Call> bool callAdapterOn(CGeoMesh3d& owner, Call call)
{
    return callAdapterOn(static_cast<const CGeoMesh3d&>(owner), call, &owner);
}

} // namespace Vask
