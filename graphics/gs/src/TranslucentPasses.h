#pragma once
// How translucent nodes are drawn: each translucent subtree in two passes
// (the faces turned away from the eye, then those turned towards it), in
// bins whose leaves are put in back-to-front order, without depth writes
// and a little in front of an opaque face in the same plane.
#include <osg/Node>

// Draws the node's subtree in the translucent passes (on) or as usual.
void setDrawnTranslucent(osg::Node* node, bool on);
// Whether the node's subtree is drawn in the translucent passes.
bool isDrawnTranslucent(const osg::Node* node);
