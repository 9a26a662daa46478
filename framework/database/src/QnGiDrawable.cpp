#include "QnGiDrawable.h"

#include "QnGsModel.h"
#include "QnGsNode.h"

VYRX_DEFINE_MEMBERS(QnGiDrawable, VyRxObject);

QnGiDrawable::QnGiDrawable() = default;
QnGiDrawable::~QnGiDrawable() = default;

int QnGiDrawable::isPersistent() const
{
    return 0;
}

DbObjectId QnGiDrawable::id()
{
    return DbObjectId();
}

QnGiDrawable::DrawableType QnGiDrawable::drawableType()
{
    return kGeometry;
}

int QnGiDrawable::RolloverHit(unsigned long, unsigned long, int)
{
    return 0;
}

QnGsNode::~QnGsNode() = default;
QnGsModel::~QnGsModel() = default;
