/*
 * Declares a store of mesh data pointers, held as one array per string key. Lookups by find and
 * poolLength name their key, while add takes only the object; a current key is kept between calls.
 * createGeometry builds nothing and reports success.
 */
#pragma once
#include <map>
#include <string>

#include "QnGiGeometryPoolMgr.h"
#include "VyHeapOperators.h"
#include "WqArray.h"

class LUMEVAR_API QnLumevarGeometryPoolMgr : public QnGiGeometryPoolMgr, public VyHeapOperators {
public:
    QnLumevarGeometryPoolMgr();
    ~QnLumevarGeometryPoolMgr() override;

    bool createGeometry() override { return true; }
    bool add(QnGiMeshData* object) override;
    // An index outside the pool (or a null index) finds nothing.
    bool find(const std::string& key, const short* index, QnGiMeshData*& object) override;
    bool reserved4() override { return false; }
    bool clear() override;
    bool beginKey(const std::string& key) override;

    const std::string& currentKey() const { return m_currentKey; }
    int poolLength(const std::string& key) const;

private:
    std::map<std::string, WqArray<QnGiMeshData*>> m_pools;
    std::string m_currentKey;
};
