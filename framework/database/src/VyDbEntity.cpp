#include "VyDbEntity.h"

#include <algorithm>

#include "AnsiField.h"
#include "OwnedArray.h"
#include "QnDbImpObject.h"
#include "QnEntityGraphInfo.h"
#include "QnGsNode.h"
#include "VyDbEntityParts.h"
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

VyDbEntity::Texts& VyDbEntity::texts()
{
    if (!m_texts)
        m_texts = new Texts;
    return *m_texts;
}

namespace {

// One text field of an entity whose texts may not exist yet: reading an
// absent field gives "", and an empty text makes no texts.
const char* const kNoText = "";

} // namespace

#define VYDB_TEXT(field) (m_texts ? m_texts->field : kNoText)
#define VYDB_STORE_TEXT(field, text)                                                               \
    do {                                                                                           \
        if (m_texts || !(text).IsEmpty())                                                          \
            storeAnsi(texts().field, sizeof texts().field, text);                                  \
    } while (0)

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
    delete m_texts;
    delete m_placements;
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

void VyDbEntity::SetVyDbHeftEntityMartix(QnGeMatrix matrix)
{
    if (!m_placements)
        m_placements = new Placements;
    m_placements->heft = matrix;
}

QnGeMatrix VyDbEntity::GetVyDbHeftEntityMartix() const
{
    return m_placements ? m_placements->heft : QnGeMatrix();
}

void VyDbEntity::SetVyDbPlaceHolderEntityMartix(QnGeMatrix matrix)
{
    if (!m_placements)
        m_placements = new Placements;
    m_placements->placeHolder = matrix;
}

QnGeMatrix VyDbEntity::GetVyDbPlaceHolderEntityMartix() const
{
    return m_placements ? m_placements->placeHolder : QnGeMatrix();
}

void VyDbEntity::SetTransRotateScaleMatrix(QnGeMatrix trans, QnGeMatrix rotate, QnGeMatrix scale)
{
    if (!m_placements)
        m_placements = new Placements;
    m_placements->trans = trans;
    m_placements->rotate = rotate;
    m_placements->scale = scale;
}

void VyDbEntity::GetTransRotateScaleMatrix(QnGeMatrix& trans, QnGeMatrix& rotate,
                                           QnGeMatrix& scale) const
{
    if (!m_placements) {
        trans = rotate = scale = QnGeMatrix();
        return;
    }
    trans = m_placements->trans;
    rotate = m_placements->rotate;
    scale = m_placements->scale;
}

void VyDbEntity::SetGeometryPoolKey(std::string key) { storePoolKey(vyplat::ansiToWide(key)); }

void VyDbEntity::storePoolKey(const std::wstring& key)
{
    if (!m_texts && key.empty())
        return;
    const size_t n = std::min(key.size(), static_cast<size_t>(kPoolKeyChars - 1));
    std::copy_n(key.data(), n, texts().poolKey);
    texts().poolKey[n] = L'\0';
}

std::string VyDbEntity::GetGeometryPoolKey() const
{
    return m_texts ? vyplat::wideToAnsi(m_texts->poolKey) : std::string();
}

const wchar_t* VyDbEntity::poolKeyText() const { return m_texts ? m_texts->poolKey : L""; }

const char* VyDbEntity::labelText() const { return VYDB_TEXT(labelText); }

const char* VyDbEntity::labelFont() const { return VYDB_TEXT(labelFont); }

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
    guid = loadAnsi(VYDB_TEXT(guid));
    number = loadAnsi(VYDB_TEXT(number));
    name = loadAnsi(VYDB_TEXT(name));
    showName = VYDB_TEXT(showName)[0] != '\0' ? loadAnsi(VYDB_TEXT(showName)) : name;
    typeCode = loadAnsi(VYDB_TEXT(typeCode));
}

void VyDbEntity::SetBaseProperties(CString guid, CString number, CString name, CString showName,
                                   CString typeCode)
{
    VYDB_STORE_TEXT(guid, guid);
    VYDB_STORE_TEXT(number, number);
    VYDB_STORE_TEXT(name, name.Left(kTextBytes - 1));
    VYDB_STORE_TEXT(showName, showName.Left(kTextBytes - 1));
    VYDB_STORE_TEXT(typeCode, typeCode);
}

CString VyDbEntity::GetEntGUID() const { return loadAnsi(VYDB_TEXT(guid)); }
void VyDbEntity::SetEntGUID(CString text) { VYDB_STORE_TEXT(guid, text); }
CString VyDbEntity::GetEntNumber() const { return loadAnsi(VYDB_TEXT(number)); }
void VyDbEntity::SetEntNumber(CString text) { VYDB_STORE_TEXT(number, text); }
CString VyDbEntity::GetEntName() const { return loadAnsi(VYDB_TEXT(name)); }
void VyDbEntity::SetEntName(CString text) { VYDB_STORE_TEXT(name, text); }
CString VyDbEntity::GetEntShowName() const { return loadAnsi(VYDB_TEXT(showName)); }
void VyDbEntity::SetEntShowName(CString text) { VYDB_STORE_TEXT(showName, text); }
CString VyDbEntity::GetEntTypeCode() const { return loadAnsi(VYDB_TEXT(typeCode)); }
void VyDbEntity::SetEntTypeCode(CString text) { VYDB_STORE_TEXT(typeCode, text); }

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
    name = loadAnsi(VYDB_TEXT(textureName));
    scale = m_textureScale;
}

void VyDbEntity::SetTextureProperties(CString name, double scale)
{
    VYDB_STORE_TEXT(textureName, name);
    m_textureScale = scale;
}

void VyDbEntity::GetPhotoProperties(CString& name, double& scale) const
{
    name = loadAnsi(VYDB_TEXT(photoName));
    scale = m_photoScale;
}

void VyDbEntity::SetPhotoProperties(CString name, double scale)
{
    VYDB_STORE_TEXT(photoName, name);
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
    VYDB_STORE_TEXT(labelText, text);
    m_labelPosition = position;
    m_labelAlignment = alignment;
    m_labelColor = unpackRgb(color);
    m_showLabel = show;
    m_labelSize = size;
    m_labelAutoScale = autoScale;
    VYDB_STORE_TEXT(labelFont, font);
    m_labelMinScale = minScale;
    m_labelMaxScale = maxScale;
}

void VyDbEntity::GetEntLable(CString& text, QnGePoint& position, unsigned long& color, bool& show,
                             double& size, int& alignment, CString& font, bool& autoScale,
                             double& minScale, double& maxScale) const
{
    text = loadAnsi(VYDB_TEXT(labelText));
    position = m_labelPosition;
    color = packRgb(m_labelColor);
    show = m_showLabel;
    size = m_labelSize;
    alignment = m_labelAlignment;
    font = loadAnsi(VYDB_TEXT(labelFont));
    autoScale = m_labelAutoScale;
    minScale = m_labelMinScale;
    maxScale = m_labelMaxScale;
}
