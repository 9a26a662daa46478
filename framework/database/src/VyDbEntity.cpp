#include "VyDbEntity.h"

#include <algorithm>

#include "AnsiField.h"
#include "OwnedArray.h"
#include "QnDbImpObject.h"
#include "QnEntityGraphInfo.h"
#include "QnGsNode.h"
#include "VydbChangTuData.h"
#include "vyplat/Text.h"

VYRX_DEFINE_MEMBERS(VyDbEntity, QnDbEntity);

namespace {

void storeAnsi(char* field, size_t size, const CString& text)
{
    orv::storeAnsiField(field, size, text.str());
}

CString loadAnsi(const char* field) { return CString(orv::loadAnsiField(field)); }

unsigned long packRgb(const VyDbCmColor& c)
{
    return static_cast<unsigned long>(c.red()) | (static_cast<unsigned long>(c.green()) << 8) |
           (static_cast<unsigned long>(c.blue()) << 16);
}

// A colour from packed red, green and blue, with the palette index found
// for it.
VyDbCmColor unpackRgb(unsigned long rgb) { return VyDbCmColor(rgb); }

} // namespace

VyDbEntity::VyDbEntity() : m_entityGeoInfo(new QnEntityGraphInfo)
{
    m_entityGeoInfo->init();
    m_entColor = color();
}

VyDbEntity::~VyDbEntity()
{
    delete m_entityGeoInfo;
    m_entityGeoInfo = nullptr;
    SetChangTuData(nullptr);
    clearOperGeoTommap();
    freeGeometryArrays();
}

void VyDbEntity::freeGeometryArrays()
{
    freeElements(m_ptArrayOriginal);
    freeElements(m_faceIndexArrayOriginal);
    freeElements(m_normalArray);
    freeElements(m_faceIndexArray);
    freeElements(m_normalIndexArray);
}

void VyDbEntity::SetChangTuData(VydbChangTuData* data)
{
    if (m_changTuData == data)
        return;
    if (m_changTuData) {
        m_changTuData->Release();
        delete m_changTuData;
    }
    m_changTuData = data;
}

// ---- drawing hooks ------------------------------------------------------------

Ncad::ErrorStatus VyDbEntity::subClose()
{
    QnGsNode* node = gsNode();
    if (openMode() == WqDb::kForWrite && node && node->isGeometryChanged()) {
        UpdateGeomDataToEntityInfo();
        SetIsCalcRegenedTri(false);
    }
    return QnDbEntity::subClose();
}

