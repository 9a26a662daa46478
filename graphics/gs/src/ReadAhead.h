#pragma once
// Reads started ahead of their use. A long run over objects that have left
// the caches since they were last touched (entity groups swept again, an
// entity pass that follows another) waits for each object in turn; starting
// the reads of the objects some steps ahead lets those waits overlap. Only
// reads are started: nothing is read into a result, and a read that is not
// needed after all costs nothing but the time to start it.
#include <cstddef>

#include <osg/Group>

namespace lumevar {

// Starts reading the cache lines of the first `size` bytes at `object`.
inline void readAhead(const void* object, size_t size)
{
    const char* bytes = static_cast<const char*>(object);
    for (size_t at = 0; at < size; at += 64)
        __builtin_prefetch(bytes + at);
}

template <class T> void readAhead(const T* object) { readAhead(object, sizeof(T)); }

// Where a group keeps its list of children: read from the group itself,
// without waiting for the list (which lives apart from the group).
struct ChildList : osg::Group {
    static const osg::ref_ptr<osg::Node>* of(const osg::Group& group)
    {
        return (group.*(&ChildList::_children)).data();
    }
};

} // namespace lumevar
