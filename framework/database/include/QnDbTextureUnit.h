#pragma once
// QnDbTextureUnit: one texture layer of a material. Names the texture record
// that holds the image and carries the placement of that image on a surface
// (stage, repetition, translation, rotation, scaling, weight, projection,
// image-extent data, use mode, anchoring). It also caches the per-vertex
// texture coordinates of the surface it is applied to, with a flag telling
// the graphics side to compute them again. The unit computes nothing
// geometric itself.
//
// Units live in material-texture records, which own and file them. The
// class is registered only by code that calls rxInit: start-up leaves it
// out, so desc() and cast() answer null until then.
#include <cstdint>

#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "QnDbObject.h"
#include "QnDbTextureTypes.h"
#include "QnGePoint.h"
#include "QnGePoint2d.h"
#include "WqArray.h"

class QnImage;
class VyDbDatabase;
class VyDbTextureTable;

class ORVANDELIX_API QnDbTextureUnit : public QnDbObject {
public:
    VYRX_DECLARE_MEMBERS(QnDbTextureUnit);

    static constexpr int16_t kStreamVersion = 3;
    // Largest coordinate array accepted from a stream.
    static constexpr int32_t kMaxStreamPairs = 1 << 26;

    // Bound to the working database and its texture table when both exist.
    QnDbTextureUnit();
    // Copies every field; the coordinate pairs and detail points are copied
    // one by one, the database and table pointers as pointers, and the copy
    // gets its own tool. The object identity (id, owner) is not copied.
    QnDbTextureUnit(const QnDbTextureUnit& other);
    QnDbTextureUnit& operator=(const QnDbTextureUnit& other);
    ~QnDbTextureUnit() override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;
    // Binds the texture record id read from a file: the table's answer, or
    // 13 without a texture table.
    Ncad::ErrorStatus relevance() override;

    // ---- settings -------------------------------------------------------------
    int State_nId() const { return m_stateId; }
    // Values outside 0 to 7 are ignored.
    void State_nId(int stage);
    int IsUseRepeatStruct() const { return m_useRepeatStruct ? 1 : 0; }
    void IsUseRepeatStruct(bool value) { m_useRepeatStruct = value; }
    const RepeatStruct* GetRepeatStruct() const { return &m_repeatStruct; }
    // Also sets the use flag and asks for new coordinates.
    void SetRepeatStruct(RepeatStruct& value);
    bool IsUseMove() const { return m_useMove; }
    void IsUseMove(bool value) { m_useMove = value; }
    vec2d GetMoveVec2() const { return m_moveVec; }
    void SetMoveVec2(vec2d value);
    bool IsUseRotate() const { return m_useRotate; }
    void IsUseRotate(bool value) { m_useRotate = value; }
    double RotateAngle() const { return m_rotateAngle; }
    vec2d RotateBasePoint() const { return m_rotateBasePoint; }
    void Rotate(vec2d basePoint, double angle);
    bool IsUseZoom() const { return m_useZoom; }
    void IsUseZoom(bool value) { m_useZoom = value; }
    vec2d Zoom() const { return m_zoomVec; }
    void Zoom(vec2d value);
    double TextureWeight() const { return m_textureWeight; }
    bool IsSaveTextureCoordArray() const { return m_saveTexCoordArray; }
    void IsSaveTextureCoordArray(bool value) { m_saveTexCoordArray = value; }
    WqArray<vec2d*>* TextureCoordArray() { return &m_texCoordArray; }
    // Replaces the stored pairs by copies of the source's; an empty source
    // changes nothing.
    void TextureCoordArray(WqArray<vec2d*>& source);
    int TextureCoordArrayNum() const { return m_texCoordArray.length(); }
    int SerialNumber() const { return m_serialNumber; }
    void SerialNumber(int value) { m_serialNumber = value; }
    TextureUseMode USE_MODE() const { return m_useMode; }
    void USE_MODE(TextureUseMode value) { m_useMode = value; }
    TextureLocationXMode LOCATION_X() const { return m_locationX; }
    void LOCATION_X(TextureLocationXMode value) { m_locationX = value; }
    TextureLocationYMode LOCATION_Y() const { return m_locationY; }
    void LOCATION_Y(TextureLocationYMode value) { m_locationY = value; }
    bool ProjectionTexture() const { return m_projectionTexture; }
    void ProjectionTexture(bool value) { m_projectionTexture = value; }
    QnGePoint ProjectionBasePoint() const { return m_projectionBasePoint; }
    void ProjectionBasePoint(QnGePoint value) { m_projectionBasePoint = value; }
    double ProjectionRealTexWith() const { return m_projectionRealTexWidth; }
    void ProjectionRealTexWith(double value) { m_projectionRealTexWidth = value; }
    double ProjectionRealTexHeight() const { return m_projectionRealTexHeight; }
    void ProjectionRealTexHeight(double value) { m_projectionRealTexHeight = value; }
    bool updateTexCoords() const { return m_texCoordsToUpdate; }
    void updateTexCoords(bool value) { m_texCoordsToUpdate = value; }
    void GetImageValve(double& x, double& y) const
    {
        x = m_imageValveX;
        y = m_imageValveY;
    }
    void SetImageValve(double x, double y)
    {
        m_imageValveX = x;
        m_imageValveY = y;
    }
    // Before a texture is loaded or the size is set both are 0.
    void GetOrginImageST(double& s, double& t) const
    {
        s = m_originImageS;
        t = m_originImageT;
    }
    void SetOrginImageST(double s, double t)
    {
        m_originImageS = s;
        m_originImageT = t;
    }
    void GetImagesExtendsPro(QnGePoint2d& origin, double& pixelX, double& pixelY) const;
    // Also asks for new coordinates. A null origin leaves the origin as it was.
    void SetImagesExtendsPro(QnGePoint2d* origin, double pixelX, double pixelY);
    bool SetExtendsRectData(QnGePoint& p1, QnGePoint& p2, QnGePoint& p3, QnGePoint& p4);
    // The corners as set when no two of them are equal; false (outputs
    // untouched) otherwise.
    bool GetExtendsRectData(QnGePoint& p1, QnGePoint& p2, QnGePoint& p3, QnGePoint& p4) const;
    WqArray<QnGePoint*>* GetExtendsRectDetialData() { return &m_extendsRectDetail; }
    // Replaces the points by copies of the source's; false (nothing changed)
    // for an empty source.
    bool SetExtendsRectDetialData(WqArray<QnGePoint*>& source);
    DbObjectId GetTextureTdId() const { return m_textureRecordId; }
    bool flagA() const { return m_flagA; }
    void flagA(bool value) { m_flagA = value; }
    bool flagB() const { return m_flagB; }
    void flagB(bool value) { m_flagB = value; }