Ncad::ErrorStatus VyDbEntity::transformBy(const QnGeMatrix& matrix)
{
    m_shapeEntityMatrix *= matrix;
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbEntity::UpdateGeomDataToEntityInfo() { return Ncad::eOk; }

Ncad::ErrorStatus VyDbEntity::GetSubEnts(WqArray<QnDbEntity*>*) { return Ncad::eOk; }

bool VyDbEntity::appendEntptrArrToDbDealMaterial(QnDbEntity*, VyDbMaterialTextureTable*,
                                                 VyDbTextureTable*)
{
    return false;
}

void VyDbEntity::SetIsCalcRegenedTri(bool value) { m_isCalcRegenedTri = value; }

bool VyDbEntity::GetIsCalcRegenedTri() { return m_isCalcRegenedTri; }

void VyDbEntity::SetIsSliceGeom(bool value) { m_isSliceGeom = value; }

bool VyDbEntity::GetIsSliceGeom() { return m_isSliceGeom; }

// ---- geometry and placement -----------------------------------------------------

void VyDbEntity::SetTransRotateScaleMatrix(QnGeMatrix trans, QnGeMatrix rotate, QnGeMatrix scale)
{
    m_transMatrix = trans;
    m_rotateMatrix = rotate;
    m_scaleMatrix = scale;
}

void VyDbEntity::GetTransRotateScaleMatrix(QnGeMatrix& trans, QnGeMatrix& rotate,
                                           QnGeMatrix& scale) const
{
    trans = m_transMatrix;
    rotate = m_rotateMatrix;
    scale = m_scaleMatrix;
}

void VyDbEntity::SetGeometryPoolKey(std::string key) { storePoolKey(vyplat::ansiToWide(key)); }

void VyDbEntity::storePoolKey(const std::wstring& key)
{
    const size_t n = std::min(key.size(), static_cast<size_t>(kPoolKeyChars - 1));
    std::copy_n(key.data(), n, m_geometryPoolKey);
    m_geometryPoolKey[n] = L'\0';
}

std::string VyDbEntity::GetGeometryPoolKey() const { return vyplat::wideToAnsi(m_geometryPoolKey); }

void VyDbEntity::SetEntityInfoOutLine(QnGeMatrix& matrix, WqArray<QnGePoint>& points)
{
    m_entityGeoInfo->AddGeoOutlineData(matrix, points);
}

void VyDbEntity::SetEntityInfoOutLineByPool(QnGeMatrix& matrix, std::string& key, short id)
{
    m_entityGeoInfo->AddGeoOutlineData(matrix, key, id);
}

void VyDbEntity::UpdateGeomData() { ImpObject()->markChanged(); }

// ---- scene objects ------------------------------------------------------------------

void VyDbEntity::clearOperGeoTommap()
{
    for (void* p : m_entityOperGeomMap)
        delete static_cast<OperGeoRecord*>(p);
    m_entityOperGeomMap.clear();
}

// ---- properties -----------------------------------------------------------------------

void VyDbEntity::GetBaseProperties(CString& guid, CString& number, CString& name, CString& showName,
                                   CString& typeCode) const
{
    guid = loadAnsi(m_entGUID);
    number = loadAnsi(m_entNumber);
    name = loadAnsi(m_entName);
    showName = m_entShowName[0] != '\0' ? loadAnsi(m_entShowName) : name;
    typeCode = loadAnsi(m_entTypeCode);
}

void VyDbEntity::SetBaseProperties(CString guid, CString number, CString name, CString showName,
                                   CString typeCode)
{
    storeAnsi(m_entGUID, sizeof m_entGUID, guid);
    storeAnsi(m_entNumber, sizeof m_entNumber, number);
    storeAnsi(m_entName, sizeof m_entName, name.Left(kTextBytes - 1));
    storeAnsi(m_entShowName, sizeof m_entShowName, showName.Left(kTextBytes - 1));
    storeAnsi(m_entTypeCode, sizeof m_entTypeCode, typeCode);
}

CString VyDbEntity::GetEntGUID() const { return loadAnsi(m_entGUID); }
void VyDbEntity::SetEntGUID(CString text) { storeAnsi(m_entGUID, sizeof m_entGUID, text); }
CString VyDbEntity::GetEntNumber() const { return loadAnsi(m_entNumber); }
void VyDbEntity::SetEntNumber(CString text) { storeAnsi(m_entNumber, sizeof m_entNumber, text); }
CString VyDbEntity::GetEntName() const { return loadAnsi(m_entName); }
void VyDbEntity::SetEntName(CString text) { storeAnsi(m_entName, sizeof m_entName, text); }
CString VyDbEntity::GetEntShowName() const { return loadAnsi(m_entShowName); }
void VyDbEntity::SetEntShowName(CString text)
{
    storeAnsi(m_entShowName, sizeof m_entShowName, text);
}
CString VyDbEntity::GetEntTypeCode() const { return loadAnsi(m_entTypeCode); }
void VyDbEntity::SetEntTypeCode(CString text)
{
    storeAnsi(m_entTypeCode, sizeof m_entTypeCode, text);
}

void VyDbEntity::GetExtProperties(std::vector<CString>& groups,
                                  std::vector<std::vector<CString>>& keys,
                                  std::vector<std::vector<CString>>& values) const
{
    groups = m_extPropertyGroups;
    keys = m_extPropertyKeys;
    values = m_extPropertyValues;
}

void VyDbEntity::SetExtProperties(const std::vector<CString>& groups,
                                  const std::vector<std::vector<CString>>& keys,
                                  const std::vector<std::vector<CString>>& values)
{
    m_extPropertyGroups = groups;
    m_extPropertyKeys = keys;
    m_extPropertyValues = values;
}

void VyDbEntity::GetTextureProperties(CString& name, double& scale) const
{
    name = loadAnsi(m_textureName);
    scale = m_textureScale;
}

void VyDbEntity::SetTextureProperties(CString name, double scale)
{
    storeAnsi(m_textureName, sizeof m_textureName, name);
    m_textureScale = scale;
}

void VyDbEntity::GetPhotoProperties(CString& name, double& scale) const
{
    name = loadAnsi(m_photoName);
    scale = m_photoScale;
}

void VyDbEntity::SetPhotoProperties(CString name, double scale)
{
    storeAnsi(m_photoName, sizeof m_photoName, name);
    m_photoScale = scale;
}

unsigned long VyDbEntity::GetEntColor() const { return packRgb(m_entColor); }

void VyDbEntity::SetEntColor(VyDbCmColor color)
{
    m_entColor = color;
    setColor(m_entColor, 1);
}

void VyDbEntity::SetEntColor(unsigned long rgb)
{
    m_entColor = unpackRgb(rgb);
    setColor(m_entColor, 1);
}

void VyDbEntity::PropertiesForm(VyDbEntity* source, CString guid)
{
    if (!source)
        return;
    CString sourceGuid, number, name, showName, typeCode;
    source->GetBaseProperties(sourceGuid, number, name, showName, typeCode);
    SetBaseProperties(guid, number, name, showName, typeCode);

    CString text, font;
    QnGePoint position;
    unsigned long labelRgb = 0;
    bool show = false, autoScale = false;
    double size = 0.0, minScale = 0.0, maxScale = 0.0;
    int alignment = 0;
    source->GetEntLable(text, position, labelRgb, show, size, alignment, font, autoScale, minScale,
                        maxScale);
    SetEntLable(text, position, labelRgb, show, size, alignment, font, autoScale, minScale,
                maxScale);

    SetEntColor(source->GetEntColor());
    SetEntShowType(source->GetEntShowType());
    CString file;
    double scale = 0.0;
    source->GetTextureProperties(file, scale);
    SetTextureProperties(file, scale);
    source->GetPhotoProperties(file, scale);
    SetPhotoProperties(file, scale);
    SetExtProperties(source->m_extPropertyGroups, source->m_extPropertyKeys,
                     source->m_extPropertyValues);
    SetEntFileLink(source->m_entFileLinks);
}

// ---- label ------------------------------------------------------------------------------

void VyDbEntity::ShowEntLable(bool show)
{
    if (show != m_showLabel)
        UpdateGeomData();
    m_showLabel = show;
}

void VyDbEntity::SetEntLable(CString text, QnGePoint position, unsigned long color, bool show,
                             double size, int alignment, CString font, bool autoScale,
                             double minScale, double maxScale)
{
    storeAnsi(m_labelText, sizeof m_labelText, text);
    m_labelPosition = position;
    m_labelAlignment = alignment;
    m_labelColor = unpackRgb(color);
    m_showLabel = show;
    m_labelSize = size;
    m_labelAutoScale = autoScale;
    storeAnsi(m_labelFont, sizeof m_labelFont, font);
    m_labelMinScale = minScale;
    m_labelMaxScale = maxScale;
}

void VyDbEntity::GetEntLable(CString& text, QnGePoint& position, unsigned long& color, bool& show,
                             double& size, int& alignment, CString& font, bool& autoScale,
                             double& minScale, double& maxScale) const
{
    text = loadAnsi(m_labelText);
    position = m_labelPosition;
    color = packRgb(m_labelColor);
    show = m_showLabel;
    size = m_labelSize;
    alignment = m_labelAlignment;
    font = loadAnsi(m_labelFont);
    autoScale = m_labelAutoScale;
    minScale = m_labelMinScale;
    maxScale = m_labelMaxScale;
}
