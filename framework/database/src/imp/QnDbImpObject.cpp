/*
 * Keeps the record's owned data: a shared layer name, cached extents, extended data, graphics
 * nodes and reactors. Layer names live in one process-wide table under a mutex, while the record's
 * own fields are used without a lock. Seldom used data sits in a block made on the first write,
 * and readers that find no block answer with null or an empty container. Extended data is one
 * buffer chain per application, which writeXData and readXData carry through a filer. Graphics
 * nodes are looked up by the database's current view name and are told the record's change flag
 * whenever it is marked or a node is stored.
 */
#include "QnDbImpObject.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "QnDbExtents.h"
#include "QnDbFiler.h"
#include "QnDbObjectReactor.h"
#include "QnGsNode.h"
#include "VyDbDatabase.h"
#include "resbuf.h"
#include "resbuf_internal.h"

namespace {

constexpr size_t kAppNameChars = 132;

// Nodes that setXData may match: the known codes, compared by value.
bool sameBuffer(const resbuf* a, const resbuf* b)
{
    // A stored node of a type outside these four never matches, so it cannot be the point where
    // setXData splices.
    switch (a->type) {
    case kResbufShort:
    case kResbufText:
    case kResbufPoint:
    case kResbufLong:
        return vyrb::sameNode(a, b);
    default:
        return false;
    }
}

// The names held by records, each under its own text. Never destroyed:
// records may still let their names go while the process ends.
struct SharedNames {
    // Guards the map and also the release of a last holder, so an entry found under the lock
    // cannot be freed before its count is raised.
    std::mutex mutex;
    std::unordered_map<std::wstring_view, void*> entries;
};

SharedNames& sharedNames()
{
    static SharedNames* const names = new SharedNames;
    return *names;
}

// New objects are coloured by layer; that colour is worked out once and
// copied into each new record.
const VyDbCmColor& byLayerColour()
{
    static const VyDbCmColor colour = [] {
        VyDbCmColor c;
        c.SetColorIndex(VyDbCmColor::kByLayer);
        return c;
    }();
    return colour;
}

// The entry of a view name in a sorted node list, or where it would go.
template <class List> auto nodeAtOrAfter(List& nodes, const CString& viewName)
{
    // The list must be in ascending name order. The result is the first entry not less than the
    // name, so callers still have to test for equality.
    return std::lower_bound(nodes.begin(), nodes.end(), viewName,
                            [](const typename List::value_type& entry, const CString& name) {
                                return entry.first < name;
                            });
}

} // namespace

// Takes the new entry first and switches to it at the end, so a failed allocation throws with the
// old name still held.
void QnDbSharedName::assign(const wchar_t* text, size_t n)
{
    if (n == 0) {
        reset();
        return;
    }
    // An unchanged name returns here without touching the lock or the holder count.
    if (m_entry && m_entry->length == n && std::wmemcmp(m_entry->chars(), text, n) == 0)
        return;
    const std::wstring_view key(text, n);
    SharedNames& names = sharedNames();
    Entry* entry = nullptr;
    {
        std::lock_guard<std::mutex> lock(names.mutex);
        const auto found = names.entries.find(key);
        if (found != names.entries.end()) {
            entry = static_cast<Entry*>(found->second);
            // Relaxed order is enough because the lock already orders this against the release of
            // a last holder.
            entry->holders.fetch_add(1, std::memory_order_relaxed);
        } else {
            // One block holds the Entry, the characters and a terminator. With an 8-byte Entry and
            // 4-byte wchar_t, a name of 4 characters takes 8 + 5 * 4 = 28 bytes.
            void* room = ::operator new(sizeof(Entry) + (n + 1) * sizeof(wchar_t));
            entry = ::new (room) Entry{{1}, static_cast<uint32_t>(n)};
            std::wmemcpy(entry->chars(), text, n);
            entry->chars()[n] = L'\0';
            try {
                // The key views the block's own characters, not the caller's text, which may be
                // gone while the entry lives on.
                names.entries.emplace(std::wstring_view(entry->chars(), n), entry);
            } catch (...) {
                entry->~Entry();
                ::operator delete(room);
                throw;
            }
        }
    }
    // The old name goes after the new one is held, as text may be the old.
    reset();
    m_entry = entry;
}

