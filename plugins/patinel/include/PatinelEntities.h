#pragma once
// Entities that carry a texture of their own: each makes a material-texture
// record in the working database when it is constructed and names it as its
// material-texture record; AttachTexture puts an image into the database's
// texture table and appends a texture unit placing it to that record.
#include "PatinelExport.h"
#include "QnDbEntity.h"
#include "QnDbTextureTypes.h"
#include "QnGePoint.h"
#include "VySpCurves.h"
#include "VySpSolids.h"

class QnImage;
class VyDbDatabase;

namespace patinel {

// What every textured entity keeps besides its base: the working database it
// was made in. Not saved.
struct TextureFields {
    VyDbDatabase* database = nullptr;
    // The record construction made, until the entity's fields are first read.
    DbObjectId madeRecord;
};

// The current working database, or null.
PATINEL_API VyDbDatabase* workingDatabase();
// Adds the entity to the working database and closes it; deletes it when it
// cannot be added.
PATINEL_API void appendToWorkingDatabase(QnDbEntity* entity);

// Makes the entity's material-texture record ("<n>_VyDbMaterialTextureTableRecord")
// in the working database; nothing without one.
PATINEL_API void makeMaterialRecord(QnDbEntity* entity, TextureFields& fields);

// After the entity's fields are read: the record construction made is erased
// when the fields name another one, so an entity the database reader (or a
// clone) makes leaves no record behind that nothing names.
PATINEL_API void dropUnusedRecord(QnDbEntity* entity, TextureFields& fields);

// Adds a copy of the image to the texture table and appends a unit placing it
// to the entity's record; serial < 0 leaves the unit's serial number alone.
// Nothing for a null image. The caller keeps its image.
PATINEL_API void attachImage(QnDbEntity* entity, const TextureFields& fields, QnImage* image,
                             TextureUseMode use, TextureLocationXMode x, TextureLocationYMode y,
                             int serial);

} // namespace patinel

class PATINEL_API CRectTexture : public QnDbEntity {
public:
    VYRX_DECLARE_MEMBERS(CRectTexture);
    CRectTexture();
    ~CRectTexture() override;

    void SetCorners(const QnGePoint& a, const QnGePoint& b, const QnGePoint& c, const QnGePoint& d);
    QnGePoint corner(int i) const { return m_corners[i & 3]; }
    void AttachTexture(QnImage* image, TextureUseMode use, TextureLocationXMode x,
                       TextureLocationYMode y);

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;

private:
    QnGePoint m_corners[4];
    patinel::TextureFields m_fields;
};

class PATINEL_API CBoxTexture : public VySpBox {
public:
    VYRX_DECLARE_MEMBERS(CBoxTexture);
    CBoxTexture();
    ~CBoxTexture() override;
    void AttachTexture(QnImage* image, TextureUseMode use, TextureLocationXMode x,
                       TextureLocationYMode y);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;

private:
    patinel::TextureFields m_fields;
};

class PATINEL_API CCircleTexture : public VySpCircle {
public:
    VYRX_DECLARE_MEMBERS(CCircleTexture);
    CCircleTexture();
    ~CCircleTexture() override;
    void AttachTexture(QnImage* image, TextureUseMode use, TextureLocationXMode x,
                       TextureLocationYMode y);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;

private:
    patinel::TextureFields m_fields;
};

class PATINEL_API CCylinder : public VySpCylinder {
public:
    VYRX_DECLARE_MEMBERS(CCylinder);
    CCylinder();
    ~CCylinder() override;
    // face: 0 and 1 the side, 2 the end; it becomes the unit's serial number.
    void AttachTexture(int face, QnImage* image, TextureUseMode use, TextureLocationXMode x,
                       TextureLocationYMode y);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;

private:
    patinel::TextureFields m_fields;
};

class PATINEL_API CTriangle : public VySpTriangle {
public:
    VYRX_DECLARE_MEMBERS(CTriangle);
    CTriangle();
    ~CTriangle() override;
    void AttachTexture(QnImage* image, TextureUseMode use, TextureLocationXMode x,
                       TextureLocationYMode y);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;

private:
    patinel::TextureFields m_fields;
};
