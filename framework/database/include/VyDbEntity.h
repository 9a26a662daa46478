#pragma once
// VyDbEntity: the mesh entity, base of every shape and mesh entity.
//
// To the entity base it adds what a model element of a building or geology
// model carries: placement and transform matrices, a triangle geometry in
// five arrays of separately allocated points and index triples, the entity's
// geometry pools and the key of a shared geometry in the graphics module's
// pool, identity texts, grouped extended properties, file links, a text
// label, an entity colour, texture and photo settings, a display type code,
// the flags that steer the regeneration of scene geometry, and slots where
// the graphics module keeps the scene objects it made for the entity.
//
// The class draws nothing of its own: each derived class draws itself.
// Identity, label, font, texture and photo texts are held as ANSI code page
// bytes in fixed fields (127 or 259 bytes of text); a longer text is cut at
// the last whole character that fits.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "QnDbEntity.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "VyDbCmColor.h"
#include "WqArray.h"
#include "tagGeIndex3.h"
#include "vyplat/CString.h"

class QnEntityGraphInfo;
class VyDbMaterialTextureTable;
class VyDbTextureTable;
class VydbChangTuData;

// A piece of operation geometry the graphics module built for an entity.
struct OperGeoRecord {
    WqArray<int32_t> first;
    WqArray<int32_t> second;
    void* extra = nullptr;
};

// How a derived class renders its geometry; the entity only keeps it.
enum RenderEntityMode : int32_t {
    kRenderEntityDefault = 3,
    kRenderEntityStoredTriangles = 5,
};

using VyDbPointPtrArray = WqArray<QnGePoint*, WqArrayObjectCopyReallocator<QnGePoint*>>;
using VyDbIndexPtrArray = WqArray<tagGeIndex3*>;

class ORVANDELIX_API VyDbEntity : public QnDbEntity {
public:
    VYRX_DECLARE_MEMBERS(VyDbEntity);

    static constexpr int kTextBytes = 128;    // identity, label and font fields
    static constexpr int kPathBytes = 260;    // texture and photo file names
    static constexpr int kPoolKeyChars = 260; // terminator included
    static constexpr double kLabelMaxScale = 3.4028234663852886e+38;

    ~VyDbEntity() override;

    Ncad::ErrorStatus subClose() override;
    // The field stream follows the entity base's fields. It is read only
    // while the graphics utilities' file version is 1 (or when there are no
    // graphics utilities); writing sets that version to 1.
    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;
    // Multiplies the shape entity matrix by the matrix (nothing else moves).
    Ncad::ErrorStatus transformBy(const QnGeMatrix& matrix) override;

    // ---- hooks for derived classes and the graphics module ----------------
    // Brings a derived class's geometry data into its geometry info; 0.
    virtual Ncad::ErrorStatus UpdateGeomDataToEntityInfo();
    // A compound class appends its sub-entities; 0, array unchanged here.
    virtual Ncad::ErrorStatus GetSubEnts(WqArray<QnDbEntity*>* entities);
    // Material handling of a derived class while entities are appended;
    // false here.
    virtual bool appendEntptrArrToDbDealMaterial(QnDbEntity* entity,
                                                 VyDbMaterialTextureTable* materials,
                                                 VyDbTextureTable* textures);
    virtual void SetIsCalcRegenedTri(bool value);
    virtual bool GetIsCalcRegenedTri();
    virtual void SetIsSliceGeom(bool value);
    virtual bool GetIsSliceGeom();

    // ---- geometry and placement -------------------------------------------
    VyDbPointPtrArray* Get3dPtrArrayOriginal() { return &m_ptArrayOriginal; }
    VyDbIndexPtrArray* GetGeFaceIndexArrayOriginal() { return &m_faceIndexArrayOriginal; }
    VyDbPointPtrArray* GetGeNormal3dPtrArray() { return &m_normalArray; }
    VyDbIndexPtrArray* GetGeFaceIndexArray() { return &m_faceIndexArray; }
    VyDbIndexPtrArray* GetGeNormaIndexArray() { return &m_normalIndexArray; }
    void SetParentEntity(QnDbEntity* parent) { m_parentEntity = parent; }
    QnDbEntity* GetparentEntity() const { return m_parentEntity; }

    void SetVyDbEntityMartix(QnGeMatrix matrix);
    QnGeMatrix GetVyDbShapeMartix() const;
    void SetVyDbShapeEntityMartix(QnGeMatrix matrix);
    QnGeMatrix GetVyDbShapeEntityMartix() const;
    void SetVyDbHeftEntityMartix(QnGeMatrix matrix);
    QnGeMatrix GetVyDbHeftEntityMartix() const;
    void SetVyDbPlaceHolderEntityMartix(QnGeMatrix matrix);
    QnGeMatrix GetVyDbPlaceHolderEntityMartix() const;
    // True while no shape-entity, heft or place-holder matrix differing from
    // the identity was ever kept: all three are then the identity bit for
    // bit. False says nothing about them.
    bool placementMatricesUnset() const { return !m_frames && !m_placements; }
    void SetTransRotateScaleMatrix(QnGeMatrix trans, QnGeMatrix rotate, QnGeMatrix scale);
    void GetTransRotateScaleMatrix(QnGeMatrix& trans, QnGeMatrix& rotate, QnGeMatrix& scale) const;

