/*
 * Keeps the state of a mesh entity: vertex and triangle arrays, matrices, texts, a label, colours
 * and extended properties. The rarer parts sit behind pointers that stay null until a setter needs
 * them; until then getters answer with default values, so a plain entity stays small. Setters
 * reach a part through helpers that make it on demand, and some parts are dropped again once they
 * are back at their defaults. The destructor frees whatever was made. The stream code in
 * VyDbEntityFiling.cpp stores what it has read largely through the same helpers.
 */
#include "VyDbEntity.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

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

CString loadAnsi(const char* field) { return CString(orv::loadAnsiField(field)); }

// Red goes into the lowest byte: red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023. The
// palette index and the colour's name are not carried.
unsigned long packRgb(const VyDbCmColor& c)
{
    return static_cast<unsigned long>(c.red()) | (static_cast<unsigned long>(c.green()) << 8) |
           (static_cast<unsigned long>(c.blue()) << 16);
}

// A colour from packed red, green and blue, with the palette index found
// for it.
VyDbCmColor unpackRgb(unsigned long rgb) { return VyDbCmColor(rgb); }

} // namespace

// Only writers call this, since it allocates. Readers go through textField(), which leaves m_texts
// null.
VyDbEntity::Texts& VyDbEntity::texts()
{
    if (!m_texts)
        m_texts = new Texts;
    return *m_texts;
}

void VyDbEntity::Texts::set(int field, const std::wstring& text)
{
    // The text is converted in a stack buffer first, so that the heap copy takes just its own
    // length and the terminator: a text of 3 bytes takes 4.
    char bytes[kPathBytes];
    // The limit rests on the order of the field enumerators: those from kTextureName on get
    // kPathBytes, those before it kTextBytes. A new field must be placed on the right side of
    // kTextureName.
    const size_t size = field >= kTextureName ? kPathBytes : kTextBytes;
    orv::storeAnsiField(bytes, size, text);
    const size_t n = std::strlen(bytes);
    if (n == 0) {
        // An empty text is kept as a null pointer, with no allocation.
        fields[field].reset();
        return;
    }
    fields[field].reset(new char[n + 1]);
    std::memcpy(fields[field].get(), bytes, n + 1);
}

// Callers index the result or take its strlen without a null check, so an entity without texts
// must give an empty string here. The pointer holds only until the same field is set again.
const char* VyDbEntity::textField(int field) const { return m_texts ? m_texts->get(field) : ""; }

void VyDbEntity::setTextField(int field, const std::wstring& text)
{
    // An empty text needs no record when there is none, but it must go through when one exists, or
    // the old text would stay.
    if (m_texts || !text.empty())
        texts().set(field, text);
}

VyDbEntity::VyDbEntity() { m_entColor = color(); }

VyDbEntity::~VyDbEntity()
{
    delete m_entityGeoInfo.exchange(nullptr);
    SetChangTuData(nullptr);
    // The operation records and the mesh elements are held by raw pointer, so their containers
    // would not delete them. Both helpers have to run in the destructor's body, while those
    // containers still exist.
    clearOperGeoTommap();
    freeGeometryArrays();
    delete m_texts;
    delete m_placements;
    delete m_frames;
    delete m_label;
    delete m_properties;
}

QnEntityGraphInfo* VyDbEntity::GetEntityGeoInfo() const
{
    // The acquire load pairs with the release in the exchange below: a thread that finds the
    // pointer set also sees the finished work of init().
    QnEntityGraphInfo* info = m_entityGeoInfo.load(std::memory_order_acquire);
    if (info)
        return info;
    auto* made = new QnEntityGraphInfo;
    made->init();
    // Two threads asking at once keep the first one made.
    if (m_entityGeoInfo.compare_exchange_strong(info, made, std::memory_order_acq_rel))
        return made;
    // The failed exchange has put the other thread's pointer into info, so the object made here
    // was never visible to anyone else and can go.
    delete made;
    return info;
}

