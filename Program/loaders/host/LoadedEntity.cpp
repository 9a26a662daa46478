/*
 * Takes ownership of a reader's new entity and carries it into the database, the GUID index and
 * the caller's list. Properties and layer are set before the database gets the entity; the GUID is
 * registered afterwards, because the index needs the id that the database hands out. Whatever
 * fails before that deletes the entity and leaves guid and added untouched.
 */
#include "LoadedEntity.h"

#include <VyDbDatabase.h>
#include <VyDbEntity.h>

DbObjectId AddLoadedEntity(LoadHost& host, VyDbEntity* entity, const std::wstring& code,
                           const std::wstring& name, const DbObjectId& layer, std::wstring& guid,
                           std::vector<DbObjectId>& added, const EntityExtras& extras)
{
    VyDbDatabase* database = host.database();
    if (!entity || !database) {
        delete entity;
        return DbObjectId();
    }
    CString text = guid.empty() ? host.newGuid() : CString(guid.c_str());
    if (extras.properties == EntityProperties::kAll)
        entity->SetBaseProperties(text, CString(code.c_str()), CString(name.c_str()),
                                  CString(extras.showName.c_str()),
                                  CString(extras.typeCode.c_str()));
    else if (extras.properties == EntityProperties::kGuidOnly)
        entity->SetEntGUID(text);
    if (!layer.isNull())
        entity->setLayer(layer, 1, false);
    DbObjectId id;
    if (database->addWqDbEntity(id, entity) != Ncad::eOk || id.isNull()) {
        delete entity;
        return DbObjectId();
    }
    // registerGuid may change text in place; this copy shows whether the entity needs its GUID
    // written again.
    const CString made = text;
    host.registerGuid(id, text);
    if (text != made && extras.properties != EntityProperties::kNone)
        entity->SetEntGUID(text);
    guid = text.GetString();
    if (extras.beforeClose)
        extras.beforeClose(*entity, guid);
    entity->close();
    added.push_back(id);
    return id;
}
