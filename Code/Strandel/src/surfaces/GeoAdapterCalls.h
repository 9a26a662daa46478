// Helpers of the adapter operations: typed entry addresses, the release of
// status pairs and the conversion of kernel lists to the adapter's flat
// lists.
#pragma once

#include "GeoAlgorithmAdapter.h"

#include <string>
#include <utility>
#include <vector>

namespace Vask {
namespace adaptercall {

using Pair = std::pair<bool, std::string>;
using ClearDoubles = void (*)(std::vector<double>*);
using ClearIndices = void (*)(std::vector<uint64_t>*);
using ClearText = void (*)(std::string*);
using ClearPair = void (*)(Pair*);

// The resolved entry as a function pointer of type F, null when missing.
template <class F> F entry(const tagAlgorithmAdapter& ctx, int i)
{
    F f;
    static_assert(sizeof f == sizeof ctx.entries[i], "function and data pointers differ in size");
    __builtin_memcpy(&f, &ctx.entries[i], sizeof f);
    return f;
}

inline void releasePair(tagAlgorithmAdapter& ctx, Pair& pair)
{
    if (ClearPair clear = entry<ClearPair>(ctx, kAdapterClearPair))
        clear(&pair);
}

// A list the adapter may have filled, handed back when it holds something.
inline void releaseIndices(tagAlgorithmAdapter& ctx, std::vector<uint64_t>& list)
{
    if (!list.empty())
        if (ClearIndices clear = entry<ClearIndices>(ctx, kAdapterClearVectorSize))
            clear(&list);
}

inline void releaseDoubles(tagAlgorithmAdapter& ctx, std::vector<double>& list)
{
    if (!list.empty())
        if (ClearDoubles clear = entry<ClearDoubles>(ctx, kAdapterClearVectorDouble))
            clear(&list);
}

} // namespace adaptercall
} // namespace Vask
