#pragma once
// Brings an entity's scene group in step with the database without drawing
// it again: colour (own or by layer), transparency, highlight, visibility,
// wink, drawing on top, outline, and the transforms of the entity and of its
// operation geometries. For a layer record: the layer group's colour,
// transparency and on/off state.
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Matrixd>
#include <osg/MatrixTransform>

#include "LumevarExport.h"
#include "QnGeMatrix.h"
#include "VyDbCmColor.h"

class QnDbEntity;
class QnDbTextureUnit;
class QnGsOsgNode;
class VyDbEntity;
class VyDbLayerTableRecord;
class VyRxObject;

LUMEVAR_API void updateOsgNode(QnGsOsgNode* node);
LUMEVAR_API void updateOsgNode(QnGsOsgNode* node, VyRxObject* object, osg::Node* sceneNode);
LUMEVAR_API void applyLayerState(VyDbLayerTableRecord* layer, osg::Node* layerGroup);
LUMEVAR_API void applyEntityState(QnGsOsgNode* node, QnDbEntity* entity, osg::Node* group);
// The world matrix that places an entity: its shape-entity matrix, then its
// heft matrix after its placeholder matrix.
LUMEVAR_API QnGeMatrix entityPlacement(const VyDbEntity& entity);
// Puts the shape-entity matrix times the combined matrix on the one
// "QnTransEntity" transform below "Entitydeletegate"; 1 when set, else 0.
LUMEVAR_API int setEntityTransformMatrix(osg::Node* group, const QnGeMatrix& shapeEntity,
                                         const QnGeMatrix& combined);
// Moves the group's children under one "QnTransEntity" transform (its first
// child; only the children after it move when it is there already) and sets
// the local matrix on it; 0, changing nothing, when the group is empty or its
// first child is a matrix transform of another name.
LUMEVAR_API int moveUnderEntityTransform(osg::Group* group, const osg::Matrixd& local);
// What an operation geometry's "QnTransForm" gets.
struct OperationGeometryChange {
    enum Kind { kMatrix, kColor, kTransparency } kind = kMatrix;
    QnGeMatrix matrix;
    VyDbCmColor color;
    unsigned transparency = 0;
};
// A new transform "QnTransForm" holding a new empty geode "QnTransGeo",
// added to the first parent of the geode; null when the geode has none.
LUMEVAR_API osg::MatrixTransform* addOperationTransform(osg::Geode* geode);
LUMEVAR_API bool applyOperationGeometryChange(osg::Geometry* geometry, VyDbEntity* setOwner,
                                              osg::Geometry* outline,
                                              const OperationGeometryChange& change);
LUMEVAR_API bool rebuildOperationGeometries(QnGsOsgNode* node, VyDbEntity* entity);
// Texture unit 0 of the entity's material-texture record, whose per-vertex
// pairs the rebuilt triangle ranges take; false when the entity names no
// record or its record is of kind 4, which keeps no per-vertex pairs.
LUMEVAR_API bool rangeTextureUnit(QnDbEntity* entity, QnDbTextureUnit*& unit);

// A world-space matrix (framework layout, translation in elements 12-14) as
// the local matrix of a transform below the group's scene origin.
LUMEVAR_API osg::Matrixd sceneLocalMatrix(osg::Node* group, const QnGeMatrix& world);
