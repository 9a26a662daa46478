/*
 * Gives database objects their identity, filing, cloning, reactors and erase state, nearly all of
 * it stored in an imp object that each instance owns. Filing writes a version followed by the ids
 * and extended data, and reading accepts the same order. clone() is built on that pair of methods,
 * so whatever a class does not file is missing from its copies. Events go to the reactors attached
 * to the object on which the method is called, and modified() also tells the database. Closing
 * after a write informs the database first and the reactors last.
 */
#include "QnDbObject.h"

#include "DbHostApplicationServices.h"
#include "QnDbEntity.h"
#include "QnDbFiler.h"
#include "QnDbImpObject.h"
#include "QnDbMemoryFiler.h"
#include "QnDbObjectReactor.h"
#include "VyDbDatabase.h"
#include "VyDbDatabaseReactor.h"
#include "VyDbImpDatabase.h"
#include "VyRxClass.h"

VYRX_DEFINE_MEMBERS(QnDbObject, QnGiDrawable);

namespace {

// Version 1 streams are still read; they lack the extended data and the reserve.
constexpr int16_t kObjectStreamVersion = 2;

// Calls f on every attached reactor: the count is read before the walk, empty
// entries are skipped, and a list that shrank during the walk ends it early.
template <class F> void forEachReactor(const QnDbImpObject* imp, F f)
{
    const WqArray<QnDbObjectReactor*>& list = imp->reactors();
    const int count = list.length();
    for (int i = 0; i < count && i < list.length(); ++i) {
        QnDbObjectReactor* r = list[i];
        if (r)
            f(r);
    }
}

} // namespace

QnDbObject::QnDbObject() : m_imp(new QnDbImpObject()) {}

QnDbObject::~QnDbObject()
{
    if (m_imp) {
        // The clone filer is reached only through the imp object, so it is deleted first, and the
        // pointer is cleared before the imp object itself goes.
        delete m_imp->cloneFiler();
        m_imp->setCloneFiler(nullptr);
        delete m_imp;
        m_imp = nullptr;
    }
}

// Copies by filing the object out to memory and reading it into a new instance of its runtime
// class. The caller owns the result; null means that the class is unknown or creates nothing
// usable.
VyRxObject* QnDbObject::clone() const
{
    VyRxClass* cls = isA();
    if (!cls)
        return nullptr;
    VyRxObject* made = cls->create();
    QnDbObject* copy = QnDbObject::cast(made);
    if (!copy) {
        delete made;
        return nullptr;
    }
    QnDbFileMemFiler* filer = m_imp->cloneFiler();
    // The filer is made on the first clone and kept for later ones, which is why its status and
    // position are reset before each use.
    if (!filer) {
        filer = new QnDbFileMemFiler();
        m_imp->setCloneFiler(filer);
    }
    filer->resetFilerStatus();
    filer->seek(0, 0);
    fileOutFields(filer);
    // Back to the start, so that the copy reads what was just written.
    filer->seek(0, 0);
    copy->fileInFields(filer);
    filer->resetFilerStatus();
    // The stream carried this object's id and reading bound it to the copy. It is cleared so that
    // two objects do not claim one id.
    if (!copy->objectId().isNull())
        copy->objectId().setNull();
    return copy;
}

Ncad::ErrorStatus QnDbObject::copyFrom(const VyRxObject*) { return Ncad::eOk; }

int QnDbObject::isPersistent() const { return 1; }

DbObjectId QnDbObject::id() { return DbObjectId(); }

QnGiDrawable::DrawableType QnDbObject::drawableType() { return kGeometry; }

void QnDbObject::setGsNode(QnGsNode* node) { m_imp->setGsNode(node); }

QnGsNode* QnDbObject::gsNode() const { return m_imp->gsNode(); }

int QnDbObject::RolloverHit(unsigned long, unsigned long, int) { return 0; }

int QnDbObject::subWorldDraw(QnGiWorldDraw*) { return 1; }

Ncad::ErrorStatus QnDbObject::subOpen(WqDb::OpenMode) { return Ncad::eOk; }

Ncad::ErrorStatus QnDbObject::subCancel() { return Ncad::eOk; }

