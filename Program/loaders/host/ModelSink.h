#pragma once
// Where a load's model goes: the database and its layers, the GUID index
// that finds entities by their GUIDs, the named texts of the database, the
// boxes that placement measures, and the named texts a model brings besides
// entities. A reader adds an entity in one call (add), and makes it from a
// neutral record through the sink's entity factory (make).
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DbObjectId.h"
#include "EntityFactory.h"
#include "EntityRecords.h"
#include "OrvLoadHostExport.h"
#include "vyplat/CString.h"

class QnDbExtents;
class VyDbDatabase;
class VyDbEntity;

// Which base properties an added entity is given.
enum class EntityProperties {
    kAll,      // GUID, code, name, show name and type code
    kGuidOnly, // the GUID alone; the entity's other properties stay
    kNone      // none: the GUID lives only in the index (and where beforeClose puts it)
};

// What an entity brings besides its code and name.
struct EntityExtras {
    EntityProperties properties = EntityProperties::kAll;
    std::wstring showName, typeCode;
    // Sees the added entity, still open, with the GUID the index took.
    std::function<void(VyDbEntity& entity, const std::wstring& guid)> beforeClose;
};

class ORVLOADHOST_API ModelSink {
public:
    virtual ~ModelSink() = default;

    // ---- the database --------------------------------------------------------------
    virtual VyDbDatabase* database() = 0;
    // The layer of the name, added (switched on) when missing; null when
    // there is no database or the layer cannot be added.
    DbObjectId layer(const CString& name);
    // Adds the entity to the database with its base properties (the GUID,
    // `code` as number, `name`, the extras' show name and type code) and,
    // when not null, the layer; registers the GUID (the index may replace a
    // taken one: the entity then carries the replacement, and so does
    // `guid`) and appends the id to `added`. guid "" takes a new one. On
    // failure (no entity, no database, the database refused it) the entity
    // is deleted and a null id answered.
    DbObjectId add(VyDbEntity* entity, const DbObjectId& layer, const std::wstring& code,
                   const std::wstring& name, std::wstring& guid, std::vector<DbObjectId>& added,
                   const EntityExtras& extras = {});

    // ---- entities of records ---------------------------------------------------------
    // The factory that makes this sink's entities.
    virtual const EntityFactory& entities() const = 0;
    // A new entity of the record (see EntityFactory::make).
    template <class Record> VyDbEntity* make(const Record& record) const
    {
        return entities().make(record);
    }
    // A reader is about to make triangle meshes of about this many points
    // and triangles in all: the sink may make room for them at one go.
    virtual void expectTriMeshes(std::size_t /*points*/, std::size_t /*triangles*/) {}
    // Called for every new entity after a load (normals are refined).
    virtual void refineEntity(const DbObjectId& /*id*/) {}
    // The box of an entity as placement measures it; false when it has none
    // (a hidden entity, one without geometry).
    virtual bool entityBox(const DbObjectId& id, QnDbExtents& box) = 0;

    // ---- GUIDs -------------------------------------------------------------------
    // A new GUID text, 36 upper-case hexadecimal characters with dashes.
    virtual CString newGuid() = 0;
    // Registers an entity's GUID; a GUID already taken is replaced in the
    // text.
    virtual void registerGuid(const DbObjectId& id, CString& guid) = 0;
    // Forgets the GUID of an entity that was erased (nothing when the GUID
    // names another entity).
    virtual void unregisterGuid(const DbObjectId& /*id*/, const CString& /*guid*/) {}

    // ---- named texts -------------------------------------------------------------------
    // A named text of the database (group "QnTavrel").
    virtual CString namedText(const CString& group, const CString& key) = 0;
    virtual void setNamedText(const CString& text, const CString& group, const CString& key) = 0;
};

// The sink of a database without a program: the working database (or the
// target one), its own GUID index, named texts in the database's
// named-objects dictionary, entity boxes from the drawn bounds, and a
// factory without entries (no entity class can be made) until a subclass
// brings one.
class ORVLOADHOST_API WorkingModelSink : public ModelSink {
public:
    VyDbDatabase* database() override;
    const EntityFactory& entities() const override;
    // The entity's drawn bounds.
    bool entityBox(const DbObjectId& id, QnDbExtents& box) override;
    // Random GUIDs; callable from any thread.
    CString newGuid() override;
    // The default keeps its own map.
    void registerGuid(const DbObjectId& id, CString& guid) override;
    void unregisterGuid(const DbObjectId& id, const CString& guid) override;
    CString namedText(const CString& group, const CString& key) override;
    void setNamedText(const CString& text, const CString& group, const CString& key) override;

    // The entity a GUID names (null when none, or when it was erased).
    DbObjectId findEntity(const CString& guid) const;
    // Forgets every GUID (the model was closed).
    void clearIndex() { guids.clear(); }

    VyDbDatabase* targetDatabase = nullptr; // null: the working database
    // What the GUID index holds.
    std::map<CString, DbObjectId> guids;
};

// ---- the database's layers and named texts -----------------------------------------------

// The layer of the name in the database's layer table, added (switched on)
// when missing; null when the table cannot be opened or the layer not added.
ORVLOADHOST_API DbObjectId GetOrCreateLayer(VyDbDatabase* db, const CString& name);

// Named texts of a database: one text per key in the group's dictionary of
// the named-objects dictionary. Reading creates nothing and answers "" for a
// key never written; writing replaces the text (false without database).
ORVLOADHOST_API CString GetNamedObjectText(VyDbDatabase* db, const CString& group,
                                           const CString& key);
ORVLOADHOST_API bool SetNamedObjectText(VyDbDatabase* db, const CString& text, const CString& group,
                                        const CString& key);

// The program's working database and its layers, for the shell, the
// geology load and the geology cuts alike. Each opens what it needs by id
// and closes it again.
// The working database; null when the program has none.
ORVLOADHOST_API VyDbDatabase* WorkingDatabase();
// The first live layer named exactly so (case counts); null when none.
ORVLOADHOST_API DbObjectId FindLayerByName(const CString& name);
// The model entities on a layer, in database order (ids emptied first);
// their number.
ORVLOADHOST_API int CollectEntityIdsOnLayer(std::vector<DbObjectId>& ids, const DbObjectId& layer);
// Erases a layer that nothing uses (no model entity on it, not marked in
// use), unless its name holds "|" after its first character; false when it
// stays.
ORVLOADHOST_API bool EraseLayerIfUnused(const DbObjectId& layer);
