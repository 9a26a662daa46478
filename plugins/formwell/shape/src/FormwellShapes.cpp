// Registration, construction and field-stream version of the shape classes
// whose own fields are not kept yet.
#include "FormwellShapes.h"

#include "QnDbFiler.h"

namespace {

// Base part, then the version; a newer version is refused.
template <class Base> Ncad::ErrorStatus readAfterBase(Base* self, QnDbFiler* filer, int16_t current)
{
    // The write check comes before the first read, so no field is changed on an object that is not
    // open for write.
    self->assertWriteEnabled();
    // The Base:: qualifier picks Base's own method. A virtual call would land in the derived
    // class's override, which calls this helper again, and would never end.
    const Ncad::ErrorStatus es = self->Base::fileInFields(filer);
    // When the base part fails, the stream position cannot be relied on, so the version is not
    // read at all.
    if (es != Ncad::eOk)
        return es;
    int16_t version = 0;
    filer->readInt16(&version);
    // The version is judged only when the read succeeded. With current 1, a stored 2 gives
    // Ncad::eMakeMeProxy and a stored 1 goes on. Zero and negative versions also pass here, unlike
    // in readBeforeBase.
    if (filer->filerStatus() == Ncad::eOk && version > current)
        return Ncad::eMakeMeProxy;
    // Gives Ncad::eOk for an accepted version, or the error of a failed version read.
    return filer->filerStatus();
}

// The counterpart of readAfterBase: base part, then one Int16. The two must keep the same order
// and width, because the stream holds no field names that could reveal a mismatch.
template <class Base>
Ncad::ErrorStatus writeAfterBase(const Base* self, QnDbFiler* filer, int16_t current)
{
    self->assertReadEnabled();
    // Qualified for the same reason as in readAfterBase: it must reach Base's method and not the
    // override that called this helper.
    const Ncad::ErrorStatus es = self->Base::fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    filer->writeInt16(current);
    // The result of writeInt16 is not looked at above; the filer's status is what tells the caller
    // how the write went.
    return filer->filerStatus();
}

// The version first, then the base part; version 0 gives Ncad::eBadVersion.
template <class Base>
Ncad::ErrorStatus readBeforeBase(Base* self, QnDbFiler* filer, int16_t current)
{
    // Runs ahead of the version read, so an object that is not open for write is caught even when
    // the record would be refused.
    self->assertWriteEnabled();
    int16_t version = 0;
    // A failed read ends here with the object's fields untouched, since the base part has not been
    // read yet.
    if (filer->readInt16(&version) != Ncad::eOk)
        return filer->filerStatus();
    // With current 1, a stored 2 gives Ncad::eMakeMeProxy, a stored 1 goes on to the base part,
    // and 0 or -1 falls to the next test.
    if (version > current)
        return Ncad::eMakeMeProxy;
    // Negative versions are refused along with 0. This is stricter than readVersionFirst in
    // FormwellStream.h, which lets a negative version through as a record with the base part only.
    if (version <= 0)
        return Ncad::eBadVersion;
    // Reached only with a version from 1 to current, so a refused record never changes the base
    // fields.
    const Ncad::ErrorStatus es = self->Base::fileInFields(filer);
    if (es != Ncad::eOk)
        return es;
    return filer->filerStatus();
}

// The counterpart of readBeforeBase. The Int16 must be the first thing written, because the reader
// decides from it whether to touch the base part.
template <class Base>
Ncad::ErrorStatus writeBeforeBase(const Base* self, QnDbFiler* filer, int16_t current)
{
    self->assertReadEnabled();
    filer->writeInt16(current);
    // Runs whatever writeInt16 answered; a base failure is returned as it is, otherwise the
    // filer's status is the answer.
    const Ncad::ErrorStatus es = self->Base::fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    return filer->filerStatus();
}

} // namespace

// The one class here that derives straight from QnDbObject. The parent named in this macro, the
// template argument of both filing methods and the row in kNames have to agree.
VYRX_DEFINE_FULL_MEMBERS(VySpEyePoint, QnDbObject, 1u);
// Defaulted outside the class, so it counts as user-provided: creating an object with empty
// parentheses does not zero its members first, and plain fields need their own initialisers.
VySpEyePoint::VySpEyePoint() = default;
VySpEyePoint::~VySpEyePoint() = default;
// Reader and writer share this constant. After raising it, older records are still accepted, while
// a build with the lower value answers Ncad::eMakeMeProxy to new ones. The value is set here and
// not in the class, so other source files do not see it at compile time.
const int16_t VySpEyePoint::kStreamVersion = 1;
Ncad::ErrorStatus VySpEyePoint::fileInFields(QnDbFiler* filer)
{
    // Names QnDbObject and not VyShapeSymbol, so an eye point's record has no shape-symbol part.
    return readAfterBase<QnDbObject>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpEyePoint::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<QnDbObject>(this, filer, kStreamVersion);
}

