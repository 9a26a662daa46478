#pragma once
// A cast that tells the module's own classes by their exact type first.
#include <typeinfo>

namespace lumevar {

// The object as a T, or null. An object of exactly the type T (the usual
// case) is told by comparing type records, which for a class of this module
// is one address; any other goes through dynamic_cast, which compares type
// names along the object's whole class tree.
template <class T, class U> T* exactCast(U* object)
{
    if (!object)
        return nullptr;
    if (typeid(*object) == typeid(T))
        return static_cast<T*>(object);
    return dynamic_cast<T*>(object);
}

} // namespace lumevar
