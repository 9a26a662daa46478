/*
 * Keeps mesh data objects in pools by string key and owns them: beginKey chooses the pool that add
 * appends to, and find looks an object up by key and position.
 */
#include "QnLumevarGeometryPoolMgr.h"

#include "QnGiMeshData.h"

QnGiGeometryPoolMgr::~QnGiGeometryPoolMgr() = default;

QnLumevarGeometryPoolMgr::QnLumevarGeometryPoolMgr() = default;

QnLumevarGeometryPoolMgr::~QnLumevarGeometryPoolMgr() { clear(); }

bool QnLumevarGeometryPoolMgr::add(QnGiMeshData* object)
{
    // On false the object has not been taken over and stays with the caller.
    if (!object || m_currentKey.empty())
        return false;
    auto it = m_pools.find(m_currentKey);
    if (it == m_pools.end())
        return false;
    it->second.append(object);
    return true;
}

bool QnLumevarGeometryPoolMgr::find(const std::string& key, const short* index,
                                    QnGiMeshData*& object)
{
    object = nullptr;
    auto it = m_pools.find(key);
    if (it == m_pools.end())
        return false;
    // The index is a caller's promise; one outside the pool is refused
    // rather than read past the end.
    if (!index || *index < 0 || *index >= it->second.length())
        return false;
    object = it->second[*index];
    return true;
}

bool QnLumevarGeometryPoolMgr::clear()
{
    // The keys stay, so poolLength then gives 0, not -1, and add goes on working. Emptying each
    // pool keeps the destructor from deleting objects twice; pointers obtained from find become
    // invalid.
    for (auto& pool : m_pools) {
        for (int i = 0; i < pool.second.length(); ++i)
            delete pool.second[i];
        pool.second.setLogicalLength(0);
    }
    return true;
}

bool QnLumevarGeometryPoolMgr::beginKey(const std::string& key)
{
    m_currentKey = key;
    // A pool that already exists keeps its objects.
    m_pools.emplace(key, WqArray<QnGiMeshData*>());
    return true;
}

int QnLumevarGeometryPoolMgr::poolLength(const std::string& key) const
{
    auto it = m_pools.find(key);
    return it == m_pools.end() ? -1 : it->second.length();
}