// The plain pattern that most classes below repeat: the record is the VyShapeSymbol part followed
// by the Int16 version 1, with no fields of the class's own.
VYRX_DEFINE_FULL_MEMBERS(VySpArc, VyShapeSymbol, 1u);
VySpArc::VySpArc() = default;
VySpArc::~VySpArc() = default;
const int16_t VySpArc::kStreamVersion = 1;
Ncad::ErrorStatus VySpArc::fileInFields(QnDbFiler* filer)
{
    // Expects the filer to stand at the start of the shape-symbol part, and leaves it just after
    // the version when all goes well.
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpArc::fileOutFields(QnDbFiler* filer) const
{
    // A field added to this class would be written after this call and read after the matching one
    // in fileInFields, with kStreamVersion raised so that the reader can tell old records from
    // new.
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpBox, VyShapeSymbol, 1u);
VySpBox::VySpBox() = default;
VySpBox::~VySpBox() = default;
const int16_t VySpBox::kStreamVersion = 1;
Ncad::ErrorStatus VySpBox::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpBox::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpCircle, VyShapeSymbol, 1u);
VySpCircle::VySpCircle() = default;
VySpCircle::~VySpCircle() = default;
const int16_t VySpCircle::kStreamVersion = 1;
Ncad::ErrorStatus VySpCircle::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpCircle::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpComboX, VyShapeSymbol, 1u);
VySpComboX::VySpComboX() = default;
VySpComboX::~VySpComboX() = default;
const int16_t VySpComboX::kStreamVersion = 1;
Ncad::ErrorStatus VySpComboX::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpComboX::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpClipBox, VyShapeSymbol, 1u);
VySpClipBox::VySpClipBox() = default;
VySpClipBox::~VySpClipBox() = default;
const int16_t VySpClipBox::kStreamVersion = 1;
Ncad::ErrorStatus VySpClipBox::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpClipBox::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpCylinder, VyShapeSymbol, 1u);
VySpCylinder::VySpCylinder() = default;
VySpCylinder::~VySpCylinder() = default;
const int16_t VySpCylinder::kStreamVersion = 1;
Ncad::ErrorStatus VySpCylinder::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpCylinder::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpPoint, VyShapeSymbol, 1u);
VySpPoint::VySpPoint() = default;
VySpPoint::~VySpPoint() = default;
const int16_t VySpPoint::kStreamVersion = 1;
Ncad::ErrorStatus VySpPoint::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpPoint::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpPolyline, VyShapeSymbol, 1u);
VySpPolyline::VySpPolyline() = default;
VySpPolyline::~VySpPolyline() = default;
const int16_t VySpPolyline::kStreamVersion = 1;
Ncad::ErrorStatus VySpPolyline::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpPolyline::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpTriangle, VyShapeSymbol, 1u);
VySpTriangle::VySpTriangle() = default;
VySpTriangle::~VySpTriangle() = default;
const int16_t VySpTriangle::kStreamVersion = 1;
Ncad::ErrorStatus VySpTriangle::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpTriangle::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpRoad, VyShapeSymbol, 1u);
VySpRoad::VySpRoad() = default;
VySpRoad::~VySpRoad() = default;
const int16_t VySpRoad::kStreamVersion = 1;
Ncad::ErrorStatus VySpRoad::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpRoad::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpRectFace, VyShapeSymbol, 1u);
VySpRectFace::VySpRectFace() = default;
VySpRectFace::~VySpRectFace() = default;
const int16_t VySpRectFace::kStreamVersion = 1;
Ncad::ErrorStatus VySpRectFace::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpRectFace::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpArcRectFace, VyShapeSymbol, 1u);
VySpArcRectFace::VySpArcRectFace() = default;
VySpArcRectFace::~VySpArcRectFace() = default;
const int16_t VySpArcRectFace::kStreamVersion = 1;
Ncad::ErrorStatus VySpArcRectFace::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpArcRectFace::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VyDriverPathLine, VyShapeSymbol, 1u);
VyDriverPathLine::VyDriverPathLine() = default;
VyDriverPathLine::~VyDriverPathLine() = default;
const int16_t VyDriverPathLine::kStreamVersion = 1;
Ncad::ErrorStatus VyDriverPathLine::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VyDriverPathLine::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

// These filing methods also run for every VySpLight, which files its VySpShape part through them,
// so a change to this layout changes light records too.
VYRX_DEFINE_FULL_MEMBERS(VySpShape, VyShapeSymbol, 1u);
VySpShape::VySpShape() = default;
VySpShape::~VySpShape() = default;
// Two here, where the other classes in the file have 1. The reader accepts 1 and 2 alike and does
// nothing different for them; a stored 3 gives Ncad::eMakeMeProxy.
const int16_t VySpShape::kStreamVersion = 2;
Ncad::ErrorStatus VySpShape::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpShape::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