    void SetGeometryPoolId(short id) { m_geometryPoolId = id; }
    short GetGeometryPoolId() const { return m_geometryPoolId; }
    // The key is kept wide (at most 259 characters) and exchanged as ANSI
    // code page text.
    void SetGeometryPoolKey(std::string key);
    std::string GetGeometryPoolKey() const;

    // Made on first use: an entity that is never drawn carries none.
    QnEntityGraphInfo* GetEntityGeoInfo() const;
    void SetEntityInfoOutLine(QnGeMatrix& matrix, WqArray<QnGePoint>& points);
    void SetEntityInfoOutLineByPool(QnGeMatrix& matrix, std::string& key, short id);
    bool IsShowOutLine() const { return m_showOutLine; }
    void IsShowOutLine(bool show) { m_showOutLine = show; }
    // Marks the geometry changed on every graphics node of the entity.
    void UpdateGeomData();
    void SetRenderEntityMode(RenderEntityMode mode) { m_renderEntityMode = mode; }
    RenderEntityMode GetRenderEntityMode() const { return m_renderEntityMode; }

    // ---- scene objects of the graphics module -----------------------------
    void SetEntityOperGeom(void* geometry) { m_entityOperGeom = geometry; }
    void* GetEntityOperGeom() const { return m_entityOperGeom; }
    void SetEntityOperOutLineGeom(void* geometry) { m_entityOperOutLineGeom = geometry; }
    void* GetEntityOperOutLineGeom() const { return m_entityOperOutLineGeom; }
    // Appends an OperGeoRecord pointer (null included); the entity owns it.
    void AddEntityOperGeoTommap(void* record) { m_entityOperGeomMap.push_back(record); }
    std::vector<void*>* GetEntityOperGeomMap() { return &m_entityOperGeomMap; }
    void clearOperGeoTommap();
    void SetEntityApply(bool apply) { m_entityApply = apply; }
    bool GetEntityApply() const { return m_entityApply; }

    // ---- properties ---------------------------------------------------------
    // An empty display name is answered as the name.
    void GetBaseProperties(CString& guid, CString& number, CString& name, CString& showName,
                           CString& typeCode) const;
    // Name and display name are cut to 127 characters first.
    void SetBaseProperties(CString guid, CString number, CString name, CString showName,
                           CString typeCode);
    CString GetEntGUID() const;
    void SetEntGUID(CString text);
    CString GetEntNumber() const;
    void SetEntNumber(CString text);
    CString GetEntName() const;
    void SetEntName(CString text);
    CString GetEntShowName() const;
    void SetEntShowName(CString text);
    // The code and the name written over `text`, whose storage is kept: for
    // walks that read them from many entities without allocating for each.
    void readEntNumber(std::wstring& text) const;
    void readEntName(std::wstring& text) const;
    // Asks the processor to start bringing into the cache what reading the
    // code and the name touches, one step of the chain at a time and
    // without waiting for it: `stage` 0 the entity's own part that points
    // at the texts, 1 (once that has come) the record of the texts, 2 (once
    // that has come) the two texts. A walk over many entities asks ahead of
    // the one it reads, further ahead for the earlier stages.
    void prefetchIdentityTexts(int stage) const;
    CString GetEntTypeCode() const;
    void SetEntTypeCode(CString text);

    void GetExtProperties(std::vector<CString>& groups, std::vector<std::vector<CString>>& keys,
                          std::vector<std::vector<CString>>& values) const;
    void SetExtProperties(const std::vector<CString>& groups,
                          const std::vector<std::vector<CString>>& keys,
                          const std::vector<std::vector<CString>>& values);
    void GetEntFileLink(std::vector<CString>& links) const;
    void SetEntFileLink(const std::vector<CString>& links);

    void GetTextureProperties(CString& name, double& scale) const;
    void SetTextureProperties(CString name, double scale);
    void GetPhotoProperties(CString& name, double& scale) const;
    void SetPhotoProperties(CString name, double scale);
    int GetEntShowType() const { return m_entShowType; }
    void SetEntShowType(int type) { m_entShowType = type; }

    // Placeholders: the setter keeps nothing, the getter answers a null id.
    void ChangTuId(const DbObjectId&) {}
    DbObjectId ChangTuId() const { return DbObjectId(); }

