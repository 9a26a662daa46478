#include "DbHostApplicationServices.h"
#include "QnDbEntity.h"
#include "QnDbObject.h"
#include "QnDbObjectReactor.h"
#include "QnGiDrawable.h"
#include "VyDbBlockReference.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbDatabaseReactor.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "VyDbSymbolTable.h"
#include "VyEditorReactor.h"
#include "VyRxClass.h"

void vydbRxInitObjectModel()
{
    // Parents before children.
    QnGiDrawable::rxInit();
    QnDbObject::rxInit();
    QnDbEntity::rxInit();
    QnDbObjectReactor::rxInit();
    QnDbEntityReactor::rxInit();
    VyDbDatabaseReactor::rxInit();
    VyEditorReactor::rxInit();
    VyDbSymbolTable::rxInit();
    VyDbSymbolTableRecord::rxInit();
    VyDbLayerTable::rxInit();
    VyDbLayerTableRecord::rxInit();
    VyDbBlockTable::rxInit();
    VyDbBlockTableRecord::rxInit();
    VyDbBlockReference::rxInit();
}

void vydbRxUninitObjectModel()
{
    // Children before parents.
    VyRxClass* classes[] = {
        VyDbBlockReference::desc(),   VyDbBlockTableRecord::desc(), VyDbBlockTable::desc(),
        VyDbLayerTableRecord::desc(), VyDbLayerTable::desc(),       VyDbSymbolTableRecord::desc(),
        VyDbSymbolTable::desc(),      VyEditorReactor::desc(),      VyDbDatabaseReactor::desc(),
        QnDbEntityReactor::desc(),    QnDbObjectReactor::desc(),    QnDbEntity::desc(),
        QnDbObject::desc(),           QnGiDrawable::desc(),
    };
    for (VyRxClass* cls : classes)
        if (cls)
            deleteVyRxClass(cls);
}
