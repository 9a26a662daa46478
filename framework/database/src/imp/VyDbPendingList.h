#pragma once
// A pending list of the database: objects under their integer ids, each id
// once (the first object entered under an id stays), handed over in
// ascending id order.
//
// Ids are handed out in ascending order, so nearly every entry belongs after
// the last one: it is appended to two flat arrays without a look-up and
// without an allocation of its own. Only an id at or below the largest one
// held needs the hash of ids, made on that first occasion; the arrays are
// sorted once, when the list is read in order.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_set>
#include <utility>
#include <vector>

#include "DbObjectId.h"
#include "NcadErrorStatus.h"

template <class T> class VyDbPendingList {
public:
    // Ncad::eOk when entered, Ncad::eAlreadyInDb when the id is there
    // (nothing changes).
    Ncad::ErrorStatus enter(const DbObjectId& id, T* object)
    {
        const int32_t key = static_cast<int32_t>(id.asIntId());
        if (m_ids.empty() || key > m_maxId) {
            if (m_indexed)
                m_index.insert(key);
            push(key, object);
            return Ncad::eOk;
        }
        if (!m_indexed) {
            m_index.reserve(m_ids.size() * 2);
            m_index.insert(m_ids.begin(), m_ids.end());
            m_indexed = true;
        }
        if (!m_index.insert(key).second)
            return Ncad::eAlreadyInDb;
        m_sorted = false;
        push(key, object);
        return Ncad::eOk;
    }

    bool empty() const { return m_ids.empty(); }
    size_t size() const { return m_ids.size(); }
    void clear()
    {
        m_objects.clear();
        m_ids.clear();
        dropIndex();
    }

    // 1 when the id is listed, else 0.
    size_t count(const DbObjectId& id) const
    {
        const int32_t key = static_cast<int32_t>(id.asIntId());
        return std::find(m_ids.begin(), m_ids.end(), key) != m_ids.end() ? 1 : 0;
    }
    // The object listed under the id, null when there is none.
    T* at(const DbObjectId& id) const
    {
        const int32_t key = static_cast<int32_t>(id.asIntId());
        const auto it = std::find(m_ids.begin(), m_ids.end(), key);
        return it == m_ids.end() ? nullptr : m_objects[size_t(it - m_ids.begin())];
    }

    // The objects in ascending id order.
    const std::vector<T*>& ordered()
    {
        sort();
        return m_objects;
    }
    // Their ids, in the same order.
    const std::vector<int32_t>& orderedIds()
    {
        sort();
        return m_ids;
    }

    // Moves the objects, in ascending id order, into out (whatever it held
    // goes) and leaves the list empty.
    void take(std::vector<T*>& out)
    {
        sort();
        out.clear();
        out.swap(m_objects);
        m_ids.clear();
        dropIndex();
    }

    // Drops every entry of the object.
    void remove(const T* object)
    {
        removeIf([object](int32_t, const T* listed) { return listed == object; });
    }
    // Drops the entry of the id.
    void erase(const DbObjectId& id)
    {
        const int32_t key = static_cast<int32_t>(id.asIntId());
        removeIf([key](int32_t listed, const T*) { return listed == key; });
    }

private:
    template <class Pred> void removeIf(Pred drop)
    {
        size_t kept = 0;
        for (size_t i = 0; i < m_objects.size(); ++i) {
            if (drop(m_ids[i], m_objects[i]))
                continue;
            m_objects[kept] = m_objects[i];
            m_ids[kept] = m_ids[i];
            ++kept;
        }
        if (kept == m_objects.size())
            return;
        m_objects.resize(kept);
        m_ids.resize(kept);
        // What is left keeps its order.
        const bool sorted = m_sorted;
        dropIndex();
        m_sorted = sorted;
        if (!m_ids.empty())
            m_maxId = *std::max_element(m_ids.begin(), m_ids.end());
    }
    void push(int32_t key, T* object)
    {
        m_ids.push_back(key);
        m_objects.push_back(object);
        if (m_ids.size() == 1 || key > m_maxId)
            m_maxId = key;
    }
    void dropIndex()
    {
        if (m_indexed) {
            m_index = std::unordered_set<int32_t>();
            m_indexed = false;
        }
        m_sorted = true;
    }
    void sort()
    {
        if (m_sorted)
            return;
        std::vector<size_t> order(m_ids.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::sort(order.begin(), order.end(),
                  [this](size_t a, size_t b) { return m_ids[a] < m_ids[b]; });
        std::vector<int32_t> ids(order.size());
        std::vector<T*> objects(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            ids[i] = m_ids[order[i]];
            objects[i] = m_objects[order[i]];
        }
        m_ids.swap(ids);
        m_objects.swap(objects);
        m_sorted = true;
    }

    std::vector<T*> m_objects;
    std::vector<int32_t> m_ids;
    int32_t m_maxId = 0;
    // False once an entry came in below the largest id.
    bool m_sorted = true;
    // The hash of the ids, kept from the first entry that needed it on.
    bool m_indexed = false;
    std::unordered_set<int32_t> m_index;
};
