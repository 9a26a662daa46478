#pragma once
// Observers of single objects. Every notification does nothing; users
// derive and override what they need. An object reactor is handed over to
// the object it is attached to and deleted with it unless removed before.
#include "DbObjectId.h"
#include "OrvandelixExport.h"
#include "VyRxObject.h"

class QnDbObject;
class QnDbEntity;

class ORVANDELIX_API QnDbObjectReactor : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(QnDbObjectReactor);

    QnDbObjectReactor();
    QnDbObjectReactor(const QnDbObjectReactor& other);
    ~QnDbObjectReactor() override;

    virtual void cancelled(const QnDbObject* object);
    virtual void copied(const QnDbObject* object, const QnDbObject* newObject);
    virtual void erased(const QnDbObject* object, int erasing);
    virtual void goodbye(const QnDbObject* object);
    virtual void openedForModify(const QnDbObject* object);
    virtual void modified(const QnDbObject* object);
    virtual void subObjModified(const QnDbObject* object, const QnDbObject* subObject);
    virtual void modifyUndone(const QnDbObject* object);
    virtual void modifiedXData(const QnDbObject* object);
    virtual void unappended(const QnDbObject* object);
    virtual void reappended(const QnDbObject* object);
    virtual void objectClosed(DbObjectId id);
};

class ORVANDELIX_API QnDbEntityReactor : public QnDbObjectReactor {
public:
    VYRX_DECLARE_MEMBERS(QnDbEntityReactor);

    QnDbEntityReactor();
    QnDbEntityReactor(const QnDbEntityReactor& other);
    ~QnDbEntityReactor() override;

    virtual void modifiedGraphics(const QnDbEntity* entity);
    virtual void dragCloneToBeDeleted(const QnDbEntity* original, const QnDbEntity* clone);
};
