#pragma once
// The graphics model of one database: files each drawn entity's group under
// the group of its layer ("layerRd") and of its owner block record
// ("BlockRd"), and keeps those groups in step with the pending changes the
// database hands over (appended, modified, erased).
//
// Scene layout below the root given by the view:
//   root -> "QnSceneOrigin" (double-precision translation to the scene
//   origin) -> "BlockRd" -> "layerRd" -> {"layerRdscribe", "layerSecondGroup"}
//   -> entity group (OsgNodeUserData) -> "Entitydeletegate" -> geode and
//   "OutLineGp". Vertices below "QnSceneOrigin" are relative to the origin.
#include <map>
#include <memory>

#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>

#include "DbObjectId.h"
#include "LumevarExport.h"
#include "QnGsModel.h"
#include "WqArray.h"

class QnDbEntity;
class QnDbObject;
class QnGiDrawable;
class QnGiWorldDraw;
class QnGsOsgNode;
class QnLumevarDraw;
class VyDbEntity;
struct HandOverAppearance;

class LUMEVAR_API QnGsOsgModel : public QnGsModel {
public:
    QnGsOsgModel();
    ~QnGsOsgModel() override;
    // The model owns its draw context and the scene it filed: not copyable.
    QnGsOsgModel(const QnGsOsgModel&) = delete;
    QnGsOsgModel& operator=(const QnGsOsgModel&) = delete;

    // ---- the framework's model interface ------------------------------------
    // A single entity appended outside the hand-over: nothing (false).
    bool addSceneGraphRoot(QnGiDrawable* drawable) override;
    // Draws the drawable and files its group under its layer, as an entity
    // appended and handed over is filed (below the scene origin when it
    // cannot be filed).
    bool add(QnGiDrawable* drawable) override;
    bool modi(QnGiDrawable* drawable) override;
    // Takes the drawable's group out of the scene and deletes its node.
    bool erase(QnGiDrawable* drawable) override;
    // Files a block record, layer record or entity under the scene layout.
    bool onadd(QnGiDrawable* drawable) override;
    bool DealEntArrRelation(std::vector<QnDbObject*>& objects) override;
    bool DealEntArrRelation(std::vector<QnDbEntity*>& entities) override;
    // Brings one entity's group up to date (drawing it when its geometry
    // changed); false for an entity whose group is not laid out as filed.
    bool DealSingleEntRelation(QnDbEntity* entity) override;
    bool StartingMySelf() override { return true; }
    bool EndingMySelf() override;

    // ---- the module's model operations ----------------------------------------
    virtual bool eraseSceneGraphRoot();
    virtual bool eraseSceneGraphRoot(QnGiDrawable* drawable);
    virtual bool DealEntArrRelation(WqArray<QnDbObject*>& objects);
    virtual bool DealEntArrRelation(WqArray<QnDbEntity*>& entities);
    virtual bool changeContextByGsModel(QnGsModel* other);
    virtual QnGiWorldDraw* GiWorldDraw();
    virtual bool createGsNode(QnGiDrawable* drawable);
    // Makes the group the root (null allowed) after clearing the old one.
    virtual bool addSceneGraphRoot(osg::Group* root);
    virtual bool eraseSceneGraphRoot(osg::Group* root);

    osg::Group* GetGsModelRoot() const { return m_root.get(); }
    // The transform to the scene origin under the root (made on demand).
    osg::MatrixTransform* sceneOriginNode();
    bool DealEntityOwerId(osg::Group*& layerGroup, DbObjectId& ownerId);
    bool DealEntityLayerId(osg::Group* entityGroup, osg::Group*& layerGroup, DbObjectId& layerId);

    // The view kernel's work mode the nodes are filed for: a provider the
    // viewer installs; 3 without one (also for the program's own viewer
    // device, which has no view kernel).
    static void setWorkModeProvider(int (*provider)());

private:
    QnGsOsgNode* nodeOf(QnGiDrawable* drawable) const;
    // A node for the drawable; `object` is the drawable as a database
    // object when the caller knows it already (else it is found).
    QnGsOsgNode* makeNode(QnGiDrawable* drawable, QnDbObject* object = nullptr) const;
    // A new node given to the drawable; null (and the node freed) when the
    // drawable cannot keep it, being outside any database.
    QnGsOsgNode* giveNewNode(QnGiDrawable* drawable, QnDbObject* object = nullptr) const;
    // Opens a layer or block record for read and gives it a node (filing
    // it) when it has none; record null when it does not open.
    QnGsOsgNode* openRecordNode(const DbObjectId& id, QnDbObject*& record);
    // Draws the drawable into the group through the draw context; the geode
    // that was filled. A mesh entity (placed by its node's update) draws
    // below its entity transform.
    void drawInto(QnDbEntity* entity, osg::Group* group, osg::Geode* geode, bool mesh);
    void syncOrigin();
    void fileEntity(QnDbEntity* entity, osg::Group* group);
    // Files a group drawn by add under its entity's layer and block record;
    // false, with the group in no group, when it cannot be filed.
    bool fileAddedEntity(QnDbEntity* entity, osg::Group* group);
    static void clearErased(osg::Group* group);
    void bindUserData(QnGsOsgNode* node, osg::Group* group, QnDbEntity* entity);
    // Brings the entity's group up to date: clears an erased entity's
    // group, or files the group, draws the entity anew when its geometry
    // changed (drawAnew) and binds the group (bindStep).
    bool updateEntity(QnDbEntity* entity, QnGsOsgNode* node);
    // Draws the entity into its "Entitydeletegate" group; mesh is the
    // entity as a VyDbEntity, or null.
    void drawAnew(QnDbEntity* entity, QnGsOsgNode* node, osg::Group* delegate, VyDbEntity* mesh);
    // Binds the group, whose appearance follows, and clears the entity's
    // change state.
    void bindStep(QnDbEntity* entity, QnGsOsgNode* node, osg::Group* group);
    // Forgets the swept groups and lets go of state sets no node shares.
    void endObjectPass();

    osg::ref_ptr<osg::Group> m_root;
    osg::ref_ptr<osg::MatrixTransform> m_origin;
    osg::ref_ptr<osg::Geode> m_currentGeode;
    osg::ref_ptr<osg::Group> m_currentGroup;
    QnLumevarDraw* m_draw = nullptr;
    // Groups swept clean of foreign materials in this hand-over, and the
    // state sets shared by nodes of the same appearance.
    std::unique_ptr<HandOverAppearance> m_appearance;
};

// Gives the node the state set of a layer's "layerRdscribe" group.
LUMEVAR_API void applyScribeState(osg::Node* node);
