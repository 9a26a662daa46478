#pragma once
// Component entity: the registered parent of the mesh entity classes of the
// mesh modules. It adds only a version number of its own to the stream.
#include "OrvandelixExport.h"
#include "VyDbEntity.h"

class ORVANDELIX_API VyDbGouJian : public VyDbEntity {
public:
    VYRX_DECLARE_MEMBERS(VyDbGouJian);

    ~VyDbGouJian() override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    VyDbGouJian();
};
