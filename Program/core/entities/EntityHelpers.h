#pragma once
// Entity and layer helpers over the framework's working database. Each
// function opens what it needs by id, does its work and closes it again;
// an id that is null or does not open is passed over.
#include <DbObjectId.h>
#include <vyplat/CString.h>

// The working database and the layer helpers the loaders share
// (WorkingDatabase, FindLayerByName, CollectEntityIdsOnLayer,
// EraseLayerIfUnused).
#include "ModelSink.h"

#include <map>
#include <string>
#include <array>
#include <vector>

// Appends the id of every model entity.
void CollectAllEntityIds(std::vector<DbObjectId>& ids);
// Appends the ids of the visible model entities.
void CollectVisibleEntityIds(std::vector<DbObjectId>& ids);

// The layer of that name, made (switched on) when there is none; null when
// the layer table cannot be opened.
DbObjectId GetOrCreateLayer(const CString& name);
// Every layer record in table order, "0" included (ids emptied first).
int CollectLayerIds(std::vector<DbObjectId>& ids);
// Switches a layer off or on: 0 when the layer table does not open for
// write, else 1 (also when the record does not open).
int SetLayerOff(const DbObjectId& layer, bool off);
// 1 when the layer is off, and when it cannot be read as a layer.
int IsLayerOff(const DbObjectId& layer);
// Shows or hides entities; one on a switched-off layer is left as it is.
void SetEntitiesVisibility(const std::vector<DbObjectId>& ids, bool shown);
// Every layer but the engineering-geology model's switched off (or on
// again with off false).
void SetLayersOffExceptGeology(bool off);

class QnDbExtents;

// The framework's selection set, in its order.
std::vector<DbObjectId> FrameworkSelection();
// Whether any of the entities is highlighted (selected): 1 or 0.
int IsAnyEntityHighlighted(const std::vector<DbObjectId>& ids);

// The entity's bounds; default extents when it has none or does not open.
QnDbExtents GetEntityExtents(const DbObjectId& id);
// The union of the entities' extents in list order: the first one's as they
// are, later ones merged unless they are the placeholder box (0,0,0)-(1,1,1).
QnDbExtents GetEntitiesExtents(const std::vector<DbObjectId>& ids);
// The same over every model entity; default extents when the result is not
// valid (an empty database included).
QnDbExtents GetModelExtents();

// The five base texts (GUID, code, name, display name, type code); the
// open status when the entity does not open, else that of closing it.
int GetEntityBaseProperties(const DbObjectId& id, CString& guid, CString& code, CString& name,
                            CString& showName, CString& typeCode);
// The entity's code and name; empty when it cannot be read.
CString GetEntityCode(const DbObjectId& id);
CString GetEntityName(const DbObjectId& id);
// The value of the first extension property of that exact name, in group
// order and then property order; "" when there is none.
CString GetEntityExtPropertyValue(const DbObjectId& id, const CString& name);

class QnDbEntity;
class QnGeMatrix;
class VyDbDatabase;

class QnGePoint;
class QnGeVector;

// R x S x T in the framework's product: a point is turned by the angle
// about the axis through the rotation centre, then scaled about the scaling
// centre, then moved by the translation.
QnGeMatrix MakeTransformMatrix(const QnGeVector& translation, double angle, const QnGeVector& axis,
                               const QnGePoint& rotationCentre, double scale,
                               const QnGePoint& scalingCentre);
// The matrix of a row-major 4x4 array that takes column vectors (the
// translation in the last column), in the layout the geometry library uses
// at the time of the call.
QnGeMatrix MatrixFromRows(const std::array<double, 16>& rows);
// Each listed entity transformed by the matrix.
void TransformEntities(const std::vector<DbObjectId>& ids, const QnGeMatrix& matrix);
// Every entity on the named layer erased; nothing when there is no such layer.
void EraseEntitiesOnLayer(const CString& layerName);

// Transparency of an open entity (and of every part of a multi-mesh); a
// value above 90 changes nothing.
void SetEntityTransparency(QnDbEntity* entity, unsigned value);
// Colour of an open entity (and of every part of a multi-mesh); red in the
// low byte.
void SetEntityColor(QnDbEntity* entity, unsigned long rgb);

// Switches a triangle mesh (or every part of a multi-mesh) to a render mode
// with its own entity colour: 5 takes the values as field-graph data, 4
// shows the material-texture record on white, 3 drops the record and shows
// the colour. Other entities are left alone.
void SwitchEntityRenderMode(const DbObjectId& id, int mode, const std::vector<double>& values,
                            const DbObjectId& material);
// Each entity in the render mode: mode 4 shows its own picture (its texture
// with kind 2, else its photo; zoom 1 when it has none), and an entity
// without a picture, or whose picture file is gone, stays as it is; other
// modes switch without values or material.
void ApplyRenderModeToEntities(const std::vector<DbObjectId>& ids, int mode, int imageKind);
// The entity's texture or photo picture (path and zoom); the entity turns
// white to show it.
void SetEntityTextureImage(const DbObjectId& id, const CString& imagePath, double zoom);
void SetEntityPhotoImage(const DbObjectId& id, const CString& imagePath, double zoom);

// Texts kept by group and key in the named objects of the working database
// (or, for the read, of the database given): the previous value is
// replaced; a key never written reads "", and the read leaves the group and
// an empty record of the key behind.
int SetNamedObjectText(const CString& text, const CString& group, const CString& key);
CString GetNamedObjectText(const CString& group, const CString& key,
                           VyDbDatabase* database = nullptr);

// Appends a text to an object's extended data under the application (the
// chain starts with the application's name); 0 when the object does not
// open for write or the data cannot be stored, else 1.
int AppendEntityXDataText(const DbObjectId& id, const CString& application, const CString& text);
// The last text of an object's extended data under the application; false
// (and "") when the object does not open or has none under that name.
bool GetEntityXDataText(const DbObjectId& id, const CString& application, CString& text);
// The documents attached to an entity, as the association pane wrote them.
CString GetEntityDocumentLink(const DbObjectId& id);

// A material-texture record of the working database for a picture: named
// "<n>_VyDbMaterialTextureTableRecord", made for render mode `mode`, its
// texture unit 0 showing the picture, zoomed to (zoom, zoom) when zoom is
// positive. Null when the picture does not exist or there is no database.
DbObjectId CreateMaterialTexture(int mode, const CString& imagePath, double zoom);
// Gives an open triangle mesh, or every part of a multi-mesh (whose
// geometry is then made anew), the material-texture record; null takes the
// picture off. Other entities are left alone.
void SetMeshMaterial(QnDbEntity* entity, const DbObjectId& material);
// Gives an entity a picture: mode 5 drapes it over a triangle mesh by the
// two reference points of its side-car file (an empty path takes the
// picture off); other modes give meshes (and a multi-mesh's parts) the
// picture's material. True only for a draped mesh.
bool ApplyImageTexture(int mode, const DbObjectId& id, const CString& imagePath);
