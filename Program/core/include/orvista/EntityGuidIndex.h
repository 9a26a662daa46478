#pragma once
// Finds entities by their GUID text. When a model brings a GUID that is
// already indexed, the newcomer is indexed under a fresh GUID and the source
// text is remembered, so the item tree that came with the model can still
// find it once.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace orvista {

class EntityGuidIndex {
public:
    using EntityId = uint64_t; // 0 is the null id

    static EntityGuidIndex& Instance();

    // Indexes the entity; when the GUID is taken, guid becomes a new GUID.
    void AddEntity(EntityId id, std::wstring& guid);
    // The entity indexed under the GUID (after its replacement); 0 when none.
    EntityId FindEntity(std::wstring& guid);
    void Clear();
    void ClearReplacements();
    void TakeReplacement(std::wstring& guid);
    // Empties the GUID map and refills it by walking the entities: walk calls
    // its argument once per entity with the id and its GUID, which the
    // visitor may change (an empty GUID receives a new one, stored back).
    void
    Rebuild(const std::function<void(const std::function<void(EntityId, std::wstring&)>&)>& walk);

    size_t size() const { return m_map.size(); }
    bool wasLookedUp(const std::wstring& guid) const;

private:
    struct Entry {
        EntityId id;
        int lookedUp;
    };
    std::map<std::wstring, Entry> m_map;
    std::map<std::wstring, std::wstring> m_replacements;
};

} // namespace orvista