// Frees the elements in bulk and then empties the arrays. The length must go to 0, or the next
// call (the destructor makes one too) would free the same elements twice. takeStreamFields() calls
// this before it hands over new arrays.
void VyDbEntity::freeGeometryArrays()
{
    for (VyDbPointPtrArray* points : {&m_ptArrayOriginal, &m_normalArray}) {
        QnGePoint::deleteMany(points->asArrayPtr(), static_cast<size_t>(points->length()));
        points->setLogicalLength(0);
    }
    for (VyDbIndexPtrArray* triples :
         {&m_faceIndexArrayOriginal, &m_faceIndexArray, &m_normalIndexArray}) {
        tagGeIndex3::deleteMany(triples->asArrayPtr(), static_cast<size_t>(triples->length()));
        triples->setLogicalLength(0);
    }
}

// Takes ownership of data; null just drops the present object.
void VyDbEntity::SetChangTuData(VydbChangTuData* data)
{
    // Setting the same pointer again must do nothing, or the object would be deleted and then kept
    // as a dangling pointer.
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
    // Only a write can have changed the geometry; the node is looked up
    // then alone (a walk opens and closes every entity for read).
    if (openMode() == WqDb::kForWrite) {
        QnGsNode* node = gsNode();
        if (node && node->isGeometryChanged()) {
            UpdateGeomDataToEntityInfo();
            SetIsCalcRegenedTri(false);
        }
    }
    return QnDbEntity::subClose();
}

Ncad::ErrorStatus VyDbEntity::transformBy(const QnGeMatrix& matrix)
{
    // Only the shape matrix takes the transform; the vertices and the entity matrix stay as they
    // are. As the result goes through setFrame(), a product that is exactly the identity can free
    // the Frames record.
    QnGeMatrix shape = GetVyDbShapeEntityMartix();
    shape *= matrix;
    SetVyDbShapeEntityMartix(shape);
    return Ncad::eOk;
}

// Does nothing here but report success; subClose() calls it when a write has changed the geometry.
Ncad::ErrorStatus VyDbEntity::UpdateGeomDataToEntityInfo() { return Ncad::eOk; }

// The array is left untouched, so eOk does not mean that anything was added.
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
    // The record holds five matrices; the ones not set yet keep their default. fileOutFields()
    // does not write any of them.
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

// The key is kept as wide characters, while SetGeometryPoolKey() and GetGeometryPoolKey() convert
// from and to ANSI. The stream reader comes here directly with wide text.
void VyDbEntity::storePoolKey(const std::wstring& key)
{
    if (!m_texts && key.empty())
        return;
    // kPoolKeyChars counts the terminator, so a key of exactly kPoolKeyChars characters loses its
    // last one.
    const size_t n = std::min(key.size(), static_cast<size_t>(kPoolKeyChars - 1));
    if (n == 0) {
        texts().poolKey.reset();
        return;
    }
    texts().poolKey.reset(new wchar_t[n + 1]);
    std::copy_n(key.data(), n, texts().poolKey.get());
    texts().poolKey[n] = L'\0';
}

std::string VyDbEntity::GetGeometryPoolKey() const { return vyplat::wideToAnsi(poolKeyText()); }

const wchar_t* VyDbEntity::poolKeyText() const
{
    return m_texts && m_texts->poolKey ? m_texts->poolKey.get() : L"";
}

const char* VyDbEntity::labelText() const { return textField(Texts::kLabelText); }

const char* VyDbEntity::labelFont() const { return textField(Texts::kLabelFont); }

void VyDbEntity::SetEntityInfoOutLine(QnGeMatrix& matrix, WqArray<QnGePoint>& points)
{
    GetEntityGeoInfo()->AddGeoOutlineData(matrix, points);
}

void VyDbEntity::SetEntityInfoOutLineByPool(QnGeMatrix& matrix, std::string& key, short id)
{
    GetEntityGeoInfo()->AddGeoOutlineData(matrix, key, id);
}

void VyDbEntity::UpdateGeomData() { ImpObject()->markChanged(); }

// ---- scene objects ------------------------------------------------------------------

void VyDbEntity::clearOperGeoTommap()
{
    // The list holds void pointers, so the cast is needed for the record's destructor to run.
    // Whatever is put into the list must therefore be an OperGeoRecord made with new.
    for (void* p : m_entityOperGeomMap)
        delete static_cast<OperGeoRecord*>(p);
    m_entityOperGeomMap.clear();
}

// ---- properties -----------------------------------------------------------------------

