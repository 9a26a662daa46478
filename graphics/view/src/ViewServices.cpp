/*
 * Holds the one shared set of view services, through which a scoped guard finds the document lock.
 */
#include "LumevarViewServices.h"

#include <chrono>

namespace lumevar {

ViewServices& viewServices()
{
    static ViewServices services;
    return services;
}

double monotonicMilliseconds()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

DocumentLockGuard::DocumentLockGuard()
{
    const auto& provider = viewServices().documentLock;
    // Kept so the destructor unlocks this same lock even if the provider changes meanwhile; null
    // means no locking.
    lock_ = provider ? provider() : nullptr;
    if (lock_)
        lock_->lock();
}

DocumentLockGuard::~DocumentLockGuard()
{
    if (lock_)
        lock_->unlock();
}

} // namespace lumevar
