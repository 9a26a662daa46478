#pragma once
#include "OrvandelixExport.h"
// The private record of a database object: ids, the entity properties every
// object carries, extended data per application, graphics nodes per view,
// the attached object reactors and a few flags. One record per object, never
// shared; created and deleted by QnDbObject.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "VyDbCmColor.h"
#include "WqArray.h"
#include "WqDb.h"
#include "vyplat/CString.h"

class QnDbExtents;
class QnDbFileMemFiler;
class QnDbFiler;
class QnDbObject;
class QnDbObjectReactor;
class QnGsNode;
class VyDbDatabase;
struct resbuf;

// Provider of debugging text for an entity; nothing in the framework fills it.
class QnDbDebugInfoProvider {
public:
    virtual ~QnDbDebugInfoProvider() = default;
    virtual int debugInfo(char* buffer) = 0;
};

// A layer name held by a record. Records that hold the same name share one
// block for it: nearly every entity of a model sits on one of a few layers,
// so a million entities keep a few names instead of a million copies. The
// block goes when the last record holding it lets it go.
class QnDbSharedName {
public:
    QnDbSharedName() = default;
    ~QnDbSharedName() { reset(); }
    QnDbSharedName(const QnDbSharedName&) = delete;
    QnDbSharedName& operator=(const QnDbSharedName&) = delete;

    // The name, "" while there is none.
    const wchar_t* get() const { return m_entry ? m_entry->chars() : L""; }
    // Holds the first n characters of text (none when n is 0); text may be
    // the name held.
    void assign(const wchar_t* text, size_t n);
    void reset();

private:
    // Followed in its block by the name's characters and a terminator.
    struct Entry {
        std::atomic<uint32_t> holders;
        uint32_t length;
        wchar_t* chars() { return reinterpret_cast<wchar_t*>(this + 1); }
        const wchar_t* chars() const { return reinterpret_cast<const wchar_t*>(this + 1); }
    };
    Entry* m_entry = nullptr;
};

class ORVANDELIX_API QnDbImpObject {
public:
    static constexpr size_t kLayerNameChars = 127; // without the terminator

    QnDbImpObject();
    virtual ~QnDbImpObject();
    QnDbImpObject(const QnDbImpObject&) = delete;
    QnDbImpObject& operator=(const QnDbImpObject&) = delete;

    // ---- ids, owner, database ----------------------------------------------
    DbObjectId& objectId() { return m_objectId; }
    DbObjectId& ownerId() { return m_ownerId; }
    DbObjectId& layerId() { return m_layerId; }
    VyDbDatabase* database() const { return m_database; }
    void setDatabase(VyDbDatabase* db) { m_database = db; }

    // ---- entity properties --------------------------------------------------
    VyDbCmColor& color() { return m_color; }
    const VyDbCmColor& color() const { return m_color; }
    uint16_t transparency() const { return m_transparency; }
    void setTransparency(uint16_t t) { m_transparency = t; }
    const wchar_t* layerName() const { return m_layerName.get(); }
    // Keeps at most 127 characters.
    void setLayerName(const wchar_t* name);
    uint8_t visibility() const { return m_visibility; }
    void setVisibility(uint8_t v) { m_visibility = v; }
    int32_t highlight() const { return m_highlight; }
    void setHighlight(int32_t h) { m_highlight = h; }
    int32_t wink() const { return m_wink; }
    void setWink(int32_t w) { m_wink = w; }
    int16_t xDataNumber() const { return m_xDataNumber; }
    void setXDataNumber(int16_t n) { m_xDataNumber = n; }
    double renderPre() const { return m_renderPre; }
    void setRenderPre(double v) { m_renderPre = v; }
    uint16_t reFlex() const { return m_reFlex; }
    void setReFlex(uint16_t v) { m_reFlex = v; }
    int32_t erased() const { return m_erased; }
    void setErased(int32_t e) { m_erased = e; }
    // Asks the processor to start bringing the record's ids and flags into
    // the cache without waiting for them (for walks over many objects).
    void prefetch() const
    {
        __builtin_prefetch(&m_objectId);
        __builtin_prefetch(reinterpret_cast<const char*>(&m_layerId + 1) - 1);
        __builtin_prefetch(&m_erased);
    }
    // The same for the whole record (ids, flags, database and graphics
    // node alike).
    void prefetchWhole() const
    {
        const char* bytes = reinterpret_cast<const char*>(this);
        for (size_t at = 0; at < sizeof(QnDbImpObject); at += 64)
            __builtin_prefetch(bytes + at);
    }
    QnDbDebugInfoProvider* debugInfoProvider() const
    {
        return m_extras ? m_extras->debugInfo : nullptr;
    }
    // The record takes the provider over.
    void setDebugInfoProvider(QnDbDebugInfoProvider* provider);
    QnDbExtents* cachedExtents() const { return m_extents; }
    // Copies the box into the cache (created on first use).
    void setCachedExtents(const QnDbExtents& box);
    int32_t changeAttribute() const { return m_changeAttribute; }
    void setChangeAttribute(int32_t v) { m_changeAttribute = v; }

