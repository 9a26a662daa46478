#pragma once
// Pools of shared mesh data under string keys, so that entities naming the
// same pooled geometry draw one prepared mesh. The graphics utilities hold
// the module's one pool manager.
#include <string>

#include "LumevarExport.h"

class QnGiMeshData;

class LUMEVAR_API QnGiGeometryPoolMgr {
public:
    virtual ~QnGiGeometryPoolMgr();

    // Answers true; hands out and keeps nothing.
    virtual bool createGeometry() = 0;
    // Appends to the pool of the current key, which then owns the object.
    virtual bool add(QnGiMeshData* object) = 0;
    // The object at the index of the key's pool.
    virtual bool find(const std::string& key, const short* index, QnGiMeshData*& object) = 0;
    virtual bool reserved4() = 0;
    // Deletes every pooled object; the keys stay with empty pools.
    virtual bool clear() = 0;
    // Makes the key current, with an empty pool when it has none.
    virtual bool beginKey(const std::string& key) = 0;

protected:
    QnGiGeometryPoolMgr() = default;
    QnGiGeometryPoolMgr(const QnGiGeometryPoolMgr&) = delete;
    QnGiGeometryPoolMgr& operator=(const QnGiGeometryPoolMgr&) = delete;
};
