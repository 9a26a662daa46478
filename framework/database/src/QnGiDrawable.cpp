#include "QnGiDrawable.h"

#include "QnGiTraits.h"
#include "QnGiWorldDraw.h"
#include "QnGiWorldGeometry.h"
#include "QnGsModel.h"
#include "QnGsNode.h"
#include "QnGsUtils.h"
#include "VyDbEntity.h"

VYRX_DEFINE_MEMBERS(QnGiDrawable, VyRxObject);

QnGiDrawable::QnGiDrawable() = default;
QnGiDrawable::~QnGiDrawable() = default;

int QnGiDrawable::isPersistent() const { return 0; }

DbObjectId QnGiDrawable::id() { return DbObjectId(); }

QnGiDrawable::DrawableType QnGiDrawable::drawableType() { return kGeometry; }

int QnGiDrawable::RolloverHit(unsigned long, unsigned long, int) { return 0; }

// Only mesh entities draw through here: the pooled geometry is offered
// first, the traits are set up for the entity, the entity draws itself, and
// the world geometry then hands the built operation geometry to the entity
// and builds the outline.
int QnGiDrawable::worldDraw(QnGiWorldDraw* draw)
{
    VyDbEntity* entity = VyDbEntity::cast(this);
    if (!entity || !draw)
        return 0;
    QnGiWorldGeometry* geometry = draw->worldGeometry();
    if (!geometry)
        return 0;
    geometry->useGeometryPool(entity->GetGeometryPoolKey(), entity->GetGeometryPoolId());

    QnGiNonEntityTraits* traits = QnGiNonEntityTraits::cast(draw->subEntityTraits());
    if (!traits)
        return 0;
    int number = 0;
    int count = 0;
    QnDbEntity* parent = nullptr;
    traits->getGeomNumAndparentEntity(number, parent, count);
    traits->setupForEntity(entity);
    traits->setMaterial(entity->MaterialTextureTableRecordId());

    const int result = subWorldDraw(draw);

    geometry->storeOperationGeometry(entity);
    entity->SetEntityApply(traits->ApplyColorAndTrans());
    geometry->endEntity();
    geometry->storeOperationGeometryMap(entity);
    geometry->buildOutline(number, parent, count);
    return result;
}

QnGsNode::~QnGsNode() = default;
QnGsModel::~QnGsModel() = default;
QnGsUtils::~QnGsUtils() = default;