Ncad::ErrorStatus QnDbObject::subClose() { return closeInto(false); }

Ncad::ErrorStatus QnDbObject::closeInto(bool asEntity)
{
    // Only an object opened for writing has anything to report; closing after a read does nothing.
    if (m_openMode != WqDb::kForWrite)
        return Ncad::eOk;
    VyDbDatabase* db = database();
    // An object outside a database is reported to the working one.
    if (!db)
        db = dbHostApplicationServices()->workingDatabase();
    if (!db)
        return Ncad::eOk;
    VyDbImpDatabase* imp = db->ImpDb();
    imp->notifyObjectModified(this);
    // The cast is unchecked, so true may be passed only by an entity, as QnDbEntity::subClose
    // does.
    if (asEntity)
        imp->addPendingModifiedEntity(static_cast<QnDbEntity*>(this));
    else
        imp->addPendingModifiedObject(this);
    openedForModify(this);
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbObject::subErase(int) { return Ncad::eOk; }

void QnDbObject::cancelled(const QnDbObject* object)
{
    forEachReactor(m_imp, [&](QnDbObjectReactor* r) { r->cancelled(object); });
}

void QnDbObject::copied(const QnDbObject* object, const QnDbObject* newObject)
{
    forEachReactor(m_imp, [&](QnDbObjectReactor* r) { r->copied(object, newObject); });
}

void QnDbObject::erased(const QnDbObject* object, int erasing)
{
    forEachReactor(m_imp, [&](QnDbObjectReactor* r) { r->erased(object, erasing); });
}

void QnDbObject::goodbye(const QnDbObject* object)
{
    forEachReactor(m_imp, [&](QnDbObjectReactor* r) { r->goodbye(object); });
}

void QnDbObject::openedForModify(const QnDbObject* object)
{
    forEachReactor(m_imp, [&](QnDbObjectReactor* r) { r->openedForModify(object); });
}

void QnDbObject::modified(const QnDbObject* object)
{
    forEachReactor(m_imp, [&](QnDbObjectReactor* r) { r->modified(object); });
    // Unlike closeInto, this does not fall back to the working database.
    if (VyDbDatabase* db = database())
        db->ImpDb()->notifyObjectModified(object);
}

void QnDbObject::subObjModified(const QnDbObject* object, const QnDbObject* subObject)
{
    forEachReactor(m_imp, [&](QnDbObjectReactor* r) { r->subObjModified(object, subObject); });
}

void QnDbObject::modifyUndone(const QnDbObject* object)
{
    forEachReactor(m_imp, [&](QnDbObjectReactor* r) { r->modifyUndone(object); });
}

void QnDbObject::modifiedXData(const QnDbObject* object)
{
    forEachReactor(m_imp, [&](QnDbObjectReactor* r) { r->modifiedXData(object); });
}

void QnDbObject::unappended(const QnDbObject* object)
{
    forEachReactor(m_imp, [&](QnDbObjectReactor* r) { r->unappended(object); });
}

void QnDbObject::reappended(const QnDbObject* object)
{
    forEachReactor(m_imp, [&](QnDbObjectReactor* r) { r->reappended(object); });
}

void QnDbObject::objectClosed(DbObjectId id)
{
    forEachReactor(m_imp, [&](QnDbObjectReactor* r) { r->objectClosed(DbObjectId(id)); });
}

void QnDbObject::modifiedGraphics(const QnDbEntity*) {}

Ncad::ErrorStatus QnDbObject::fileOutFields(QnDbFiler* filer) const
{
    // The order here is the stream layout that fileInFields expects. Derived classes such as
    // QnDbEntity add their own version and fields after it.
    filer->writeInt16(kObjectStreamVersion);
    filer->writeObjectId(m_imp->objectId());
    filer->writeObjectId(m_imp->ownerId());
    filer->writeObjectId(m_imp->layerId());
    filer->writeInt16(m_imp->xDataNumber());
    m_imp->writeXData(filer);
    for (int i = 0; i < 8; ++i)
        filer->writeInt16(0);
    return filer->filerStatus();
}

Ncad::ErrorStatus QnDbObject::fileInFields(QnDbFiler* filer)
{
    m_imp->markChanged();
    int16_t version = 0;
    filer->readInt16(&version);
    Ncad::ErrorStatus es = filer->filerStatus();
    if (es != Ncad::eOk)
        return es;
    // Anything above 2 is refused before further fields are read, leaving the ids as they were.
    if (version > kObjectStreamVersion)
        return Ncad::eMakeMeProxy;
    if (version <= 0)
        return filer->filerStatus();

    // The ids are read into locals and stored only if all of them arrived without error.
    DbObjectId ownId;
    DbObjectId owner(m_imp->ownerId());
    DbObjectId layer(m_imp->layerId());
    int16_t xNumber = 0;
    filer->readObjectId(&ownId);
    filer->readObjectId(&owner);
    filer->readObjectId(&layer);
    filer->readInt16(&xNumber);
    es = filer->filerStatus();
    if (es != Ncad::eOk)
        return es;
    // bind ties the id to this very object, while the owner and layer receive only integer ids
    // that relevance() handles later.
    m_imp->objectId().bind(ownId.asIntId(), this);
    m_imp->ownerId().setFromIntId(owner.asIntId());
    m_imp->layerId().setFromIntId(layer.asIntId());
    m_imp->setXDataNumber(xNumber);
    if (version == 2) {
        es = m_imp->readXData(filer);
        if (es != Ncad::eOk)
            return es;
        // Reads past the eight zero values written as a reserve, so that a derived class starts at
        // its own version.
        int16_t reserved = 0;
        for (int i = 0; i < 8; ++i)
            filer->readInt16(&reserved);
    }
    return filer->filerStatus();
}

resbuf* QnDbObject::xData(const wchar_t* appName) const { return m_imp->xData(appName); }

Ncad::ErrorStatus QnDbObject::setXData(const resbuf* chain) { return m_imp->setXData(chain); }

void QnDbObject::replaceXData(const wchar_t* appName, const resbuf* values)
{
    m_imp->replaceXData(appName, values);
}

QnGiDrawable* QnDbObject::drawable() { return nullptr; }

int QnDbObject::DeleteGsNode(CString& viewName) { return m_imp->deleteGsNode(viewName); }

Ncad::ErrorStatus QnDbObject::relevance() { return Ncad::eOk; }

Ncad::ErrorStatus QnDbObject::close() { return subClose(); }

// Marks the object as changed; the open mode is not examined.
void QnDbObject::assertWriteEnabled(int, int) { m_imp->markChanged(); }

Ncad::ErrorStatus QnDbObject::erase(int erasing)
{
    // An erased object is turned away whatever the argument, so erase(0) does not bring it back.
    // On a live object erase(0) keeps it live but still calls the reactors.
    if (m_imp->erased() != 0)
        return Ncad::eWasErased;
    m_imp->setErased(erasing);
    erased(this, erasing);
    return Ncad::eOk;
}

int QnDbObject::isErased() const { return m_imp->erased(); }

DbObjectId& QnDbObject::objectId() const { return m_imp->objectId(); }

void QnDbObject::objectId(const DbStub* stub) { m_imp->objectId() = stub; }

DbObjectId QnDbObject::ownerId() const { return m_imp->ownerId(); }

VyDbDatabase* QnDbObject::database() const { return m_imp->database(); }

void QnDbObject::addReactor(QnDbObjectReactor* reactor) const { m_imp->addReactor(reactor); }

void QnDbObject::removeReactor(QnDbObjectReactor* reactor) const { m_imp->removeReactor(reactor); }

// This overload returns the stored number, not the data chain that the one with an application
// name gives.
int QnDbObject::xData() const { return m_imp->xDataNumber(); }

// Kept in 16 bits, so 70000 would be stored as 4464.
void QnDbObject::setXData(int number) { m_imp->setXDataNumber(static_cast<int16_t>(number)); }

Ncad::ErrorStatus QnDbObject::fileIn(QnDbFiler* filer) { return fileInFields(filer); }

Ncad::ErrorStatus QnDbObject::fileOut(QnDbFiler* filer) const { return fileOutFields(filer); }