void QnDbSharedName::reset()
{
    Entry* entry = m_entry;
    if (!entry)
        return;
    m_entry = nullptr;
    // Another holder stays: let go without the lock. The last holder lets
    // go under it, so that no look-up finds the entry while it goes.
    uint32_t holders = entry->holders.load(std::memory_order_relaxed);
    // A failed exchange reloads holders, so the loop tries again until its decrement succeeds or
    // the count is down to 1.
    while (holders > 1)
        if (entry->holders.compare_exchange_weak(holders, holders - 1, std::memory_order_release,
                                                 std::memory_order_relaxed))
            return;
    SharedNames& names = sharedNames();
    {
        std::lock_guard<std::mutex> lock(names.mutex);
        // The count is tested again because assign may have taken the entry since it was read. If
        // 1 was seen and another record raised it to 2, this returns 2 and the block stays.
        if (entry->holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        // The key points into the block, so the map entry has to go before the memory does.
        names.entries.erase(std::wstring_view(entry->chars(), entry->length));
    }
    entry->~Entry();
    ::operator delete(entry);
}

QnDbImpObject::QnDbImpObject() : m_color(byLayerColour()) {}

// Deletes what the record owns, with the extras block last because it holds the reactor list. The
// clone filer is not deleted here, so it stays with whoever set it.
QnDbImpObject::~QnDbImpObject()
{
    if (m_extras) {
        delete m_extras->debugInfo;
        m_extras->debugInfo = nullptr;
    }
    delete m_extents;
    m_extents = nullptr;
    if (m_extras) {
        for (auto& entry : m_extras->xdata)
            acutRelRb(entry.second);
        m_extras->xdata.clear();
    }
    if (m_hasNode)
        delete m_node.second;
    m_hasNode = false;
    if (m_moreNodes) {
        for (size_t i = 0; i < m_moreNodes->size(); ++i)
            delete (*m_moreNodes)[i].second;
        m_moreNodes.reset();
    }
    if (m_extras) {
        // A reactor attached more than once is still deleted only once.
        WqArray<QnDbObjectReactor*>& reactors = m_extras->reactors;
        std::set<QnDbObjectReactor*> deleted;
        for (int i = 0; i < reactors.length(); ++i) {
            QnDbObjectReactor* r = reactors[i];
            if (r && deleted.insert(r).second)
                delete r;
        }
        reactors.setLogicalLength(0);
        delete m_extras;
        m_extras = nullptr;
    }
}

// Call this only to write. Readers test m_extras instead, so that asking a plain object for its
// data allocates nothing.
QnDbImpObject::Extras& QnDbImpObject::extras()
{
    if (!m_extras)
        m_extras = new Extras();
    return *m_extras;
}

// The reference is to the live map or, without extras, to a shared empty one. A reference to the
// empty one does not show data stored later.
const std::map<CString, resbuf*>& QnDbImpObject::xDataMap() const
{
    static const std::map<CString, resbuf*> none;
    return m_extras ? m_extras->xdata : none;
}

const WqArray<QnDbObjectReactor*>& QnDbImpObject::reactors() const
{
    static const WqArray<QnDbObjectReactor*> none;
    return m_extras ? m_extras->reactors : none;
}

void QnDbImpObject::setCloneFiler(QnDbFileMemFiler* filer)
{
    // Clearing the filer of a record without extras needs no block, as cloneFiler already answers
    // null there.
    if (filer || m_extras)
        extras().cloneFiler = filer;
}

void QnDbImpObject::setLayerName(const wchar_t* name)
{
    const size_t n = name ? std::wcslen(name) : 0;
    // A null or empty name gives n = 0 and drops the name held. A name of 130 characters is cut to
    // its first 127.
    m_layerName.assign(name, n > kLayerNameChars ? kLayerNameChars : n);
}

void QnDbImpObject::setDebugInfoProvider(QnDbDebugInfoProvider* provider)
{
    // Setting the provider already held must stop here, or the delete below would free the object
    // about to be kept.
    if (provider == debugInfoProvider())
        return;
    Extras& more = extras();
    delete more.debugInfo;
    more.debugInfo = provider;
}

void QnDbImpObject::setCachedExtents(const QnDbExtents& box)
{
    if (!m_extents)
        m_extents = new QnDbExtents(box);
    else
        *m_extents = box;
}

void QnDbImpObject::markChanged()
{
    // Set before the nodes are told, since passChangeToNodes hands them this field.
    m_changeAttribute = 1;
    passChangeToNodes();
}

void QnDbImpObject::passChangeToNodes()
{
    if (m_hasNode) {
        // A node that stores another node while it is told may move the
        // entries into the list: the one entry is told alone.
        if (QnGsNode* node = m_node.second)
            node->setGeometryChanged(m_changeAttribute);
        // Needed even if the node has just moved the entries into the list: falling through would
        // tell them again in the loop below.
        return;
    }
    // By index, the list looked up again at every step: a node that stores
    // another node while it is told stays safe.
    for (size_t i = 0; m_moreNodes && i < m_moreNodes->size(); ++i)
        if (QnGsNode* node = (*m_moreNodes)[i].second)
            node->setGeometryChanged(m_changeAttribute);
}

// ---- extended data -----------------------------------------------------------

Ncad::ErrorStatus QnDbImpObject::setXData(const resbuf* chain)
{
    // Each refusal returns eNotApplicable and leaves the stored chains as they were.
    if (!chain)
        return Ncad::eNotApplicable;
    const wchar_t* app = acedGetAppName();
    if (!app)
        return Ncad::eNotApplicable;
    const CString name(app);
    resbuf* copy = vyCopyRbChain(chain);
    if (!copy)
        return Ncad::eNotApplicable;
    std::map<CString, resbuf*>& xdata = extras().xdata;
    auto it = xdata.find(name);
    if (it == xdata.end()) {
        // The first chain for an application is stored whole. Its first buffer becomes the head
        // that xData skips.
        xdata.emplace(name, copy);
        return Ncad::eOk;
    }
    resbuf* prev = it->second;
    // The search starts at the second buffer, so the head is kept. With A, B, C stored and a new
    // chain X, Y where X equals B, the result is A, X, Y.
    for (resbuf* p = prev ? prev->next : nullptr; p; prev = p, p = p->next) {
        if (sameBuffer(p, copy)) {
            // The replaced buffers belong to whoever holds them (normally the
            // caller that got them from xData); they are only detached.
            prev->next = copy;
            return Ncad::eOk;
        }
    }
    // No buffer matched the start of the new chain, so the copy has no owner and is freed.
    acutRelRb(copy);
    return Ncad::eNotApplicable;
}

// The chain returned still belongs to the record. The name is passed to acdbRegApp only when a
// chain is found.
resbuf* QnDbImpObject::xData(const wchar_t* appName) const
{
    if (!appName)
        return nullptr;
    if (!m_extras)
        return nullptr;
    auto it = m_extras->xdata.find(CString(appName));
    if (it == m_extras->xdata.end() || !it->second)
        return nullptr;
    acdbRegApp(appName);
    return it->second->next;
}

void QnDbImpObject::copyXDataTo(QnDbImpObject& target) const
{
    if (!m_extras)
        return;
    for (const auto& entry : m_extras->xdata) {
        // A name the target already has keeps its own data, and nothing is merged.
        if (!entry.second || target.xDataMap().count(entry.first))
            continue;
        if (resbuf* copy = vyCopyRbChain(entry.second))
            target.extras().xdata.emplace(entry.first, copy);
    }
}

// Ownership of the chain passes in either way, so the caller must not use or free it afterwards.
void QnDbImpObject::adoptXData(const CString& appName, resbuf* chain)
{
    if (!chain)
        return;
    std::map<CString, resbuf*>& xdata = extras().xdata;
    if (xdata.count(appName)) {
        acutRelRb(chain);
        return;
    }
    xdata.emplace(appName, chain);
}

// The old chain is freed before values is copied, so values must not point into it. If a later
// allocation fails, the application is left without data.
void QnDbImpObject::replaceXData(const wchar_t* appName, const resbuf* values)
{
    if (!appName || !*appName)
        return;
    const CString name(appName);
    if (m_extras) {
        auto it = m_extras->xdata.find(name);
        if (it != m_extras->xdata.end()) {
            acutRelRb(it->second);
            m_extras->xdata.erase(it);
        }
    }
    if (!values)
        return;
    resbuf* head = acutNewRb(kResbufText);
    if (!head)
        return;
    head->value.text = vyrb::duplicateText(appName);
    // The name goes in front because xData returns what follows the head, which is then exactly
    // the copied values.
    head->next = vyCopyRbChain(values);
    if (!head->value.text || !head->next) {
        acutRelRb(head);
        return;
    }
    extras().xdata.emplace(name, head);
}

// Writes the number of applications, then for each its name, its buffer count and the buffers. The
// count includes the head: a name buffer with two values is written as 3. This order must match
// readXData.
void QnDbImpObject::writeXData(QnDbFiler* filer) const
{
    const std::map<CString, resbuf*>& xdata = xDataMap();
    filer->writeInt16(static_cast<int16_t>(xdata.size()));
    for (const auto& entry : xdata) {
        filer->writeString(entry.first.c_str());
        int16_t count = 0;
        for (const resbuf* p = entry.second; p; p = p->next)
            ++count;
        filer->writeInt16(count);
        vyrb::writeNodes(filer, entry.second);
    }
}

Ncad::ErrorStatus QnDbImpObject::readXData(QnDbFiler* filer)
{
    int16_t apps = 0;
    filer->readInt16(&apps);
    // Each application takes at least its name count and its entry count.
    if (apps < 0 || !filer->checkCount(static_cast<uint64_t>(apps), 10, 32767))
        return filer->filerStatus() != Ncad::eOk ? filer->filerStatus() : Ncad::eStreamTooLarge;
    for (int a = 0; a < apps; ++a) {
        wchar_t name[kAppNameChars + 1] = {};
        filer->readString(name, kAppNameChars + 1);
        int16_t count = 0;
        filer->readInt16(&count);
        Ncad::ErrorStatus es = filer->filerStatus();
        if (es != Ncad::eOk)
            return es;
        // An application without buffers has nothing more to read, and no entry is made for it.
        if (count <= 0)
            continue;
        resbuf* head = vyrb::readNodes(filer, count);
        if (!head)
            return filer->filerStatus();
        // If the name is already present, from before or from earlier in this block, the present
        // chain stays and the new one is freed.
        adoptXData(CString(name), head);
    }
    return filer->filerStatus();
}

// ---- graphics nodes -------------------------------------------------------------

const CString* QnDbImpObject::currentViewName() const
{
    return m_database ? &m_database->getCurViewName() : nullptr;
}

// Returns a copy of the entries, so a caller can walk it while the record's own list changes. The
// nodes themselves remain the record's.
QnDbImpObject::NodeList QnDbImpObject::gsNodes() const
{
    if (m_hasNode)
        return NodeList{m_node};
    return m_moreNodes ? *m_moreNodes : NodeList();
}

QnGsNode* QnDbImpObject::gsNode() const
{
    const CString* view = currentViewName();
    if (!view)
        return nullptr;
    if (m_hasNode)
        return m_node.first == *view ? m_node.second : nullptr;
    if (!m_moreNodes)
        return nullptr;
    auto it = nodeAtOrAfter(*m_moreNodes, *view);
    // With entries A and C, a search for B lands on C. B is less than C, so the name is absent and
    // the answer is null.
    return it != m_moreNodes->end() && !(*view < it->first) ? it->second : nullptr;
}

// Stores the node under the current view, in place for a single entry and in the sorted list
// otherwise. A node replaced in its entry is not deleted here.
void QnDbImpObject::setGsNode(QnGsNode* node)
{
    // An object outside any database has no view to key the node by.
    const CString* view = currentViewName();
    if (!view)
        return;
    // A null node empties the entry; the entry itself stays until
    // DeleteGsNode removes it.
    if (m_hasNode && m_node.first == *view) {
        m_node.second = node;
    } else if (!m_hasNode && (!m_moreNodes || m_moreNodes->empty())) {
        // Also reached when deletions have emptied the list, which is then dropped, so the record
        // is back to one entry in place.
        m_node = {*view, node};
        m_hasNode = true;
        m_moreNodes.reset();
    } else {
        if (m_hasNode) {
            // A second view: every entry goes into the list.
            m_moreNodes = std::make_unique<NodeList>();
            m_moreNodes->reserve(2);
            m_moreNodes->push_back(std::move(m_node));
            m_node = {CString(), nullptr};
            m_hasNode = false;
        }
        // Inserting at the found position keeps the list in name order, which every search in it
        // relies on.
        auto it = nodeAtOrAfter(*m_moreNodes, *view);
        if (it != m_moreNodes->end() && !(*view < it->first))
            it->second = node;
        else
            m_moreNodes->emplace(it, *view, node);
    }
    passChangeToNodes();
}

// Returns the number of entries removed, 0 or 1. A list cut down to one entry stays a list.
int QnDbImpObject::deleteGsNode(const CString& viewName)
{
    if (m_hasNode) {
        if (!(m_node.first == viewName))
            return 0;
        QnGsNode* node = m_node.second;
        // The entry is cleared before the node is deleted, so a look-up made from the node's
        // destructor no longer finds it.
        m_node = {CString(), nullptr};
        m_hasNode = false;
        delete node;
        return 1;
    }
    if (!m_moreNodes)
        return 0;
    auto it = nodeAtOrAfter(*m_moreNodes, viewName);
    if (it == m_moreNodes->end() || viewName < it->first)
        return 0;
    QnGsNode* node = it->second;
    m_moreNodes->erase(it);
    delete node;
    return 1;
}

// ---- reactors -----------------------------------------------------------------

void QnDbImpObject::addReactor(QnDbObjectReactor* reactor) { extras().reactors.append(reactor); }

// Only detaches the reactor, without deleting it. Those still attached when the record is
// destroyed are deleted with it.
void QnDbImpObject::removeReactor(QnDbObjectReactor* reactor)
{
    if (m_extras)
        m_extras->reactors.remove(reactor);
}