    // Red in bits 0-7, green in bits 8-15, blue in bits 16-23.
    unsigned long GetEntColor() const;
    // Sets the entity colour; the base colour follows.
    void SetEntColor(VyDbCmColor color);
    void SetEntColor(unsigned long rgb);

    // Copies identity texts (with the given GUID), label, entity colour,
    // display type, texture, photo, extended properties and file links of
    // another entity; not its geometry or matrices.
    void PropertiesForm(VyDbEntity* source, CString guid);

    // ---- label ----------------------------------------------------------------
    bool IsShowEntLable() const;
    // Marks the geometry changed when the value changes.
    void ShowEntLable(bool show);
    void SetEntLable(CString text, QnGePoint position, unsigned long color, bool show, double size,
                     int alignment, CString font, bool autoScale, double minScale, double maxScale);
    void GetEntLable(CString& text, QnGePoint& position, unsigned long& color, bool& show,
                     double& size, int& alignment, CString& font, bool& autoScale, double& minScale,
                     double& maxScale) const;

    // Label fields as the drawing classes read them.
    const char* labelText() const;
    const char* labelFont() const;
    const QnGePoint& labelPosition() const;
    const VyDbCmColor& labelColor() const;
    double labelSize() const;
    int labelAlignment() const;
    bool labelAutoScale() const;
    double labelMinScale() const;
    double labelMaxScale() const;

protected:
    VyDbEntity();

    // Render field data (values per vertex by property), set by the classes
    // that sample fields; the entity owns it. Setting another object releases
    // and deletes the one held.
    VydbChangTuData* GetChangTuData() const { return m_changTuData; }
    void SetChangTuData(VydbChangTuData* data);

    // Frees every point and index triple of the five arrays and empties them.
    void freeGeometryArrays();

private:
    struct StreamFields;
    struct Texts;
    struct Placements;
    struct Frames;
    struct Label;
    struct Properties;
    // The texts, made on first use.
    Texts& texts();
    // A text field (Texts::Field) as ANSI code page bytes, "" while empty.
    const char* textField(int field) const;
    // Stores a text field; an empty text makes no texts.
    void setTextField(int field, const std::wstring& text);
    // Keeps at most 259 characters of the key.
    void storePoolKey(const std::wstring& key);
    const wchar_t* poolKeyText() const;
    Ncad::ErrorStatus readStream(QnDbFiler* filer, int16_t version, StreamFields& in);
    void takeStreamFields(int16_t version, StreamFields& in);
    // The label as set, or the default label.
    const Label& label() const;
    static const Label& defaultLabel();
    // The extended properties and file links as set, or none.
    const Properties& properties() const;
    Properties& editProperties();
    // Lets the properties go once they are all empty.
    void dropEmptyProperties();
    Label& editLabel();
    // Sets one of the two matrices; they are kept out of line while either
    // differs from the identity.
    void setFrame(QnGeMatrix Frames::*which, const QnGeMatrix& matrix);

    // The entity and shape matrices: null while both are the identity bit
    // for bit, as nearly every entity leaves them.
    Frames* m_frames = nullptr;
    // Heft, place holder, translation, rotation and scale matrices: most
    // entities never set them, so they are kept out of line once one is set
    // (identity until then).
    Placements* m_placements = nullptr;
    // Identity, label, font, texture and photo texts and the pool key, kept
    // out of line at their own lengths once one is not empty (all empty
    // until then).
    Texts* m_texts = nullptr;
    mutable std::atomic<QnEntityGraphInfo*> m_entityGeoInfo{nullptr};
    bool m_showOutLine = false;
    short m_geometryPoolId = -1;
    RenderEntityMode m_renderEntityMode = kRenderEntityDefault;
    bool m_isSliceGeom = true;
    bool m_isCalcRegenedTri = false;
    // The two small fields below sit here, beside the flags, so that the
    // record carries no padding for them.
    bool m_entityApply = false;
    int32_t m_entShowType = 0;
    void* m_entityOperGeom = nullptr;
    std::vector<void*> m_entityOperGeomMap;
    void* m_entityOperOutLineGeom = nullptr;
    VydbChangTuData* m_changTuData = nullptr;
    VyDbPointPtrArray m_ptArrayOriginal;
    VyDbIndexPtrArray m_faceIndexArrayOriginal;
    VyDbPointPtrArray m_normalArray;
    VyDbIndexPtrArray m_faceIndexArray;
    VyDbIndexPtrArray m_normalIndexArray;
    QnDbEntity* m_parentEntity = nullptr;
    // The label's settings: null while they are the defaults.
    Label* m_label = nullptr;
    VyDbCmColor m_entColor;
    double m_textureScale = 1.0;
    double m_photoScale = 1.0;
    // Extended property groups, keys and values and file links: null while
    // all are empty.
    Properties* m_properties = nullptr;
};
