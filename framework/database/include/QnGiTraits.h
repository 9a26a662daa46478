#pragma once
// Per-entity drawing state handed to the draw context.
//
// QnGiSubEntityTraits and QnGiDrawableTraits keep nothing: their setters do
// nothing and their getters answer zero, false or the null id.
// QnGiNonEntityTraits is the one the graphics module's draw context makes:
// it says which entity, which parent entity and which sub-geometry is being
// drawn, and applies the entity's material through the geometry object.
#include <cstdint>

#include "DbObjectId.h"
#include "OrvandelixExport.h"
#include "VyRxObject.h"

class QnDbEntity;
class QnGiGeometry;

class ORVANDELIX_API QnGiSubEntityTraits : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(QnGiSubEntityTraits);

    enum ShadowFlags : int32_t {
        kShadowsCastAndReceive = 0,
    };

    QnGiSubEntityTraits();
    QnGiSubEntityTraits(const QnGiSubEntityTraits&) = default;
    QnGiSubEntityTraits& operator=(const QnGiSubEntityTraits&) = default;
    ~QnGiSubEntityTraits() override;

    virtual void setColor(unsigned short color);
    virtual void setLayer(DbObjectId layerId);
    virtual void setLineType(DbObjectId lineTypeId);
    virtual void setLineTypeScale(double scale);
    virtual void setThickness(double thickness);
    virtual void setVisualStyle(DbObjectId visualStyleId);
    virtual void setMaterial(DbObjectId materialId);
    virtual void setSectionable(bool sectionable);
    virtual void setSelectionGeom(bool selectionGeom);
    virtual unsigned short color() const;
    virtual DbObjectId layerId();
    virtual DbObjectId lineTypeId();
    virtual double lineTypeScale() const;
    virtual double thickness() const;
    virtual DbObjectId visualStyle();
    virtual DbObjectId materialId();
    virtual bool sectionable() const;
    virtual ShadowFlags shadowFlags();
    virtual bool selectionGeom() const;
};

class ORVANDELIX_API QnGiDrawableTraits : public QnGiSubEntityTraits {
public:
    VYRX_DECLARE_MEMBERS(QnGiDrawableTraits);

    QnGiDrawableTraits();
    QnGiDrawableTraits(const QnGiDrawableTraits&) = default;
    QnGiDrawableTraits& operator=(const QnGiDrawableTraits&) = default;
    ~QnGiDrawableTraits() override;

    virtual void addLight(const DbObjectId& lightId);

protected:
    virtual void setLayerFlags(unsigned char flags);
};

class ORVANDELIX_API QnGiNonEntityTraits : public QnGiDrawableTraits {
public:
    VYRX_DECLARE_MEMBERS(QnGiNonEntityTraits);

    QnGiNonEntityTraits();
    // Copies every field (the material id by value).
    QnGiNonEntityTraits(const QnGiNonEntityTraits&) = default;
    QnGiNonEntityTraits& operator=(const QnGiNonEntityTraits&) = default;
    ~QnGiNonEntityTraits() override;

    // These keep nothing, as in the base class.
    void setColor(unsigned short color) override;
    void setLayer(DbObjectId layerId) override;
    void setLineType(DbObjectId lineTypeId) override;
    void setLineTypeScale(double scale) override;
    void setThickness(double thickness) override;
    void setSelectionGeom(bool selectionGeom) override;
    void addLight(const DbObjectId& lightId) override;
    unsigned short color() const override;
    DbObjectId layerId() override;
    DbObjectId lineTypeId() override;
    double lineTypeScale() const override;
    double thickness() const override;
    bool selectionGeom() const override;

    // Stores the id, then asks the geometry object (when one is set) to
    // apply the current entity's material.
    void setMaterial(DbObjectId materialId) override;
    // A copy of the stored id.
    DbObjectId materialId() override;

    virtual void setupForEntity(QnDbEntity* entity);
    virtual bool ApplyColorAndTrans() const;
    virtual void ApplyColorAndTrans(bool apply);
    virtual void setLumevarGeometry(QnGiGeometry* geometry);
    virtual void setGeomNumAndparentEntity(int number, QnDbEntity* parent, int count);
    virtual void getGeomNumAndparentEntity(int& number, QnDbEntity*& parent, int& count) const;
    // The id of the current (resp. parent) entity; the null id when there
    // is none.
    virtual DbObjectId curEntityId() const;
    virtual DbObjectId ParentEntityId() const;

    QnGiGeometry* geometry() const { return m_geometry; }
    QnDbEntity* currentEntity() const { return m_currentEntity; }

private:
    DbObjectId m_material;
    QnGiGeometry* m_geometry = nullptr;
    QnDbEntity* m_currentEntity = nullptr;
    bool m_colorAndTransFlag = false;
    QnDbEntity* m_parentEntity = nullptr;
    int32_t m_geometryNumber = 0;
    int32_t m_geometryCount = 0;
};
