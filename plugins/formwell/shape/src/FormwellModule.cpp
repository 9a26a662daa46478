// The module entry: registers the shape classes and the "Formwell" service on
// load and removes them on unload.
#include "FormwellModule.h"

#include "FormwellShapes.h"
#include "VyMulSpTriMesh.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VyRxModuleService.h"
#include "VySpTriMesh.h"

namespace {

// Load and unload both pass this one array, so the name taken away on unload is the name that was
// added on load.
const wchar_t kService[] = L"Formwell";

// Each row pairs a class name with its parent's name. The rows follow the order of the calls in
// registerClasses, and the parents agree with the VYRX_DEFINE_FULL_MEMBERS lines in
// FormwellShapes.cpp. A new class needs a row here, an rxInit call and a deleteVyRxClass call,
// since none of the three lists is derived from another.
const formwell::ShapeClassName kNames[] = {
    {L"VySpEyePoint", L"QnDbObject"},
    {L"VySp3ds", L"VyShapeSymbol"},
    {L"VySpArc", L"VyShapeSymbol"},
    {L"VySpBox", L"VyShapeSymbol"},
    {L"VySpCircle", L"VyShapeSymbol"},
    {L"VySpComboX", L"VyShapeSymbol"},
    {L"VySpFbx", L"VyShapeSymbol"},
    {L"VySpClipBox", L"VyShapeSymbol"},
    {L"VySpCylinder", L"VyShapeSymbol"},
    {L"VySpDxf", L"VyShapeSymbol"},
    {L"VySpIve", L"VyShapeSymbol"},
    {L"VySpPoint", L"VyShapeSymbol"},
    {L"VySpPolyline", L"VyShapeSymbol"},
    {L"VySpTriangle", L"VyShapeSymbol"},
    {L"VySpTriMesh", L"VyShapeSymbol"},
    {L"VySpRoad", L"VyShapeSymbol"},
    {L"VySpRectFace", L"VyShapeSymbol"},
    {L"VySpArcRectFace", L"VyShapeSymbol"},
    {L"VyDriverPathLine", L"VyShapeSymbol"},
    {L"VySpShape", L"VyShapeSymbol"},
    {L"VySpLight", L"VySpShape"},
    {L"VySpSectPline", L"VyShapeSymbol"},
    {L"VySpShadow", L"VyShapeSymbol"},
    {L"VySpSphere", L"VyShapeSymbol"},
    {L"VySpCone", L"VyShapeSymbol"},
    {L"VySpText", L"VyShapeSymbol"},
    {L"VySpSignBase", L"VyShapeSymbol"},
    {L"VySpUnivesal", L"VyShapeSymbol"},
    {L"VyMulSpTriMesh", L"VyShapeSymbol"},
    {L"VySpBillBoard", L"VyShapeSymbol"},
    {L"VySpAutoTransform", L"VyShapeSymbol"},
    {L"VySpInflowPoint", L"VyShapeSymbol"},
    {L"VySpMonitoringPoint", L"VyShapeSymbol"},
    {L"VySpChamber", L"VyShapeSymbol"},
    {L"VySpMileageLine", L"VyShapeSymbol"},
    {L"CDbGeoSlope", L"VyShapeSymbol"},
    {L"VySpEllipse", L"VyShapeSymbol"},
    {L"VySpEllipsoid", L"VyShapeSymbol"},
};

// The same pointer goes to vyrxAddModuleService and vyrxRemoveModuleService, so the two calls name
// the same pair.
VyRxObject* gService = nullptr;

// Registers the 38 classes of kNames, parents ahead of children. VyShapeSymbol and QnDbObject are
// parents in that table but are not registered here, so they have to come from elsewhere.
void registerClasses()
{
    VySpEyePoint::rxInit();
    VySp3ds::rxInit();
    VySpArc::rxInit();
    VySpBox::rxInit();
    VySpCircle::rxInit();
    VySpComboX::rxInit();
    VySpFbx::rxInit();
    VySpClipBox::rxInit();
    VySpCylinder::rxInit();
    VySpDxf::rxInit();
    VySpIve::rxInit();
    VySpPoint::rxInit();
    VySpPolyline::rxInit();
    VySpTriangle::rxInit();
    VySpTriMesh::rxInit();
    VySpRoad::rxInit();
    VySpRectFace::rxInit();
    VySpArcRectFace::rxInit();
    VyDriverPathLine::rxInit();
    VySpShape::rxInit(); // before VySpLight, its child
    VySpLight::rxInit();
    VySpSectPline::rxInit();
    VySpShadow::rxInit();
    VySpSphere::rxInit();
    VySpCone::rxInit();
    VySpText::rxInit();
    VySpSignBase::rxInit();
    VySpUnivesal::rxInit();
    VyMulSpTriMesh::rxInit();
    VySpBillBoard::rxInit();
    VySpAutoTransform::rxInit();
    VySpInflowPoint::rxInit();
    VySpMonitoringPoint::rxInit();
    VySpChamber::rxInit();
    VySpMileageLine::rxInit();
    CDbGeoSlope::rxInit();
    VySpEllipse::rxInit();
    VySpEllipsoid::rxInit();
}

// Takes away the same 38 classes that registerClasses adds. Among them only VySpLight has a parent
// from this list, so that pair is the one whose order matters here.
void unregisterClasses()
{
    // deleteVyRxClass skips a class whose descriptor is not found.
    deleteVyRxClass(VyMulSpTriMesh::desc());
    deleteVyRxClass(VySpEyePoint::desc());
    deleteVyRxClass(VySp3ds::desc());
    deleteVyRxClass(VySpArc::desc());
    deleteVyRxClass(VySpBox::desc());
    deleteVyRxClass(VySpCircle::desc());
    deleteVyRxClass(VySpComboX::desc());
    // This class and VySpFbx swap places compared with registration. Both are direct children of
    // VyShapeSymbol, so neither depends on the other.
    deleteVyRxClass(VySpClipBox::desc());
    deleteVyRxClass(VySpFbx::desc());
    deleteVyRxClass(VySpCylinder::desc());
    deleteVyRxClass(VySpDxf::desc());
    deleteVyRxClass(VySpIve::desc());
    deleteVyRxClass(VySpPoint::desc());
    deleteVyRxClass(VySpPolyline::desc());
    deleteVyRxClass(VySpTriangle::desc());
    deleteVyRxClass(VySpTriMesh::desc());
    deleteVyRxClass(VySpRoad::desc());
    deleteVyRxClass(VySpRectFace::desc());
    deleteVyRxClass(VySpArcRectFace::desc());
    deleteVyRxClass(VyDriverPathLine::desc());
    // The child goes before its parent VySpShape, the reverse of registration, so no registered
    // class is left with a deleted parent.
    deleteVyRxClass(VySpLight::desc());
    deleteVyRxClass(VySpShape::desc());
    deleteVyRxClass(VySpSectPline::desc());
    deleteVyRxClass(VySpShadow::desc());
    deleteVyRxClass(VySpSphere::desc());
    deleteVyRxClass(VySpCone::desc());
    deleteVyRxClass(VySpText::desc());
    deleteVyRxClass(VySpSignBase::desc());
    deleteVyRxClass(VySpUnivesal::desc());
    deleteVyRxClass(VySpBillBoard::desc());
    deleteVyRxClass(VySpAutoTransform::desc());
    deleteVyRxClass(VySpInflowPoint::desc());
    deleteVyRxClass(VySpMonitoringPoint::desc());
    deleteVyRxClass(VySpChamber::desc());
    deleteVyRxClass(VySpMileageLine::desc());
    deleteVyRxClass(CDbGeoSlope::desc());
    deleteVyRxClass(VySpEllipse::desc());
    deleteVyRxClass(VySpEllipsoid::desc());
}

} // namespace

