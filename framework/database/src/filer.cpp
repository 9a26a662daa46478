// The filer interface: defaults shared by every filer, the controller
// record, and the class registration of the abstract filer classes.
#include "QnDbFiler.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "DbObjectId.h"
#include "QnGeDriverPathPoint.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "VyRxClass.h"

// Holds what filers have in common: a status that remembers failure, default operations, and
// composite reads and writes built from single numbers. A concrete filer supplies the basic
// operations, such as readDouble and readInt32, and reports trouble through fail. Points, vectors
// and object ids then work on top of these. Code that reads a count should pass it to checkCount
// before it loops or allocates.
DbHandle::~DbHandle() = default;
DbFilerController::~DbFilerController() = default;
VyDbFilerController::~VyDbFilerController() = default;

VYRX_DEFINE_MEMBERS(QnDbFiler, VyRxObject);
VYRX_DEFINE_MEMBERS(QnModelFiler, VyRxObject);
VYRX_DEFINE_MEMBERS(QnMdOsgFiler, VyRxObject);
VYRX_DEFINE_MEMBERS(QnEdJig, VyRxObject);

QnModelFiler::QnModelFiler() = default;
QnModelFiler::~QnModelFiler() = default;
QnMdOsgFiler::QnMdOsgFiler() = default;
QnMdOsgFiler::~QnMdOsgFiler() = default;
QnEdJig::QnEdJig() = default;
QnEdJig::~QnEdJig() = default;

QnDbFiler::QnDbFiler() = default;
QnDbFiler::~QnDbFiler() = default;

Ncad::ErrorStatus QnDbFiler::filerStatus() const { return m_status; }

WqDb::FilerType QnDbFiler::filerType() const { return WqDb::kFileFiler; }

// Overwrites whatever status is there, even an earlier error; fail keeps the first one.
void QnDbFiler::setFilerStatus(Ncad::ErrorStatus status) { m_status = status; }

void QnDbFiler::resetFilerStatus() { m_status = Ncad::eOk; }

Ncad::ErrorStatus QnDbFiler::dwgVersion(WqDb::WqDbFileVersion&,
                                        WqDb::MaintenanceReleaseVersion&) const
{
    return Ncad::eOk;
}

// The first failure stays, so later errors that merely follow from it do not hide the cause. The
// answer is the status kept, which may differ from the one passed.
Ncad::ErrorStatus QnDbFiler::fail(Ncad::ErrorStatus status)
{
    if (m_status == Ncad::eOk)
        m_status = status;
    return m_status;
}

Ncad::ErrorStatus QnDbFiler::readObjectId(DbObjectId* id)
{
    int32_t value = 0;
    Ncad::ErrorStatus es = readInt32(&value);
    // After a failed read the id is set from 0, so the caller is not left with a stale one.
    if (id)
        id->setFromIntId(es == Ncad::eOk ? value : 0);
    return es;
}

Ncad::ErrorStatus QnDbFiler::writeObjectId(const DbObjectId& id)
{
    // Filed as 32 bits, matching readObjectId, so an id comes back unchanged only if it fits in
    // int32_t.
    return writeInt32(static_cast<int32_t>(id.asIntId()));
}

Ncad::ErrorStatus QnDbFiler::readString(wchar_t* buffer)
{
    return readString(buffer, buffer ? kMaxUnboundedStringUnits : 0);
}

Ncad::ErrorStatus QnDbFiler::readString(wchar_t**) { return Ncad::eOk; }

Ncad::ErrorStatus QnDbFiler::readstring(char**) { return Ncad::eOk; }

Ncad::ErrorStatus QnDbFiler::readDbHandle(DbHandle*) { return Ncad::eOk; }

Ncad::ErrorStatus QnDbFiler::writeDbHandle(const DbHandle&) { return Ncad::eOk; }

Ncad::ErrorStatus QnDbFiler::readAddress(void**) { return Ncad::eOk; }

Ncad::ErrorStatus QnDbFiler::writeAddress(const void*) { return Ncad::eOk; }

Ncad::ErrorStatus QnDbFiler::readPoint3d(QnGePoint* point)
{
    double v[3] = {0.0, 0.0, 0.0};
    // All three are read even without a point to fill, which keeps the stream in step. Single
    // results are not looked at, because m_status holds the first failure.
    for (double& d : v)
        readDouble(&d);
    if (point)
        point->set(v[0], v[1], v[2]);
    return m_status;
}

Ncad::ErrorStatus QnDbFiler::writePoint3d(const QnGePoint& point)
{
    writeDouble(point.x);
    writeDouble(point.y);
    return writeDouble(point.z);
}

Ncad::ErrorStatus QnDbFiler::readDriverPathPoint(QnGeDriverPathPoint* point)
{
    double v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // Eight doubles in the order of set(); writeDriverPathPoint files the elements of point.v, so
    // both orders must agree.
    for (double& d : v)
        readDouble(&d);
    if (point)
        point->set(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    return m_status;
}

Ncad::ErrorStatus QnDbFiler::writeDriverPathPoint(const QnGeDriverPathPoint& point)
{
    Ncad::ErrorStatus es = Ncad::eOk;
    for (double d : point.v)
        es = writeDouble(d);
    return es;
}

Ncad::ErrorStatus QnDbFiler::readVector3d(QnGeVector* vector)
{
    double v[3] = {0.0, 0.0, 0.0};
    for (double& d : v)
        readDouble(&d);
    if (vector)
        vector->set(v[0], v[1], v[2]);
    return m_status;
}

Ncad::ErrorStatus QnDbFiler::writeVector3d(const QnGeVector& vector)
{
    writeDouble(vector.x);
    writeDouble(vector.y);
    return writeDouble(vector.z);
}

// A negative answer means the size is not known, and checkCount then leaves out its test against
// the bytes left.
int64_t QnDbFiler::bytesRemaining() const { return -1; }

bool QnDbFiler::checkCount(uint64_t count, uint64_t minBytesPerItem, uint64_t maxCount)
{
    if (failed())
        return false;
    if (count > maxCount) {
        fail(Ncad::eStreamTooLarge);
        return false;
    }
    int64_t left = bytesRemaining();
    // Dividing avoids the overflow that count * minBytesPerItem could have. With 100 bytes left
    // and 22 per item, 4 items pass and 5 do not.
    if (left >= 0 && minBytesPerItem > 0 && count > uint64_t(left) / minBytesPerItem) {
        fail(Ncad::eStreamTooLarge);
        return false;
    }
    return true;
}
