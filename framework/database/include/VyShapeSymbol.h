#pragma once
// Shape-symbol entity: the registered parent of the shape entity classes
// (boxes, cylinders, sweeps, model files, monitoring points and the like).
// It adds only a version number of its own to the stream.
#include "OrvandelixExport.h"
#include "VyDbEntity.h"

class ORVANDELIX_API VyShapeSymbol : public VyDbEntity {
public:
    VYRX_DECLARE_MEMBERS(VyShapeSymbol);

    ~VyShapeSymbol() override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    VyShapeSymbol();
};