namespace formwell {

// Hands out the static table itself, not a copy: the caller must not free it, and it stays valid
// while the module is loaded. The table has no end marker, so the caller needs count to know where
// to stop.
const ShapeClassName* shapeClassNames(int& count)
{
    // Worked out from the array itself: 38 rows give 38 whatever the size of a row, and a row
    // added to kNames is counted without a change here.
    count = static_cast<int>(sizeof kNames / sizeof kNames[0]);
    return kNames;
}

} // namespace formwell

// Acts on the load and unload messages and ignores the others. The answer is 0 on every path, and
// the catch-all keeps C++ exceptions from crossing this C entry point.
extern "C" FORMWELL_API int vyrxEntryPoint(int32_t message, void*)
{
    try {
        if (message == kVyRxLoadModule) {
            registerClasses();
            vyrxAddModuleService(kService, gService);
            // Comes after registerClasses, so that the hierarchy is built with all the new classes
            // and their parents in place.
            vyRxBuildClassHierarchy();
        } else if (message == kVyRxUnloadModule) {
            // Undoes the load steps in reverse: the service goes first, while the classes are
            // still registered.
            vyrxRemoveModuleService(kService, gService);
            unregisterClasses();
        }
    } catch (...) {
        // Registration failures leave the classes unregistered.
    }
    return 0;
}
