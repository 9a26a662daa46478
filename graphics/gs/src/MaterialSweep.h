#pragma once
// Entity groups whose subtrees a colour change has swept clean of foreign
// materials while the model hands over pending changes. Every entity's own
// colour steps sweep its group (twice), and a layer's colour step sweeps the
// whole layer after them: with the record in scope, a sweep passes over a
// group already swept clean, so each entity group is walked once per
// hand-over instead of three times.
//
// A group is recorded only when its sweep met no hidden node (a hidden
// subtree is left unswept and may be shown later), and the model forgets a
// group before anything is drawn into it again. The record keeps its groups
// alive, so a freed group's address can never pass for a clean one.
#include <unordered_map>

#include <osg/Node>
#include <osg/ref_ptr>

class MaterialSweepRecord {
public:
    bool isClean(const osg::Node* node) const { return m_clean.count(node) != 0; }
    void markClean(const osg::Node* node) { m_clean.emplace(node, node); }
    void forget(const osg::Node* node) { m_clean.erase(node); }
    void clear() { m_clean.clear(); }
    void reserve(size_t count) { m_clean.reserve(count); }
    size_t size() const { return m_clean.size(); }

private:
    std::unordered_map<const osg::Node*, osg::ref_ptr<const osg::Node>> m_clean;
};

// While a scope is alive, colour changes on this thread read and fill its
// record; scopes nest, the innermost one counts.
class MaterialSweepScope {
public:
    explicit MaterialSweepScope(MaterialSweepRecord& record);
    ~MaterialSweepScope();
    MaterialSweepScope(const MaterialSweepScope&) = delete;
    MaterialSweepScope& operator=(const MaterialSweepScope&) = delete;

private:
    MaterialSweepRecord* m_previous;
};
