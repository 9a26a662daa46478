/*
 * Gives three families of notification callbacks, for objects, for databases and for editor
 * commands, bodies that do nothing. An event that a reactor class does not handle itself therefore
 * has no effect, and a derived class need only supply the callbacks it cares about. The entity
 * reactor builds on the object reactor and so takes over its callbacks, while the other two are
 * separate branches. No callback here stores an argument, calls another callback or reports a
 * result, so they share no state and need no order of calls.
 */
#include "QnDbObjectReactor.h"
#include "VyDbDatabaseReactor.h"
#include "VyEditorReactor.h"

VYRX_DEFINE_FULL_MEMBERS(QnDbObjectReactor, VyRxObject, 3071u);
VYRX_DEFINE_FULL_MEMBERS(QnDbEntityReactor, QnDbObjectReactor, 3071u);
VYRX_DEFINE_FULL_MEMBERS(VyDbDatabaseReactor, VyRxObject, 3071u);
// The base named here must agree with the one the copy constructor below hands its argument to:
// VyRxEventReactor, not VyRxObject as for the database reactor.
VYRX_DEFINE_FULL_MEMBERS(VyEditorReactor, VyRxEventReactor, 3071u);

QnDbObjectReactor::QnDbObjectReactor() = default;
// Hands other to the base explicitly; a written copy constructor without this initializer would
// default-construct the base part instead.
QnDbObjectReactor::QnDbObjectReactor(const QnDbObjectReactor& other) : VyRxObject(other) {}
QnDbObjectReactor::~QnDbObjectReactor() = default;
void QnDbObjectReactor::cancelled(const QnDbObject*) {}
void QnDbObjectReactor::copied(const QnDbObject*, const QnDbObject*) {}
void QnDbObjectReactor::erased(const QnDbObject*, int) {}
void QnDbObjectReactor::goodbye(const QnDbObject*) {}
void QnDbObjectReactor::openedForModify(const QnDbObject*) {}
void QnDbObjectReactor::modified(const QnDbObject*) {}
void QnDbObjectReactor::subObjModified(const QnDbObject*, const QnDbObject*) {}
void QnDbObjectReactor::modifyUndone(const QnDbObject*) {}
void QnDbObjectReactor::modifiedXData(const QnDbObject*) {}
void QnDbObjectReactor::unappended(const QnDbObject*) {}
void QnDbObjectReactor::reappended(const QnDbObject*) {}
void QnDbObjectReactor::objectClosed(DbObjectId) {}

QnDbEntityReactor::QnDbEntityReactor() = default;
// Copies through QnDbObjectReactor, which in turn passes the source on to VyRxObject.
QnDbEntityReactor::QnDbEntityReactor(const QnDbEntityReactor& other) : QnDbObjectReactor(other) {}
QnDbEntityReactor::~QnDbEntityReactor() = default;
void QnDbEntityReactor::modifiedGraphics(const QnDbEntity*) {}
void QnDbEntityReactor::dragCloneToBeDeleted(const QnDbEntity*, const QnDbEntity*) {}

VyDbDatabaseReactor::VyDbDatabaseReactor() = default;
VyDbDatabaseReactor::VyDbDatabaseReactor(const VyDbDatabaseReactor& other) : VyRxObject(other) {}
VyDbDatabaseReactor::~VyDbDatabaseReactor() = default;
void VyDbDatabaseReactor::objectAppended(const VyDbDatabase*, const QnDbObject*) {}
void VyDbDatabaseReactor::objectUnAppended(const VyDbDatabase*, const QnDbObject*) {}
void VyDbDatabaseReactor::objectReAppended(const VyDbDatabase*, const QnDbObject*) {}
void VyDbDatabaseReactor::objectOpenedForModify(const VyDbDatabase*, const QnDbObject*) {}
void VyDbDatabaseReactor::objectModified(const VyDbDatabase*, const QnDbObject*) {}
void VyDbDatabaseReactor::objectErased(const VyDbDatabase*, const QnDbObject*, int) {}
void VyDbDatabaseReactor::objectSaved(const VyDbDatabase*, const QnDbObject*) {}
void VyDbDatabaseReactor::headerSysVarWillChange(const VyDbDatabase*, const wchar_t*) {}
void VyDbDatabaseReactor::headerSysVarChanged(const VyDbDatabase*, const wchar_t*, int) {}
void VyDbDatabaseReactor::proxyResurrectionCompleted(const VyDbDatabase*, const wchar_t*,
                                                     DbObjectIdArray&)
{
}
void VyDbDatabaseReactor::goodbye(const VyDbDatabase*) {}

VyEditorReactor::VyEditorReactor() = default;
VyEditorReactor::VyEditorReactor(const VyEditorReactor& other) : VyRxEventReactor(other) {}
VyEditorReactor::~VyEditorReactor() = default;
void VyEditorReactor::commandWillStart(const wchar_t*) {}
void VyEditorReactor::commandEnded(const wchar_t*) {}
