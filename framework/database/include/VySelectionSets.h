#pragma once
// Selection, hide and wink sets of the current document, shared between the
// framework, the graphics module and the program. The sets are ordered by
// the id number; the graphics module edits them through the pointers the
// GetCurrent* functions return, the framework only reads them.
#include <set>
#include <vector>

#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "QnGePoint.h"
#include "WqArray.h"

class QnDbExtents;

// Pointers into the current document's record; null without one.
ORVANDELIX_API std::set<DbObjectId>* GetCurrentSelectionSet();
ORVANDELIX_API std::set<DbObjectId>* GetCurrentUnSelectionSet();
ORVANDELIX_API std::set<DbObjectId>* GetCurrentHideSet();
ORVANDELIX_API std::set<DbObjectId>* GetCurrentUnHideSet();
ORVANDELIX_API std::set<DbObjectId>* GetCurrentWinkSet();
ORVANDELIX_API std::set<DbObjectId>* GetCurrentUnWinkSet();
// The entities under the last pick, in pick order.
ORVANDELIX_API std::vector<DbObjectId>* GetCurrentSortIntersectEnt();

// Copies the set's ids that have a resident object, in id order: 0, or 3
// (empty array) without a current record.
ORVANDELIX_API Ncad::ErrorStatus acedGetCurrentSelectionSet(DbObjectIdArray& ids);
ORVANDELIX_API Ncad::ErrorStatus acedGetCurrentUnSelectionSet(DbObjectIdArray& ids);
ORVANDELIX_API Ncad::ErrorStatus acedGetCurrentHideSet(DbObjectIdArray& ids);
ORVANDELIX_API Ncad::ErrorStatus acedGetCurrentUnHideSet(DbObjectIdArray& ids);
// 0 only when at least one id was copied, else 3.
ORVANDELIX_API Ncad::ErrorStatus acedGetCurrentWinkSet(DbObjectIdArray& ids);
ORVANDELIX_API Ncad::ErrorStatus acedGetCurrentWinkSetValid();
// 1, or -1 without a current record.
ORVANDELIX_API int acedGetPoint(const void* reserved1, const void* reserved2, double result[3]);
ORVANDELIX_API int acedSetPoint(double x, double y, double z);

// Act on each entity that opens for write (others are skipped) and record
// it as modified, so that the next hand-over redraws it.
// Marks selected (highlight flag 1); always 1.
ORVANDELIX_API int vyedSSel(const DbObjectIdArray& ids);
// Invisible / visible; always 1.
ORVANDELIX_API int vyedSHide(const DbObjectIdArray& ids);
ORVANDELIX_API int vyedSShow(const DbObjectIdArray& ids);
// Clears the highlight flag and notifies; always 0.
ORVANDELIX_API int vyedSSFree(const DbObjectIdArray& ids);
// Appends the ids of the working database's selected entities; always 0.
ORVANDELIX_API int vyedSSGet(DbObjectIdArray& ids);

// The union of the bounds of the visible entities among ids (lights are
// left out); the empty box at the origin when none qualifies.
ORVANDELIX_API void GloGetGroupIdQnExtendsBaseUI(const DbObjectIdArray& ids, QnDbExtents& extents);
// The model's extents: the bounds (as GloGetGroupIdQnExtendsBaseUI gives
// them) of every entity of the working database. False when the database
// holds no entity (the box is then the empty one at the origin).
ORVANDELIX_API bool vyModelExtents(QnDbExtents& extents);
// While one lives on a thread, the model's extents are measured there once,
// by the first vyModelExtents, and every later one on that thread answers
// that box: a camera placement and the zoom that follows it measure the
// model once. The database must not change while it lives; guards nest.
class ORVANDELIX_API VyModelExtentsOnce {
public:
    VyModelExtentsOnce();
    ~VyModelExtentsOnce();
    VyModelExtentsOnce(const VyModelExtentsOnce&) = delete;
    VyModelExtentsOnce& operator=(const VyModelExtentsOnce&) = delete;
};
// How many times vyModelExtents has measured the model (on any thread)
// since the process started.
ORVANDELIX_API unsigned long vyModelExtentsMeasured();
// Camera for a box (minimum, maximum, centre) seen from a standard view:
// 0 left, 1 front, 2 right, 3 back, 4 top, 5 bottom, 6 left-front,
// 7 right-front, 8 left-back, 9 right-back. Another view sets only target.
ORVANDELIX_API void GetPointEyeTargeUpQnExtendsAPI(const QnGePoint box[3], int view, QnGePoint& eye,
                                                   QnGePoint& target, QnGePoint& up);