// Derives from VySpShape, so its record carries two versions: the VyShapeSymbol part, then 2 from
// VySpShape, then 1 from this class.
VYRX_DEFINE_FULL_MEMBERS(VySpLight, VySpShape, 1u);
VySpLight::VySpLight() = default;
VySpLight::~VySpLight() = default;
const int16_t VySpLight::kStreamVersion = 1;
Ncad::ErrorStatus VySpLight::fileInFields(QnDbFiler* filer)
{
    // The template argument must be the direct parent. VyShapeSymbol would compile as well, but
    // the 2 written by VySpShape would then be taken for this class's version and refused, being
    // above 1.
    return readAfterBase<VySpShape>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpLight::fileOutFields(QnDbFiler* filer) const
{
    // Calls VySpShape::fileOutFields, which itself goes through writeAfterBase for VyShapeSymbol,
    // so the parts are written from the outermost ancestor inwards.
    return writeAfterBase<VySpShape>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpSectPline, VyShapeSymbol, 1u);
VySpSectPline::VySpSectPline() = default;
VySpSectPline::~VySpSectPline() = default;
const int16_t VySpSectPline::kStreamVersion = 1;
Ncad::ErrorStatus VySpSectPline::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpSectPline::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

// Has no stream version and no filing methods here, unlike its neighbours, so nothing in this file
// adds a version to its record.
VYRX_DEFINE_FULL_MEMBERS(VySpShadow, VyShapeSymbol, 1u);
VySpShadow::VySpShadow() = default;
VySpShadow::~VySpShadow() = default;

// Spheres and cones put the version ahead of the shape-symbol part. Moving them to the other pair
// of helpers would make existing records unreadable, as the version would be taken for the start
// of the base part.
VYRX_DEFINE_FULL_MEMBERS(VySpSphere, VyShapeSymbol, 1u);
VySpSphere::VySpSphere() = default;
VySpSphere::~VySpSphere() = default;
const int16_t VySpSphere::kStreamVersion = 1;
Ncad::ErrorStatus VySpSphere::fileInFields(QnDbFiler* filer)
{
    // A stored version of 0 fails here with Ncad::eBadVersion, where the classes that file the
    // version last accept it.
    return readBeforeBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpSphere::fileOutFields(QnDbFiler* filer) const
{
    return writeBeforeBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

// Same layout as VySpSphere: version 1 first, then the shape-symbol part.
VYRX_DEFINE_FULL_MEMBERS(VySpCone, VyShapeSymbol, 1u);
VySpCone::VySpCone() = default;
VySpCone::~VySpCone() = default;
const int16_t VySpCone::kStreamVersion = 1;
Ncad::ErrorStatus VySpCone::fileInFields(QnDbFiler* filer)
{
    return readBeforeBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpCone::fileOutFields(QnDbFiler* filer) const
{
    return writeBeforeBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

// From here on the version follows the shape-symbol part again, as in VySpArc.
VYRX_DEFINE_FULL_MEMBERS(VySpText, VyShapeSymbol, 1u);
VySpText::VySpText() = default;
VySpText::~VySpText() = default;
const int16_t VySpText::kStreamVersion = 1;
Ncad::ErrorStatus VySpText::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpText::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpSignBase, VyShapeSymbol, 1u);
VySpSignBase::VySpSignBase() = default;
VySpSignBase::~VySpSignBase() = default;
const int16_t VySpSignBase::kStreamVersion = 1;
Ncad::ErrorStatus VySpSignBase::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpSignBase::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpBillBoard, VyShapeSymbol, 1u);
VySpBillBoard::VySpBillBoard() = default;
VySpBillBoard::~VySpBillBoard() = default;
const int16_t VySpBillBoard::kStreamVersion = 1;
Ncad::ErrorStatus VySpBillBoard::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpBillBoard::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpAutoTransform, VyShapeSymbol, 1u);
VySpAutoTransform::VySpAutoTransform() = default;
VySpAutoTransform::~VySpAutoTransform() = default;
const int16_t VySpAutoTransform::kStreamVersion = 1;
Ncad::ErrorStatus VySpAutoTransform::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpAutoTransform::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

// Files like the VySp classes around it, in spite of the different name prefix.
VYRX_DEFINE_FULL_MEMBERS(CDbGeoSlope, VyShapeSymbol, 1u);
CDbGeoSlope::CDbGeoSlope() = default;
CDbGeoSlope::~CDbGeoSlope() = default;
const int16_t CDbGeoSlope::kStreamVersion = 1;
Ncad::ErrorStatus CDbGeoSlope::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus CDbGeoSlope::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpEllipse, VyShapeSymbol, 1u);
VySpEllipse::VySpEllipse() = default;
VySpEllipse::~VySpEllipse() = default;
const int16_t VySpEllipse::kStreamVersion = 1;
Ncad::ErrorStatus VySpEllipse::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpEllipse::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}

VYRX_DEFINE_FULL_MEMBERS(VySpEllipsoid, VyShapeSymbol, 1u);
VySpEllipsoid::VySpEllipsoid() = default;
VySpEllipsoid::~VySpEllipsoid() = default;
const int16_t VySpEllipsoid::kStreamVersion = 1;
Ncad::ErrorStatus VySpEllipsoid::fileInFields(QnDbFiler* filer)
{
    return readAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
Ncad::ErrorStatus VySpEllipsoid::fileOutFields(QnDbFiler* filer) const
{
    return writeAfterBase<VyShapeSymbol>(this, filer, kStreamVersion);
}
