#pragma once
// Helpers shared by the module's picking code.
#include <osg/Node>

namespace lumevar {

// Whether a hit's node path runs through geometry that only marks things in
// the view (the rotate-point icon, axes, background, sky): never a pick.
bool onAuxiliaryNode(const osg::NodePath& path);

} // namespace lumevar