void VyDbEntity::GetBaseProperties(CString& guid, CString& number, CString& name, CString& showName,
                                   CString& typeCode) const
{
    guid = loadAnsi(textField(Texts::kGuid));
    number = loadAnsi(textField(Texts::kNumber));
    name = loadAnsi(textField(Texts::kName));
    // Without a show name of its own the entity shows its name. GetEntShowName() has no such
    // fallback and gives an empty text then.
    showName =
        textField(Texts::kShowName)[0] != '\0' ? loadAnsi(textField(Texts::kShowName)) : name;
    typeCode = loadAnsi(textField(Texts::kTypeCode));
}

void VyDbEntity::SetBaseProperties(CString guid, CString number, CString name, CString showName,
                                   CString typeCode)
{
    setTextField(Texts::kGuid, guid.str());
    setTextField(Texts::kNumber, number.str());
    // This cut counts characters, while Texts::set() passes a limit in bytes. A name with
    // characters of several bytes can pass here whole and still be too long there.
    setTextField(Texts::kName, name.Left(kTextBytes - 1).str());
    setTextField(Texts::kShowName, showName.Left(kTextBytes - 1).str());
    setTextField(Texts::kTypeCode, typeCode.str());
}

CString VyDbEntity::GetEntGUID() const { return loadAnsi(textField(Texts::kGuid)); }
void VyDbEntity::SetEntGUID(CString text) { setTextField(Texts::kGuid, text.str()); }
CString VyDbEntity::GetEntNumber() const { return loadAnsi(textField(Texts::kNumber)); }
void VyDbEntity::SetEntNumber(CString text) { setTextField(Texts::kNumber, text.str()); }
CString VyDbEntity::GetEntName() const { return loadAnsi(textField(Texts::kName)); }
void VyDbEntity::SetEntName(CString text) { setTextField(Texts::kName, text.str()); }
void VyDbEntity::readEntNumber(std::wstring& text) const
{
    const char* bytes = textField(Texts::kNumber);
    vyplat::ansiToWide(bytes, std::strlen(bytes), text);
}

void VyDbEntity::readEntName(std::wstring& text) const
{
    const char* bytes = textField(Texts::kName);
    vyplat::ansiToWide(bytes, std::strlen(bytes), text);
}

// Each stage reads what the one before it asked for: first the pointer in the entity, then the two
// slots in the record, then the text bytes. Callers get the benefit by running the stages in
// order, with other work in between. A prefetch is only a hint, so a skipped stage costs time but
// never changes a result.
void VyDbEntity::prefetchIdentityTexts(int stage) const
{
    switch (stage) {
    case 0:
        __builtin_prefetch(&m_texts);
        break;
    case 1:
        if (m_texts) {
            __builtin_prefetch(&m_texts->fields[Texts::kNumber]);
            __builtin_prefetch(&m_texts->fields[Texts::kName]);
        }
        break;
    default:
        // The record has come (or is on its way): the texts it points at.
        if (m_texts) {
            if (const char* number = m_texts->fields[Texts::kNumber].get())
                __builtin_prefetch(number);
            if (const char* name = m_texts->fields[Texts::kName].get())
                __builtin_prefetch(name);
        }
        break;
    }
}

CString VyDbEntity::GetEntShowName() const { return loadAnsi(textField(Texts::kShowName)); }
void VyDbEntity::SetEntShowName(CString text) { setTextField(Texts::kShowName, text.str()); }
CString VyDbEntity::GetEntTypeCode() const { return loadAnsi(textField(Texts::kTypeCode)); }
void VyDbEntity::SetEntTypeCode(CString text) { setTextField(Texts::kTypeCode, text.str()); }

void VyDbEntity::GetExtProperties(std::vector<CString>& groups,
                                  std::vector<std::vector<CString>>& keys,
                                  std::vector<std::vector<CString>>& values) const
{
    const Properties& p = properties();
    groups = p.groups;
    keys = p.keys;
    values = p.values;
}

void VyDbEntity::SetExtProperties(const std::vector<CString>& groups,
                                  const std::vector<std::vector<CString>>& keys,
                                  const std::vector<std::vector<CString>>& values)
{
    // The three lists run in parallel: values[g][k] belongs to keys[g][k] in groups[g]. The file
    // links in the same record are not touched.
    Properties& p = editProperties();
    p.groups = groups;
    p.keys = keys;
    p.values = values;
    dropEmptyProperties();
}

void VyDbEntity::GetEntFileLink(std::vector<CString>& links) const { links = properties().links; }

