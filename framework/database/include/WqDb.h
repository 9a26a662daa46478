#pragma once
// Small enumerations shared by the object model, the database and the filers.
#include <cstdint>

namespace WqDb {

// How an object was handed out. Only the two values below are ever passed.
enum OpenMode : int32_t {
    kForRead = 0,
    kForWrite = 1,
};

// Entity visibility as stored in the object record.
enum Visibility : uint8_t {
    kVisible = 0,
    kInvisible = 1,
};

enum DragStat : int32_t {
    kDragStart = 0,
    kDragEnd = 1,
    kDragAbort = 2,
};

enum GripStat : int32_t {
    kGripsDone = 0,
    kGripsToBeDeleted = 1,
    kDimDataToBeDeleted = 2,
};

enum Intersect : int32_t {
    kOnBothOperands = 0,
    kExtendThis = 1,
    kExtendArg = 2,
    kExtendBoth = 3,
};

// Insertion units of a block-table record; only the numeric value is kept.
enum UnitsValue : int32_t {
    kUnitsUndefined = 0,
    kUnitsDefault = 3,
};

// Filer kind. Every filer of the framework reports 0.
enum FilerType : int32_t {
    kFileFiler = 0,
};

// Out-parameters of QnDbFiler::dwgVersion; no filer sets them.
enum WqDbFileVersion : int32_t {
    kDbVersionCurrent = 0,
};

enum MaintenanceReleaseVersion : int32_t {
    kMReleaseCurrent = 0,
};

} // namespace WqDb
