#pragma once
// The group an entity's drawing went into, or null while it has none.
#include <osg/Group>

#include "QnDbEntity.h"
#include "QnGsOsgNode.h"

inline osg::Group* groupOf(QnDbEntity* entity)
{
    auto* node = dynamic_cast<QnGsOsgNode*>(entity->gsNode());
    return node && node->osgNode() ? node->osgNode()->asGroup() : nullptr;
}