    // Sets the change attribute to 1 and passes it to the graphics nodes.
    void markChanged();
    // Every non-null node, in view-name order, gets setGeometryChanged(flag).
    void passChangeToNodes();

    // ---- cloning filer ------------------------------------------------------
    QnDbFileMemFiler* cloneFiler() const { return m_extras ? m_extras->cloneFiler : nullptr; }
    void setCloneFiler(QnDbFileMemFiler* filer);

    // ---- extended data ------------------------------------------------------
    // Stores a copy of the chain under the current registered application.
    // 0 when stored, 1 when nothing was stored.
    Ncad::ErrorStatus setXData(const resbuf* chain);
    // The stored chain after its first buffer (not a copy), or null.
    resbuf* xData(const wchar_t* appName) const;
    // Copies every non-empty chain into the target unless it has the name.
    void copyXDataTo(QnDbImpObject& target) const;
    const std::map<CString, resbuf*>& xDataMap() const;
    // Takes a chain over under the name unless the name is present (then
    // the chain is freed); used by readers.
    void adoptXData(const CString& appName, resbuf* chain);
    // The application's data becomes [name text, copy of values]; null
    // values remove it.
    void replaceXData(const wchar_t* appName, const resbuf* values);
    void writeXData(QnDbFiler* filer) const;
    // Reads an extended-data block; the applications read are added.
    Ncad::ErrorStatus readXData(QnDbFiler* filer);

    // ---- graphics nodes -----------------------------------------------------
    QnGsNode* gsNode() const;
    void setGsNode(QnGsNode* node);
    int deleteGsNode(const CString& viewName);
    // One entry per view name, ordered by name (ordinal, case-sensitive).
    using NodeList = std::vector<std::pair<CString, QnGsNode*>>;
    NodeList gsNodes() const;

    // ---- reactors -----------------------------------------------------------
    void addReactor(QnDbObjectReactor* reactor);
    void removeReactor(QnDbObjectReactor* reactor);
    const WqArray<QnDbObjectReactor*>& reactors() const;

private:
    // What most objects never use: created on first use, so that a plain
    // entity carries one pointer for all of it.
    struct Extras {
        std::map<CString, resbuf*> xdata;
        WqArray<QnDbObjectReactor*> reactors;
        QnDbFileMemFiler* cloneFiler = nullptr;
        QnDbDebugInfoProvider* debugInfo = nullptr;
    };

    const CString* currentViewName() const;
    Extras& extras();

    // Ordered widest first so that the record carries no padding holes.
    DbObjectId m_objectId;
    DbObjectId m_ownerId;
    DbObjectId m_layerId;
    VyDbDatabase* m_database = nullptr;
    double m_renderPre = 0.0;
    QnDbExtents* m_extents = nullptr;
    Extras* m_extras = nullptr;
    QnDbSharedName m_layerName;
    // Nearly every object is shown in one view at most: that view's entry
    // is kept in place (while m_hasNode), and only a second view makes the
    // sorted list of every entry (m_moreNodes; an empty one means no entry).
    std::pair<CString, QnGsNode*> m_node{CString(), nullptr};
    std::unique_ptr<NodeList> m_moreNodes;
    VyDbCmColor m_color;
    int32_t m_highlight = 0;
    int32_t m_wink = 0;
    int32_t m_erased = 0;
    int32_t m_changeAttribute = 0;
    uint16_t m_transparency = 0;
    int16_t m_xDataNumber = -1;
    uint16_t m_reFlex = 0;
    uint8_t m_visibility = WqDb::kVisible;
    bool m_hasNode = false;
};
