#pragma once
// Drawing steps the shape classes share (library internal).
#include "QnGiWorldDraw.h"
#include "QnGiWorldGeometry.h"
#include "VyDbEntity.h"

namespace formwell {

inline QnGiWorldGeometry* geometryOf(QnGiWorldDraw* draw)
{
    return draw ? draw->worldGeometry() : nullptr;
}

// The entity label of the entity part, when it is shown.
inline void drawEntityLabel(QnGiWorldGeometry* geometry, const VyDbEntity& entity)
{
    if (!geometry || !entity.IsShowEntLable())
        return;
    geometry->autoTransformText(
        entity.labelPosition(), entity.labelText(), entity.labelColor(), entity.labelSize(),
        entity.labelAlignment(), entity.labelAutoScale(), entity.labelFont(),
        static_cast<float>(entity.labelMinScale()), static_cast<float>(entity.labelMaxScale()));
}

} // namespace formwell
