#pragma once
// How an entity's scene node looks: material colour, transparency, drawing
// on top of the scene, hidden inner markers and the selection highlight.
// Everything lives in the nodes' state sets and in the client's selection
// sets; the functions keep no state beyond the highlight colour.
#include <osg/Node>

#include "LumevarExport.h"
#include "VyDbCmColor.h"

class QnDbEntity;

// The selection highlight colour (92, 169, 221).
LUMEVAR_API extern const VyDbCmColor gHighlightColor;

// The name of the module's own materials.
inline constexpr const char* kLumevarMaterialName = "materialQnLumevar";

// The node's material diffuse colour times 255 (channels truncated); false
// and the colour untouched when the node has no material.
LUMEVAR_API bool getNodeColor(osg::Node* node, VyDbCmColor& color);
// Removes foreign materials below the node and gives the node the module's
// material in the colour; mode 1 on, 2 override.
LUMEVAR_API void setNodeColor(osg::Node* node, int red, int green, int blue, int mode);
// The highlight colour when the node already shows the colour, else the
// colour.
LUMEVAR_API void applyNodeColorRgba(osg::Node* node, const double rgb[3]);
// (15, 25, 71) only for exactly that colour; nothing otherwise.
LUMEVAR_API void applyReservedColor(osg::Node* node, const double rgb[3]);
LUMEVAR_API void applyNodeColorChoice(osg::Node* node, bool wink, const double rgb[3]);
// 0 opaque .. 100 fully transparent; above 100 nothing. A translucent
// node is drawn far faces first, then near ones, without depth writes.
LUMEVAR_API void setNodeTransparency(osg::Node* node, unsigned percent);
LUMEVAR_API void setOnTop(osg::Node* group);
LUMEVAR_API void clearOnTop(osg::Node* group);
// Hides or shows the marker of a light entity's group: what sits beside the
// light source in the light's transform, below the entity transform. The
// source itself and the group stay as they are.
LUMEVAR_API void setEntityInnerNodeHidden(osg::Node* group, bool hidden);
// Highlight blended with the node colour, channels kept within 0..255.
LUMEVAR_API bool blendHighlightColor(VyDbCmColor& out, const VyDbCmColor& nodeColor,
                                     const VyDbCmColor& highlight);
// Selects the entity behind the node (or, with deselect, takes a selected
// one out of the selection); false for a node without entity, an entity on a
// locked layer or a client without selection sets.
LUMEVAR_API bool selectEntityNode(osg::Node* node, int red, int green, int blue, bool deselect);
// Takes the entity behind the node out of the selection and gives the node
// the entity colour back.
LUMEVAR_API bool restoreEntityNodeColor(osg::Node* node);

// The entity's colour, or its layer's when the colour is by layer (index
// 256) and the layer opens. locked tells whether that layer is locked.
LUMEVAR_API VyDbCmColor entityDisplayColor(QnDbEntity* entity, bool* locked = nullptr);
// The entity behind a node carrying the module's user data, or null.
LUMEVAR_API QnDbEntity* entityOfNode(osg::Node* node);
