#pragma once
// What the model keeps while it hands pending changes over, so that the
// appearance steps of 10^4 entities cost little more than drawing them:
//
// - the entity groups whose subtrees a colour change has swept clean of
//   foreign materials. Every entity's own colour steps sweep its group
//   (twice), and a layer's colour step sweeps the whole layer after them:
//   a sweep passes over a group already swept clean, so each entity group
//   is walked once per hand-over instead of three times. A group is
//   recorded only when its sweep met no hidden node (a hidden subtree is
//   left unswept and may be shown later), and the model forgets a group
//   before anything is drawn into it again. The record keeps its groups
//   alive, so a freed group's address can never pass for a clean one.
//
// - the state sets shared between nodes of the same appearance (material
//   colour and mode, transparency). A shared state set carries a mark with
//   its appearance and is never changed: inside a hand-over a node that
//   changes its appearance takes the shared state set of the new
//   appearance; outside one it takes a copy of its own first, so its
//   neighbours keep theirs.
#include <cstdint>
#include <unordered_map>

#include <osg/Node>
#include <osg/StateSet>
#include <osg/ref_ptr>

class MaterialSweepRecord {
public:
    bool isClean(const osg::Node* node) const { return m_clean.count(node) != 0; }
    void markClean(const osg::Node* node) { m_clean.emplace(node, node); }
    void forget(const osg::Node* node) { m_clean.erase(node); }
    void clear() { m_clean.clear(); }
    void reserve(size_t count) { m_clean.reserve(count); }

private:
    std::unordered_map<const osg::Node*, osg::ref_ptr<const osg::Node>> m_clean;
};

// Shared state sets by their appearance key.
class SharedAppearanceStates {
public:
    osg::StateSet* find(uint64_t key) const
    {
        const auto found = m_states.find(key);
        return found == m_states.end() ? nullptr : found->second.get();
    }
    void keep(uint64_t key, osg::StateSet* state) { m_states[key] = state; }
    // Lets go of the state sets no node holds any more.
    void prune()
    {
        for (auto it = m_states.begin(); it != m_states.end();)
            it = it->second->referenceCount() == 1 ? m_states.erase(it) : std::next(it);
    }
    void clear() { m_states.clear(); }

private:
    std::unordered_map<uint64_t, osg::ref_ptr<osg::StateSet>> m_states;
};

struct HandOverAppearance {
    MaterialSweepRecord sweeps;
    SharedAppearanceStates states;
};

// While a scope is alive, appearance changes on this thread read and fill
// its record and share its state sets; scopes nest, the innermost counts.
class HandOverAppearanceScope {
public:
    explicit HandOverAppearanceScope(HandOverAppearance& appearance);
    ~HandOverAppearanceScope();
    HandOverAppearanceScope(const HandOverAppearanceScope&) = delete;
    HandOverAppearanceScope& operator=(const HandOverAppearanceScope&) = delete;

private:
    HandOverAppearance* m_previous;
};

// The node's state set to change in place: made when it has none, and a
// copy of its own when it holds a shared one.
osg::StateSet* ownStateSet(osg::Node* node);