    // ---- binding --------------------------------------------------------------
    // With a database: binds the unit to it and to its texture table (put in
    // read mode). Null changes nothing.
    void SetCurDatabase(VyDbDatabase* db);
    VyDbDatabase* curDatabase() const { return m_database; }
    VyDbTextureTable* textureTable() const { return m_textureTable; }

    // ---- textures -------------------------------------------------------------
    // Points the unit at the texture record and asks for new coordinates.
    bool LoadTexture(DbObjectId id);
    // Adds a copy of the image to the texture table as a new record and
    // points the unit at it: false for a null image, no table, an image
    // already in the table or a refused add (the unit is then unchanged).
    bool LoadTexture(const wchar_t* path, QnImage* image);
    // Whether the unit has a texture table.
    bool LoadTexture(const wchar_t* path);

protected:
    void ReSet();

private:
    void copyFields(const QnDbTextureUnit& other);
    void clearCoords();
    void clearDetail();

    DbObjectId m_textureRecordId;
    bool m_flagA = false;
    QnGePoint2d m_imagesExtendsOrigin;
    double m_imagesExtendsPixelX = 0.0;
    double m_imagesExtendsPixelY = 0.0;
    bool m_flagB = false;
    double m_originImageS = 0.0;
    double m_originImageT = 0.0;
    int32_t m_stateId = 0;
    bool m_texCoordsToUpdate = false;
    bool m_useRepeatStruct = false;
    RepeatStruct m_repeatStruct;
    bool m_useMove = false;
    vec2d m_moveVec;
    bool m_useRotate = false;
    double m_rotateAngle = 0.0;
    vec2d m_rotateBasePoint;
    bool m_useZoom = false;
    vec2d m_zoomVec;
    double m_textureWeight = 1.0;
    bool m_saveTexCoordArray = true;
    WqArray<vec2d*> m_texCoordArray;
    int32_t m_serialNumber = 0;
    TextureUseMode m_useMode = kUseStretch;
    TextureLocationXMode m_locationX = kLocationLeft;
    TextureLocationYMode m_locationY = kLocationBottom;
    bool m_projectionTexture = false;
    QnGePoint m_projectionBasePoint;
    double m_projectionRealTexWidth = 0.0;
    double m_projectionRealTexHeight = 0.0;
    VyDbDatabase* m_database = nullptr;
    VyDbTextureTable* m_textureTable = nullptr;
    TextureRWTool* m_rwTool = nullptr;
    double m_imageValveX = 1.0;
    double m_imageValveY = 1.0;
    QnGePoint m_extendsRect[4];
    WqArray<QnGePoint*> m_extendsRectDetail;
};
