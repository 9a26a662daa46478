/*
 * Callback interface through which a database reports changes to its objects and header variables.
 * A listener derives from it, overrides the notifications it needs and registers with
 * VyDbDatabase::addReactor.
 */
#pragma once
// Observer of a whole database. Every notification does nothing. A reactor
// still registered when its database is destroyed is deleted with it.
#include "DbObjectId.h"
#include "OrvandelixExport.h"
#include "VyRxObject.h"
#include "WqArray.h"

class QnDbObject;
class VyDbDatabase;

class ORVANDELIX_API VyDbDatabaseReactor : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyDbDatabaseReactor);

    VyDbDatabaseReactor();
    VyDbDatabaseReactor(const VyDbDatabaseReactor& other);
    // Virtual, so deleting through a base pointer runs the derived destructor; a reactor not
    // allocated with new must be taken off with removeReactor before its database goes.
    ~VyDbDatabaseReactor() override;

    // When a whole file is read, these calls come only after the new content has replaced the old.
    virtual void objectAppended(const VyDbDatabase* db, const QnDbObject* object);
    virtual void objectUnAppended(const VyDbDatabase* db, const QnDbObject* object);
    virtual void objectReAppended(const VyDbDatabase* db, const QnDbObject* object);
    virtual void objectOpenedForModify(const VyDbDatabase* db, const QnDbObject* object);
    virtual void objectModified(const VyDbDatabase* db, const QnDbObject* object);
    virtual void objectErased(const VyDbDatabase* db, const QnDbObject* object, int erased);
    virtual void objectSaved(const VyDbDatabase* db, const QnDbObject* object);
    virtual void headerSysVarWillChange(const VyDbDatabase* db, const wchar_t* name);
    virtual void headerSysVarChanged(const VyDbDatabase* db, const wchar_t* name, int success);
    // The array is passed by non-const reference, so an override can change the caller's list.
    virtual void proxyResurrectionCompleted(const VyDbDatabase* db, const wchar_t* appName,
                                            DbObjectIdArray& objects);
    virtual void goodbye(const VyDbDatabase* db);
};