void VyDbEntity::SetEntFileLink(const std::vector<CString>& links)
{
    editProperties().links = links;
    dropEmptyProperties();
}

const VyDbEntity::Properties& VyDbEntity::properties() const
{
    // One empty record serves all entities without properties, so it must stay constant; writers
    // use editProperties().
    static const Properties kNone;
    return m_properties ? *m_properties : kNone;
}

VyDbEntity::Properties& VyDbEntity::editProperties()
{
    if (!m_properties)
        m_properties = new Properties;
    return *m_properties;
}

// Every setter that may have emptied the record calls this last. References taken from
// properties() or editProperties() before it may dangle afterwards.
void VyDbEntity::dropEmptyProperties()
{
    if (m_properties && m_properties->empty()) {
        delete m_properties;
        m_properties = nullptr;
    }
}

void VyDbEntity::GetTextureProperties(CString& name, double& scale) const
{
    name = loadAnsi(textField(Texts::kTextureName));
    scale = m_textureScale;
}

void VyDbEntity::SetTextureProperties(CString name, double scale)
{
    setTextField(Texts::kTextureName, name.str());
    m_textureScale = scale;
}

void VyDbEntity::GetPhotoProperties(CString& name, double& scale) const
{
    name = loadAnsi(textField(Texts::kPhotoName));
    scale = m_photoScale;
}

void VyDbEntity::SetPhotoProperties(CString name, double scale)
{
    setTextField(Texts::kPhotoName, name.str());
    m_photoScale = scale;
}

unsigned long VyDbEntity::GetEntColor() const { return packRgb(m_entColor); }

void VyDbEntity::SetEntColor(VyDbCmColor color)
{
    m_entColor = color;
    // The base class keeps a colour of its own, which has to follow m_entColor; GetEntColor()
    // reads only m_entColor.
    setColor(m_entColor, 1);
}

void VyDbEntity::SetEntColor(unsigned long rgb)
{
    m_entColor = unpackRgb(rgb);
    setColor(m_entColor, 1);
}

// Copies the descriptive data of source but takes the guid from the caller. Geometry, matrices and
// the pool key are not copied. A null source changes nothing.
void VyDbEntity::PropertiesForm(VyDbEntity* source, CString guid)
{
    if (!source)
        return;
    CString sourceGuid, number, name, showName, typeCode;
    source->GetBaseProperties(sourceGuid, number, name, showName, typeCode);
    // A source without a show name delivers its name instead, and that is stored here as a real
    // show name. A later rename of this entity then leaves the shown text as it was.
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

    // The colour travels as packed red, green and blue, so a colour name in the source is lost and
    // the palette index is looked up anew.
    SetEntColor(source->GetEntColor());
    SetEntShowType(source->GetEntShowType());
    CString file;
    double scale = 0.0;
    source->GetTextureProperties(file, scale);
    SetTextureProperties(file, scale);
    source->GetPhotoProperties(file, scale);
    SetPhotoProperties(file, scale);
    const Properties& from = source->properties();
    SetExtProperties(from.groups, from.keys, from.values);
    SetEntFileLink(from.links);
}

// ---- label ------------------------------------------------------------------------------

namespace {

// Comparing bytes is stricter than ==: 0.0 and -0.0 differ, while a NaN equals one with the same
// bits. A value is thus dropped as a default only when making the default again gives the very
// same bytes.
bool sameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

bool isIdentity(const QnGeMatrix& m)
{
    static const QnGeMatrix kIdentity;
    return sameBits(static_cast<const double*>(m), static_cast<const double*>(kIdentity),
                    16 * sizeof(double));
}

} // namespace

// Doubles are compared one by one, so that padding between members plays no part.
// takeStreamFields() drops a label for which this is true against the defaults, so a new member of
// Label must be compared here too, or its value could be lost on reading. The label's text and
// font live in Texts and do not count.
bool VyDbEntity::Label::sameAs(const Label& o) const
{
    return show == o.show && sameBits(&position.x, &o.position.x, sizeof(double)) &&
           sameBits(&position.y, &o.position.y, sizeof(double)) &&
           sameBits(&position.z, &o.position.z, sizeof(double)) && alignment == o.alignment &&
           color.red() == o.color.red() && color.green() == o.color.green() &&
           color.blue() == o.color.blue() && color.ColorIndex() == o.color.ColorIndex() &&
           color.IsAvailColor() == o.color.IsAvailColor() &&
           std::wcscmp(color.storedName(), o.color.storedName()) == 0 &&
           sameBits(&size, &o.size, sizeof size) && autoScale == o.autoScale &&
           sameBits(&minScale, &o.minScale, sizeof minScale) &&
           sameBits(&maxScale, &o.maxScale, sizeof maxScale);
}

