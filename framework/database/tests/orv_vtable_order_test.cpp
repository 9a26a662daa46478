// Order of the virtual operations of the object model's classes.
//
// Other libraries and plug-in modules derive from these classes and call
// their virtual operations through the virtual table, so each class's new
// operations must follow the last slot of its base, in the documented order,
// with no slot added in between. Slots are read from pointers to virtual
// members as laid out by the Itanium C++ ABI (1 + byte offset in the table).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QnDbEntity.h"
#include "QnDbObject.h"
#include "QnDbObjectReactor.h"
#include "QnGiImageOperate.h"
#include "QnGiDrawable.h"
#include "QnImage.h"
#include "VyDbBlockReference.h"
#include "VyDbBlockTable.h"
#include "VyDbCmColor.h"
#include "VyDbDatabaseReactor.h"
#include "VyDbEntity.h"
#include "VyDbSymbolTable.h"
#include "WqLogger.h"
#include "resbuf.h"

#if defined(__GXX_ABI_VERSION)

namespace {

// Turns pointers to virtual members into slot numbers of the virtual table and checks that the
// operations a class adds sit directly behind its base's last one. The slot reader feeds a list of
// runs, each made of an anchor slot and the operations expected after it, and a small checker
// compares them one by one. No object is created and no operation is called; the numbers come from
// the member pointers alone. It is compiled only where the compiler defines __GXX_ABI_VERSION,
// since the decoding depends on that layout of member pointers.
template <class C, class F> long slotOf(F C::*member)
{
    // Such a pointer is two words: the function part and an adjustment of the object's address. A
    // compiler with another layout stops here at build time instead of yielding meaningless slots.
    static_assert(sizeof(member) == 2 * sizeof(void*), "Itanium member pointer");
    std::uintptr_t word = 0;
    // Copies the first word only; the adjustment plays no part in the slot. memcpy is used because
    // a member pointer cannot be cast to an integer.
    std::memcpy(&word, &member, sizeof(word));
    // The word of a virtual operation is odd because of the added 1, while the address of an
    // ordinary function is normally even. So an operation that has lost its virtual keyword is
    // caught here. The check does not stop the test, and the number returned after it has failed
    // means nothing.
    EXPECT_EQ(word & 1u, 1u) << "not a virtual operation";
    // Takes off the mark and divides the byte offset by the size of an entry. With 8-byte pointers
    // a word of 17 gives (17 - 1) / 8 = 2, the third entry of the table.
    return static_cast<long>((word - 1) / sizeof(void*));
}

// One stretch of a table that must have no gaps. It may cover two classes, a base and the class
// derived from it, when the second one's operations continue directly after the first one's.
struct SlotRun {
    // Used only in the failure message, to tell which class is out of order.
    std::string name;
    // It is -1 for a class without a base table, so that its first operation must be in slot 0.
    long anchor;             // last slot of the base class
    // Only operations that are new in the class belong here. An override reuses the slot of the
    // base's operation, so listing one would give a number at or before the anchor and fail.
    std::vector<long> slots; // the class's own operations, in order
};

// Operation i must be in slot anchor + 1 + i: with an anchor of 5, three operations have to be in
// 6, 7 and 8. The comparison is relative to the anchor, so slots added further up in a base do not
// fail here but in the base's own run, if it has one. An empty list passes without checking
// anything.
void expectFollows(const SlotRun& run)
{
    // Goes on after a mismatch, so the messages show the kind of change. An operation put in
    // between moves itself out of the list and shifts all later ones, so the first index reported
    // marks the place; two swapped operations report just those two.
    for (size_t i = 0; i < run.slots.size(); ++i)
        EXPECT_EQ(run.slots[i], run.anchor + 1 + static_cast<long>(i))
            << run.name << ": operation " << i << " is out of place";
}

using ES = Ncad::ErrorStatus;

// A failure means that modules built against the earlier order would call the wrong operation,
// without any error from the compiler or linker. Changing the expected list to match the header
// makes the test pass but leaves those modules broken until they are rebuilt.
TEST(VtableOrder, ObjectModelOperationsFollowTheirBase)
{
    // The runs form chains: subWorldDraw ends the QnGiDrawable run and anchors QnDbObject, whose
    // last operation, relevance, anchors the entity, symbol table and block record runs. An
    // operation added at the end of a base therefore needs both its own run and the anchors of its
    // derived classes changed. Overloaded names need the signature spelled out, since the name
    // alone does not say which one is meant, and their order counts too: in WqLogger, open with a
    // path comes before open without one. Where the anchor is -1, a virtual destructor declared
    // first would take two slots and push the first operation from 0 to 2.
    const std::vector<SlotRun> runs = {
        {"QnGiDrawable",
         slotOf(&VyRxObject::comparedTo),
         {slotOf<QnGiDrawable, int() const>(&QnGiDrawable::isPersistent),
          slotOf<QnGiDrawable, DbObjectId()>(&QnGiDrawable::id),
          slotOf<QnGiDrawable, QnGiDrawable::DrawableType()>(&QnGiDrawable::drawableType),
          slotOf<QnGiDrawable, void(QnGsNode*)>(&QnGiDrawable::setGsNode),
          slotOf<QnGiDrawable, QnGsNode*() const>(&QnGiDrawable::gsNode),
          slotOf<QnGiDrawable, int(unsigned long, unsigned long, int)>(&QnGiDrawable::RolloverHit),
          slotOf<QnGiDrawable, int(QnGiWorldDraw*)>(&QnGiDrawable::subWorldDraw)}},
        {"QnDbObject",
         slotOf(&QnGiDrawable::subWorldDraw),
         {slotOf(&QnDbObject::subOpen),
          slotOf(&QnDbObject::subCancel),
          slotOf(&QnDbObject::subClose),
          slotOf(&QnDbObject::subErase),
          slotOf(&QnDbObject::cancelled),
          slotOf(&QnDbObject::copied),
          slotOf(&QnDbObject::erased),
          slotOf(&QnDbObject::goodbye),
          slotOf(&QnDbObject::openedForModify),
          slotOf(&QnDbObject::modified),
          slotOf(&QnDbObject::subObjModified),
          slotOf(&QnDbObject::modifyUndone),
          slotOf(&QnDbObject::modifiedXData),
          slotOf(&QnDbObject::unappended),
          slotOf(&QnDbObject::reappended),
          slotOf(&QnDbObject::objectClosed),
          slotOf(&QnDbObject::modifiedGraphics),
          slotOf(&QnDbObject::fileInFields),
          slotOf(&QnDbObject::fileOutFields),
          slotOf<QnDbObject, resbuf*(const wchar_t*) const>(&QnDbObject::xData),
          slotOf<QnDbObject, ES(const resbuf*)>(&QnDbObject::setXData),
          slotOf(&QnDbObject::drawable),
          slotOf(&QnDbObject::DeleteGsNode),
          slotOf<QnDbObject, ES()>(&QnDbObject::relevance)}},
        {"QnDbEntity",
         slotOf<QnDbObject, ES()>(&QnDbObject::relevance),
         {slotOf<QnDbEntity, ES(const unsigned long&, int)>(&QnDbEntity::setColor),
          slotOf<QnDbEntity, ES(const VyDbCmColor&, int)>(&QnDbEntity::setColor),
          slotOf(&QnDbEntity::setColorIndex),
          slotOf(&QnDbEntity::setTransparency),
          slotOf<QnDbEntity, ES(DbObjectId, int, bool)>(&QnDbEntity::setLayer),
          slotOf<QnDbEntity, ES(const wchar_t*, int, bool)>(&QnDbEntity::setLayer),
          slotOf(&QnDbEntity::setVisibility),
          slotOf(&QnDbEntity::getEcs),
          slotOf(&QnDbEntity::SetRegenButNoAllCreateGeometry),
          slotOf(&QnDbEntity::GetRegenButNoAllCreateGeometry),
          slotOf(&QnDbEntity::transformBy),
          slotOf(&QnDbEntity::dragStatus),
          slotOf(&QnDbEntity::GetDebugInfo),
          slotOf<QnDbEntity, ES(VyDbDatabase*)>(&QnDbEntity::relevance),
          slotOf(&QnDbEntity::setReFlex),
          slotOf(&QnDbEntity::subgetToolTip),
          slotOf(&QnDbEntity::subGetBounds),
          slotOf<QnDbEntity, ES(int, int, const QnGePoint&, const QnGePoint&, const QnGeMatrix&,
                                WqArray<QnGePoint>&, WqArray<int>&) const>(
              &QnDbEntity::subGetOsnapPoints),
          slotOf<QnDbEntity, ES(int, int, const QnGePoint&, const QnGePoint&, const QnGeMatrix&,
                                WqArray<QnGePoint>&, WqArray<int>&, const QnGeMatrix&) const>(
              &QnDbEntity::subGetOsnapPoints),
          slotOf(&QnDbEntity::subTransformBy),
          slotOf(&QnDbEntity::subGetTransformedCopy),
          slotOf(&QnDbEntity::subExplode),
          slotOf(&QnDbEntity::subGetGripPoints),
          slotOf(&QnDbEntity::subMoveGripPointsAt),
          slotOf(&QnDbEntity::subGetStretchPoints),
          slotOf(&QnDbEntity::subMoveStretchPointsAt),
          slotOf(&QnDbEntity::subGetGeomExtents),
          slotOf(&QnDbEntity::subHighlight),
          slotOf(&QnDbEntity::subUnhighlight),
          slotOf(&QnDbEntity::subIntersectWith),
          slotOf(&QnDbEntity::subGetGripEntityUCS),
          slotOf(&QnDbEntity::subGetCompoundObjectTransform),
          slotOf(&QnDbEntity::subIsContentSnappable),
          slotOf(&QnDbEntity::subHideMeForDragging),
          slotOf(&QnDbEntity::subCloneMeForDragging),
          slotOf(&QnDbEntity::subGripStatus),
          slotOf(&QnDbEntity::GetDrawGraphBase)}},
        // Mesh entities: the shape and mesh modules override these by slot.
        {"VyDbEntity",
         slotOf(&QnDbEntity::GetDrawGraphBase),
         {slotOf(&VyDbEntity::UpdateGeomDataToEntityInfo), slotOf(&VyDbEntity::GetSubEnts),
          slotOf(&VyDbEntity::appendEntptrArrToDbDealMaterial),
          slotOf(&VyDbEntity::SetIsCalcRegenedTri), slotOf(&VyDbEntity::GetIsCalcRegenedTri),
          slotOf(&VyDbEntity::SetIsSliceGeom), slotOf(&VyDbEntity::GetIsSliceGeom)}},
        {"VyDbSymbolTable / VyDbBlockTable",
         slotOf<QnDbObject, ES()>(&QnDbObject::relevance),
         {slotOf(&VyDbSymbolTable::ClearArrayNoFree),
          slotOf<VyDbSymbolTable, ES(DbObjectId&)>(&VyDbSymbolTable::relevance),
          slotOf(&VyDbBlockTable::relevanceEntity)}},
        {"VyDbBlockTableRecord",
         slotOf<QnDbObject, ES()>(&QnDbObject::relevance),
         {slotOf(&VyDbBlockTableRecord::dwgOutFields),
          slotOf(&VyDbBlockTableRecord::ClearArrayNoFree)}},
        {"VyDbBlockReference",
         slotOf(&QnDbEntity::GetDrawGraphBase),
         {slotOf(&VyDbBlockReference::setBlockTableRecord),
          slotOf(&VyDbBlockReference::setPosition), slotOf(&VyDbBlockReference::setRotation),
          slotOf(&VyDbBlockReference::setNormal), slotOf(&VyDbBlockReference::isPlanar),
          slotOf(&VyDbBlockReference::setBlockTransform),
          slotOf(&VyDbBlockReference::treatAsWqDbBlockRefForExplode),
          slotOf(&VyDbBlockReference::worldDraw)}},
        {"QnDbObjectReactor / QnDbEntityReactor",
         slotOf(&VyRxObject::comparedTo),
         {slotOf(&QnDbObjectReactor::cancelled), slotOf(&QnDbObjectReactor::copied),
          slotOf(&QnDbObjectReactor::erased), slotOf(&QnDbObjectReactor::goodbye),
          slotOf(&QnDbObjectReactor::openedForModify), slotOf(&QnDbObjectReactor::modified),
          slotOf(&QnDbObjectReactor::subObjModified), slotOf(&QnDbObjectReactor::modifyUndone),
          slotOf(&QnDbObjectReactor::modifiedXData), slotOf(&QnDbObjectReactor::unappended),
          slotOf(&QnDbObjectReactor::reappended), slotOf(&QnDbObjectReactor::objectClosed),
          slotOf(&QnDbEntityReactor::modifiedGraphics),
          slotOf(&QnDbEntityReactor::dragCloneToBeDeleted)}},
        {"VyDbDatabaseReactor",
         slotOf(&VyRxObject::comparedTo),
         {slotOf(&VyDbDatabaseReactor::objectAppended),
          slotOf(&VyDbDatabaseReactor::objectUnAppended),
          slotOf(&VyDbDatabaseReactor::objectReAppended),
          slotOf(&VyDbDatabaseReactor::objectOpenedForModify),
          slotOf(&VyDbDatabaseReactor::objectModified), slotOf(&VyDbDatabaseReactor::objectErased),
          slotOf(&VyDbDatabaseReactor::objectSaved),
          slotOf(&VyDbDatabaseReactor::headerSysVarWillChange),
          slotOf(&VyDbDatabaseReactor::headerSysVarChanged),
          slotOf(&VyDbDatabaseReactor::proxyResurrectionCompleted),
          slotOf(&VyDbDatabaseReactor::goodbye)}},
        // The logging plug-in's writer overrides these by slot.
        {"WqLogger",
         slotOf(&VyRxObject::comparedTo),
         {slotOf<WqLogger, bool(const wchar_t*)>(&WqLogger::open),
          slotOf<WqLogger, bool()>(&WqLogger::open), slotOf(&WqLogger::flush),
          slotOf(&WqLogger::close), slotOf(&WqLogger::isEnabledFor),
          slotOf<WqLogger, void(int, const char*, int, const char*, const wchar_t*)>(
              &WqLogger::subLog),
          slotOf<WqLogger, void(int, const char*, int, const char*, const char*)>(
              &WqLogger::subLog)}},
        // The colour's table holds one operation and no destructor.
        {"VyDbCmColor", -1, {slotOf(&VyDbCmColor::colorNameForDisplay)}},
        // The graphics module implements the image operations by slot; the
        // table has no destructor.
        {"QnGiImageOperate", -1, {slotOf(&QnGiImageOperate::readImage),
                                  slotOf(&QnGiImageOperate::writeImage),
                                  slotOf(&QnGiImageOperate::scaleImage),
                                  slotOf(&QnGiImageOperate::imageSize),
                                  slotOf(&QnGiImageOperate::copySubImage),
                                  slotOf(&QnGiImageOperate::readBytesFromFiler),
                                  slotOf(&QnGiImageOperate::writeBytesToFiler),
                                  slotOf(&QnGiImageOperate::readFileBytes),
                                  slotOf(&QnGiImageOperate::readStreamBytes),
                                  slotOf(&QnGiImageOperate::setFileName),
                                  slotOf(&QnGiImageOperate::imageFromMemory),
                                  slotOf(&QnGiImageOperate::imageFromMemoryEx),
                                  slotOf(&QnGiImageOperate::saveImage),
                                  slotOf(&QnGiImageOperate::releaseImage),
                                  slotOf(&QnGiImageOperate::releaseObject),
                                  slotOf(&QnGiImageOperate::freeBytes),
                                  slotOf(&QnGiImageOperate::imageSizeShort),
                                  slotOf(&QnGiImageOperate::forwardImageRequest),
                                  slotOf(&QnGiImageOperate::workPath),
                                  slotOf(&QnGiImageOperate::setWorkPath),
                                  slotOf(&QnGiImageOperate::texture2D),
                                  slotOf(&QnGiImageOperate::isNonNull)}},
        // An image's table holds its two filing operations and no destructor.
        {"QnImage", -1, {slotOf(&QnImage::fileInFields), slotOf(&QnImage::fileOutFields)}},
    };
    // The slots were all read while the list was being built, so a complaint about an operation
    // that is not virtual appears before these checks and carries no class name. Each run is
    // checked even if an earlier one failed. When a base and its derived classes fail together,
    // start with the base, because a wrong anchor can carry the fault down the chain.
    for (const SlotRun& run : runs)
        expectFollows(run);
}

} // namespace

#endif
