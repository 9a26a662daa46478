// Component and shape-symbol entities: each files one version number of its
// own behind the mesh entity stream.
#include "GsUtilsLookup.h"
#include "QnDbFiler.h"
#include "QnGsUtils.h"
#include "VyDbGouJian.h"
#include "VyShapeSymbol.h"

VYRX_DEFINE_MEMBERS(VyDbGouJian, VyDbEntity);
VYRX_DEFINE_MEMBERS(VyShapeSymbol, VyDbEntity);

namespace {

constexpr int16_t kSymbolStreamVersion = 1;

// The current graphics utilities, when there are any, are told file version 1 before the int16
// goes to the filer. Without them only that step is skipped, and the filer's status is the result
// either way.
Ncad::ErrorStatus writeOwnVersion(QnDbFiler* filer)
{
    if (QnGsUtils* utils = orv::currentGsUtils())
        utils->SetFileVersion(1);
    filer->writeInt16(kSymbolStreamVersion);
    return filer->filerStatus();
}

Ncad::ErrorStatus readOwnVersion(QnDbFiler* filer)
{
    // Returning here leaves the stream position where the base class stopped.
    if (!orv::entityStreamsCarryFields())
        return Ncad::eOk;
    int16_t version = 0;
    filer->readInt16(&version);
    const Ncad::ErrorStatus es = filer->filerStatus();
    // Only a newer version is refused: 2 gives eMakeMeProxy, while 1 or 0 passes. A failed read is
    // reported as the filer's own error instead.
    if (es == Ncad::eOk && version > kSymbolStreamVersion)
        return Ncad::eMakeMeProxy;
    return es;
}

} // namespace

VyDbGouJian::VyDbGouJian() = default;
VyDbGouJian::~VyDbGouJian() = default;

Ncad::ErrorStatus VyDbGouJian::fileOutFields(QnDbFiler* filer) const
{
    // Base fields go first and the version follows; fileInFields reads in the same order, so the
    // two must change together.
    const Ncad::ErrorStatus es = VyDbEntity::fileOutFields(filer);
    return es != Ncad::eOk ? es : writeOwnVersion(filer);
}

Ncad::ErrorStatus VyDbGouJian::fileInFields(QnDbFiler* filer)
{
    const Ncad::ErrorStatus es = VyDbEntity::fileInFields(filer);
    return es != Ncad::eOk ? es : readOwnVersion(filer);
}

VyShapeSymbol::VyShapeSymbol() = default;
VyShapeSymbol::~VyShapeSymbol() = default;

Ncad::ErrorStatus VyShapeSymbol::fileOutFields(QnDbFiler* filer) const
{
    const Ncad::ErrorStatus es = VyDbEntity::fileOutFields(filer);
    return es != Ncad::eOk ? es : writeOwnVersion(filer);
}

Ncad::ErrorStatus VyShapeSymbol::fileInFields(QnDbFiler* filer)
{
    // An error from the base read is returned at once, before the version is touched.
    const Ncad::ErrorStatus es = VyDbEntity::fileInFields(filer);
    return es != Ncad::eOk ? es : readOwnVersion(filer);
}
