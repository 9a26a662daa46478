/*
 * Keeps one process-wide index from GUID texts to entity ids, and remembers the fresh text given
 * to a GUID that clashed. AddEntity fills both maps; FindEntity follows a replacement and leaves
 * it in place, while TakeReplacement uses it up. Rebuild refills the index from a walk over the
 * entities and keeps the replacements.
 */
#include "orvista/EntityGuidIndex.h"

#include "orvista/Utilities.h"
#include <vyplat/System.h>

namespace orvista {

EntityGuidIndex& EntityGuidIndex::Instance()
{
    static EntityGuidIndex instance;
    return instance;
}

void EntityGuidIndex::AddEntity(EntityId id, std::wstring& guid)
{
    // Kept because guid is overwritten before the replacement is recorded under the old text.
    const std::wstring source = guid;
    if (m_map.count(guid)) {
        guid = vyplat::newGuidText();
        m_replacements.emplace(source, guid);
    }
    m_map.emplace(guid, Entry{id, 0});
}

EntityGuidIndex::EntityId EntityGuidIndex::FindEntity(std::wstring& guid)
{
    auto r = m_replacements.find(guid);
    if (r != m_replacements.end())
        guid = r->second;
    auto it = m_map.find(guid);
    if (it == m_map.end())
        return 0;
    it->second.lookedUp = 1;
    return it->second.id;
}

void EntityGuidIndex::Clear()
{
    m_replacements.clear();
    m_map.clear();
}

void EntityGuidIndex::ClearReplacements() { m_replacements.clear(); }

void EntityGuidIndex::TakeReplacement(std::wstring& guid)
{
    auto r = m_replacements.find(guid);
    if (r == m_replacements.end() || r->second == guid)
        return;
    // Copied out first, since erasing destroys the element that r refers to.
    std::wstring replacement = r->second;
    m_replacements.erase(r);
    guid = replacement;
}

void EntityGuidIndex::Rebuild(
    const std::function<void(const std::function<void(EntityId, std::wstring&)>&)>& walk)
{
    m_map.clear();
    walk([this](EntityId id, std::wstring& guid) {
        if (guid.empty()) {
            // Written through the reference, so here the entity itself receives the new GUID.
            guid = vyplat::newGuidText();
            m_map.emplace(guid, Entry{id, 0});
            return;
        }
        std::wstring indexed = guid;
        AddEntity(id, indexed); // a clash is indexed anew; the entity keeps its text
    });
}

bool EntityGuidIndex::wasLookedUp(const std::wstring& guid) const
{
    auto it = m_map.find(guid);
    return it != m_map.end() && it->second.lookedUp != 0;
}

} // namespace orvista
