/*
 * Registers the run-time class descriptions of the object model and deletes them again.
 * vydbRxInitObjectModel() calls rxInit() on one class after another, and vydbRxUninitObjectModel()
 * gathers the desc() of the same classes and passes each to deleteVyRxClass(). The second list is
 * the exact reverse of the first, so a class added to one belongs at the mirrored place in the
 * other. Neither function keeps state of its own or reports a result.
 */
#include "DbHostApplicationServices.h"
#include "QnDbDictionary.h"
#include "QnDbEntity.h"
#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "QnDbObject.h"
#include "QnDbObjectReactor.h"
#include "QnDbStreamFiler.h"
#include "QnDbVybFiler.h"
#include "QnDbXrecord.h"
#include "QnGiDrawable.h"
#include "QnGiTraits.h"
#include "QnGiWorldDraw.h"
#include "QnGiWorldGeometry.h"
#include "VyDbBlockReference.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbDatabaseReactor.h"
#include "VyDbEntity.h"
#include "VyDbGouJian.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "VyDbSymbolTable.h"
#include "VyDbTextureTable.h"
#include "VyEditorReactor.h"
#include "VyRxClass.h"
#include "VyShapeSymbol.h"
#include "WqLogger.h"

// The order of the calls is the only thing that puts a parent ahead of its children, so a new
// class goes somewhere below the line of its parent.
void vydbRxInitObjectModel()
{
    // Parents before children. The logger front comes first: the logging
    // plug-in registers its writer class under it.
    WqLogger::rxInit();
    QnGiDrawable::rxInit();
    // The entity chain starts here: QnDbObject, then QnDbEntity, then VyDbEntity. Swapping any of
    // these would register a class ahead of the one it builds on.
    QnDbObject::rxInit();
    QnDbEntity::rxInit();
    VyDbEntity::rxInit();
    VyDbGouJian::rxInit();
    VyShapeSymbol::rxInit();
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
    VyDbMaterialTextureTable::rxInit();
    VyDbMaterialTextureTableRecord::rxInit();
    VyDbTextureTable::rxInit();
    VyDbTextureTableRecord::rxInit();
    QnDbFiler::rxInit();
    QnDbFileMemFiler::rxInit();
    QnDbStreamFiler::rxInit();
    QnDbVybFiler::rxInit();
    QnModelFiler::rxInit();
    QnMdOsgFiler::rxInit();
    QnEdJig::rxInit();
    VyDbDictionary::rxInit();
    VyDbDictionaryIterator::rxInit();
    VyDbImpDictionaryIterator::rxInit();
    VyDbXrecord::rxInit();
    VyDbXrecordIterator::rxInit();
    QnGiCommonDraw::rxInit();
    QnGiWorldDraw::rxInit();
    QnGiGeometry::rxInit();
    QnGiWorldGeometry::rxInit();
    QnGiSubEntityTraits::rxInit();
    QnGiDrawableTraits::rxInit();
    // Registered last, and therefore the first entry in the list that vydbRxUninitObjectModel()
    // deletes.
    QnGiNonEntityTraits::rxInit();
}

// The array is filled completely before the loop starts, so each desc() is called while all the
// descriptions still exist, and none is asked for after a deletion has begun. WqLogger, registered
// first, goes last.
void vydbRxUninitObjectModel()
{
    // Children before parents.
    VyRxClass* classes[] = {
        QnGiNonEntityTraits::desc(),
        QnGiDrawableTraits::desc(),
        QnGiSubEntityTraits::desc(),
        QnGiWorldGeometry::desc(),
        QnGiGeometry::desc(),
        QnGiWorldDraw::desc(),
        QnGiCommonDraw::desc(),
        VyDbXrecordIterator::desc(),
        VyDbXrecord::desc(),
        VyDbImpDictionaryIterator::desc(),
        VyDbDictionaryIterator::desc(),
        VyDbDictionary::desc(),
        QnEdJig::desc(),
        QnMdOsgFiler::desc(),
        QnModelFiler::desc(),
        QnDbVybFiler::desc(),
        QnDbStreamFiler::desc(),
        QnDbFileMemFiler::desc(),
        QnDbFiler::desc(),
        VyDbTextureTableRecord::desc(),
        VyDbTextureTable::desc(),
        VyDbMaterialTextureTableRecord::desc(),
        VyDbMaterialTextureTable::desc(),
        VyDbBlockReference::desc(),
        VyDbBlockTableRecord::desc(),
        VyDbBlockTable::desc(),
        VyDbLayerTableRecord::desc(),
        VyDbLayerTable::desc(),
        VyDbSymbolTableRecord::desc(),
        VyDbSymbolTable::desc(),
        VyEditorReactor::desc(),
        VyDbDatabaseReactor::desc(),
        QnDbEntityReactor::desc(),
        QnDbObjectReactor::desc(),
        VyShapeSymbol::desc(),
        VyDbGouJian::desc(),
        VyDbEntity::desc(),
        QnDbEntity::desc(),
        QnDbObject::desc(),
        QnGiDrawable::desc(),
        WqLogger::desc(),
    };
    // Runs from the front of the array, which is what makes its written order the order of
    // deletion. An entry whose desc() gave null is passed over, and the rest are still deleted.
    for (VyRxClass* cls : classes)
        if (cls)
            deleteVyRxClass(cls);
}
