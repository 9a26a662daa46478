#pragma once
// QnDbObject: base of every object that lives in an object database.
//
// Open/close protocol: whoever hands out an object only stores the requested
// open mode in it (no count, no lock). Closing an object whose mode is write
// notifies its database's reactors, enters the object once in the database's
// pending modified objects and notifies the object's own reactors; every
// such close notifies again. The object's state beyond its open mode lives in
// its private record (QnDbImpObject).
#include <cstdint>

#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "QnGiDrawable.h"
#include "VyHeapOperators.h"
#include "WqDb.h"

class CString;
class QnDbEntity;
class QnDbFiler;
class QnDbImpObject;
class QnDbObjectReactor;
class VyDbDatabase;
struct resbuf;

class ORVANDELIX_API QnDbObject : public QnGiDrawable, public VyHeapOperators {
public:
    VYRX_DECLARE_MEMBERS(QnDbObject);

    QnDbObject();
    ~QnDbObject() override;

    // A new object of the same class carrying this object's filed fields,
    // with a null id and no database.
    VyRxObject* clone() const override;
    Ncad::ErrorStatus copyFrom(const VyRxObject* other) override;

    int isPersistent() const override;
    DbObjectId id() override;
    DrawableType drawableType() override;
    void setGsNode(QnGsNode* node) override;
    QnGsNode* gsNode() const override;
    int RolloverHit(unsigned long, unsigned long, int) override;
    int subWorldDraw(QnGiWorldDraw* draw) override;

    virtual Ncad::ErrorStatus subOpen(WqDb::OpenMode mode);
    virtual Ncad::ErrorStatus subCancel();
    virtual Ncad::ErrorStatus subClose();
    virtual Ncad::ErrorStatus subErase(int erasing);

    // Notifications: each one is passed to every attached object reactor.
    virtual void cancelled(const QnDbObject* object);
    virtual void copied(const QnDbObject* object, const QnDbObject* newObject);
    virtual void erased(const QnDbObject* object, int erasing);
    virtual void goodbye(const QnDbObject* object);
    virtual void openedForModify(const QnDbObject* object);
    // Also notifies the database reactors (objectModified).
    virtual void modified(const QnDbObject* object);
    virtual void subObjModified(const QnDbObject* object, const QnDbObject* subObject);
    virtual void modifyUndone(const QnDbObject* object);
    virtual void modifiedXData(const QnDbObject* object);
    virtual void unappended(const QnDbObject* object);
    virtual void reappended(const QnDbObject* object);
    virtual void objectClosed(DbObjectId id);
    // Notifies nobody.
    virtual void modifiedGraphics(const QnDbEntity* entity);

    virtual Ncad::ErrorStatus fileInFields(QnDbFiler* filer);
    virtual Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const;

    // Extended data of one application (the stored chain after its first
    // buffer), or null.
    virtual resbuf* xData(const wchar_t* appName) const;
    // Stores extended data under the current registered application.
    virtual Ncad::ErrorStatus setXData(const resbuf* chain);
    // Replaces the extended data of one application: afterwards it holds a
    // copy of `values` (the buffers after the application's name), or
    // nothing when `values` is null. Needs no current document and matches
    // nothing, so a class can keep what its own fields cannot hold beside
    // them. Not virtual: it is the record's, not the class's.
    void replaceXData(const wchar_t* appName, const resbuf* values);

    virtual QnGiDrawable* drawable();
    // Removes and deletes the node stored under the view name; 1 when there
    // was one, else 0.
    virtual int DeleteGsNode(CString& viewName);
    virtual Ncad::ErrorStatus relevance();

    // ---- open/close -------------------------------------------------------
    Ncad::ErrorStatus close();
    Ncad::ErrorStatus cancel() { return Ncad::eOk; }
    Ncad::ErrorStatus upgradeOpen() { return Ncad::eOk; }
    Ncad::ErrorStatus downgradeOpen() { return Ncad::eOk; }
    Ncad::ErrorStatus upgradeFromNotify(int&) { return Ncad::eOk; }
    Ncad::ErrorStatus downgradeToNotify(int) { return Ncad::eOk; }

    WqDb::OpenMode openMode() const { return m_openMode; }
    // What every opener does: store the mode.
    void setOpenMode(WqDb::OpenMode mode) { m_openMode = mode; }

    // Marks the drawing for rebuilding (change attribute 1, passed to the
    // graphics nodes). Both arguments are ignored.
    void assertWriteEnabled(int = 1, int = 1);
    void assertReadEnabled() const {}
    void assertNotifyEnabled() const {}

    // 80 when already erased; otherwise stores the flag, notifies, 0.
    Ncad::ErrorStatus erase(int erasing = 1);
    int isErased() const;

    DbObjectId& objectId() const;
    void objectId(const DbStub* stub);
    DbObjectId ownerId() const;
    VyDbDatabase* database() const;
    QnDbImpObject* ImpObject() const { return m_imp; }

    // The object takes the reactor over: it is deleted with the object
    // unless removed before.
    void addReactor(QnDbObjectReactor* reactor) const;
    void removeReactor(QnDbObjectReactor* reactor) const;

    // The 16-bit extended-data number, filed with the base fields.
    int xData() const;
    void setXData(int number);

    Ncad::ErrorStatus fileIn(QnDbFiler* filer);
    Ncad::ErrorStatus fileOut(QnDbFiler* filer) const;

protected:
    QnDbObject(const QnDbObject&) = delete;
    QnDbObject& operator=(const QnDbObject&) = delete;

    // Shared by QnDbObject::subClose and QnDbEntity::subClose.
    Ncad::ErrorStatus closeInto(bool asEntity);

private:
    WqDb::OpenMode m_openMode = WqDb::kForWrite;
    QnDbImpObject* m_imp = nullptr;
};
