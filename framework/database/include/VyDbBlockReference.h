#pragma once
// An entity that shows the contents of a block-table record at a place in
// the model under a transform.
#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "QnDbEntity.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGeVector.h"

class ORVANDELIX_API VyDbBlockReference : public QnDbEntity {
public:
    VYRX_DECLARE_MEMBERS(VyDbBlockReference);

    VyDbBlockReference();
    // Stores position and record; the block transform gets the position as
    // its translation.
    VyDbBlockReference(const QnGePoint& position, DbObjectId record);
    ~VyDbBlockReference() override;

    int subWorldDraw(QnGiWorldDraw* draw) override;
    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

    virtual Ncad::ErrorStatus setBlockTableRecord(DbObjectId record);
    virtual Ncad::ErrorStatus setPosition(const QnGePoint& position);
    // Mark only; nothing is stored.
    virtual Ncad::ErrorStatus setRotation(double);
    virtual Ncad::ErrorStatus setNormal(const QnGeVector&);
    virtual int isPlanar() const;
    virtual Ncad::ErrorStatus setBlockTransform(const QnGeMatrix& transform);
    virtual int treatAsWqDbBlockRefForExplode() const;
    // Draws nothing; 1.
    virtual int worldDraw(QnGiWorldDraw* draw);

    QnGePoint position() const { return m_position; }
    QnGeMatrix blockTransform() const { return m_transform; }
    QnGeMatrix nonAnnotationBlockTransform() const;
    DbObjectId blockTableRecord() const { return m_record; }
    double rotation() const { return 1.0; }
    QnGeVector normal() const { return QnGeVector(0.0, 0.0, 0.0); }

private:
    void mark();

    QnGePoint m_position;
    QnGeMatrix m_transform;
    DbObjectId m_record;
};