const VyDbEntity::Label& VyDbEntity::defaultLabel()
{
    static const Label kDefault;
    return kDefault;
}

const VyDbEntity::Label& VyDbEntity::label() const { return m_label ? *m_label : defaultLabel(); }

VyDbEntity::Label& VyDbEntity::editLabel()
{
    // A new Label starts with the same values as defaultLabel(), so making it changes nothing that
    // the getters report.
    if (!m_label)
        m_label = new Label;
    return *m_label;
}

bool VyDbEntity::IsShowEntLable() const { return label().show; }
// The reference points into m_label or into the shared default. It must not be kept across reading
// a stream, which may delete the label.
const QnGePoint& VyDbEntity::labelPosition() const { return label().position; }
const VyDbCmColor& VyDbEntity::labelColor() const { return label().color; }
double VyDbEntity::labelSize() const { return label().size; }
int VyDbEntity::labelAlignment() const { return label().alignment; }
bool VyDbEntity::labelAutoScale() const { return label().autoScale; }
double VyDbEntity::labelMinScale() const { return label().minScale; }
double VyDbEntity::labelMaxScale() const { return label().maxScale; }

// The member pointer chooses which of the two matrices is set. While m_frames exists, at least one
// of them differs from the identity.
void VyDbEntity::setFrame(QnGeMatrix Frames::*which, const QnGeMatrix& matrix)
{
    if (!m_frames) {
        if (isIdentity(matrix))
            return;
        m_frames = new Frames;
    }
    m_frames->*which = matrix;
    // Both must be checked: with a moved shape matrix, setting the entity matrix back to the
    // identity has to keep the record.
    if (isIdentity(m_frames->entity) && isIdentity(m_frames->shape)) {
        delete m_frames;
        m_frames = nullptr;
    }
}

void VyDbEntity::SetVyDbEntityMartix(QnGeMatrix matrix) { setFrame(&Frames::entity, matrix); }

// Despite the names, this reads back what SetVyDbEntityMartix() stored. The matrix set by
// SetVyDbShapeEntityMartix() comes from GetVyDbShapeEntityMartix().
QnGeMatrix VyDbEntity::GetVyDbShapeMartix() const
{
    return m_frames ? m_frames->entity : QnGeMatrix();
}

void VyDbEntity::SetVyDbShapeEntityMartix(QnGeMatrix matrix) { setFrame(&Frames::shape, matrix); }

QnGeMatrix VyDbEntity::GetVyDbShapeEntityMartix() const
{
    return m_frames ? m_frames->shape : QnGeMatrix();
}

void VyDbEntity::ShowEntLable(bool show)
{
    // A call that changes nothing neither marks the entity as changed nor makes a Label.
    if (show == label().show)
        return;
    UpdateGeomData();
    editLabel().show = show;
}

void VyDbEntity::SetEntLable(CString text, QnGePoint position, unsigned long color, bool show,
                             double size, int alignment, CString font, bool autoScale,
                             double minScale, double maxScale)
{
    setTextField(Texts::kLabelText, text.str());
    // The record is made even when all values are the defaults, and it is not dropped here.
    Label& l = editLabel();
    l.position = position;
    l.alignment = alignment;
    l.color = unpackRgb(color);
    l.show = show;
    l.size = size;
    l.autoScale = autoScale;
    setTextField(Texts::kLabelFont, font.str());
    l.minScale = minScale;
    l.maxScale = maxScale;
}

void VyDbEntity::GetEntLable(CString& text, QnGePoint& position, unsigned long& color, bool& show,
                             double& size, int& alignment, CString& font, bool& autoScale,
                             double& minScale, double& maxScale) const
{
    text = loadAnsi(textField(Texts::kLabelText));
    const Label& l = label();
    position = l.position;
    color = packRgb(l.color);
    show = l.show;
    size = l.size;
    alignment = l.alignment;
    font = loadAnsi(textField(Texts::kLabelFont));
    autoScale = l.autoScale;
    minScale = l.minScale;
    maxScale = l.maxScale;
}
