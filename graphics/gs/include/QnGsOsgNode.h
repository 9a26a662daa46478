#pragma once
// The graphics node of one drawn database object: links the object (entity,
// block or layer record) with its scene group both ways, keeps the colour
// last applied and the selected state, and answers bounds, export and
// transforms of the drawn group, reads the drawn geometry back into the
// entity's graph info and recalculates smooth normals. OsgNodeUserData hangs on the scene group
// and leads from a picked node back to this object and its drawable.
#include <memory>
#include <string>

#include <osg/Node>
#include <osg/Referenced>
#include <osg/ref_ptr>

#include "LumevarExport.h"
#include "QnGeMatrix.h"
#include "QnGsNode.h"
#include "QnGePoint.h"
#include "VyDbCmColor.h"
#include "VyDbEntity.h"
#include "WqArray.h"

class InfoVisitor;
class QnDbEntity;
class QnEntityGraphInfo;
class QnGiDrawable;
class QnGsOsgUtils;
class VyRxObject;

class LUMEVAR_API QnGsOsgNode : public QnGsNode {
public:
    // The utilities give the node its host draw-graph object; null without.
    explicit QnGsOsgNode(QnGsOsgUtils* utils = nullptr);
    ~QnGsOsgNode() override;
    QnGsOsgNode(const QnGsOsgNode&) = delete;
    QnGsOsgNode& operator=(const QnGsOsgNode&) = delete;

    // ---- the framework's node interface ----------------------------------
    // Box of the drawn geometry (scene origin added back); false without
    // geometry or scene node, and for a box beyond +-1e10.
    bool bounds(QnDbExtents& box) override;
    void* drawGraphObject() override { return m_drawGraphObject; }
    int setGeometryChanged(int changed) override;
    int isGeometryChanged() override { return m_geometryChanged; }
    // The stored colour on the scene node, or the highlight when it shows it.
    bool applyColorMaterial() override;

    // ---- the module's node operations ------------------------------------
    virtual VyRxObject* drawable() const { return m_drawable; }
    virtual void clearDrawable() { m_drawable = nullptr; }
    // The stored colour on the scene node.
    virtual bool applyColor();
    // Writes the scene group to a scene file; the first child is hidden
    // while it is written. false when there is nothing to write or the
    // writer fails.
    virtual bool exportNode(const wchar_t* path);
    virtual int intOption() const { return m_intOption; }
    virtual void setIntOption(int value) { m_intOption = value; }
    // The name of the drawn model group; true when it names a .3ds file.
    virtual bool modelFileName(std::wstring& name);
    virtual osg::Node* osgNode() const { return m_sceneNode.get(); }
    // Sets the matrix of the entity transform "QnTransEntity".
    virtual void setEntityTransform(const QnGeMatrix& matrix);
    virtual void resetTransform();
    // Binds the drawable; answers the entity's graph info or null.
    virtual void* setDrawable(VyRxObject* object);
    // Binds the drawable without asking for its graph info, which only a
    // read-back needs.
    void bindDrawable(VyRxObject* object) { m_drawable = object; }

    // ---- groups below groups ------------------------------------------------
    // Hangs a scene node below this node's scene group, where it draws as
    // well, in the group's frame (an entity's group below another entity's
    // group); or takes it away again.
    // False without a scene group here, for no node, for a node already
    // below the group (attach) or not there (detach), and for a node that
    // holds this group (a loop). The node keeps its other parents.
    bool attachChild(osg::Node* child);
    bool detachChild(osg::Node* child);
    // This node's scene group below another node's group, and back.
    bool attachTo(QnGsOsgNode& other) { return other.attachChild(m_sceneNode.get()); }
    bool detachFrom(QnGsOsgNode& other) { return other.detachChild(m_sceneNode.get()); }

    // ---- read-back (under the document mutex) ------------------------------
    // The drawn triangles, three world points each, replace the points;
    // false without scene node or graph info.
    virtual bool collectMesh(WqArray<QnGePoint>& points);
    // Reads vertices, triangles, normals, texture coordinates and placement
    // matrices of every drawn triangle geometry into the entity's graph
    // info, writing texture images under the prefix (none when empty or
    // longer than 127 characters); out is the graph info. False without
    // scene node or graph info.
    bool readGeometryInfo(QnEntityGraphInfo*& out, const wchar_t* prefix) override;
    // With the flag: reads vertices and outlines into the graph info. out
    // is the graph info in every case.
    virtual bool readOutlineInfo(QnEntityGraphInfo*& out, bool flag);
    // Smooth normals of the entity's own mesh (or of each sub-entity's).
    virtual void recalcNormals();

    void setSceneNode(osg::Node* node)
    {
        if (node != m_sceneNode) {
            m_sweptIn = 0;
            m_look.pass = 0;
        }
        m_sceneNode = node;
    }
    // The hand-over pass in which the scene group was last swept clean of
    // foreign materials; 0 when none was, or its group changed since.
    uint64_t sweptIn() const { return m_sweptIn; }
    void setSweptIn(uint64_t pass) { m_sweptIn = pass; }
    // Brings the scene group up to date with the drawable.
    void updateOsgNode();
    // Tells the entity of the selected state through its highlight.
    void syncHighlight();
    int workMode() const { return m_workMode; }
    void setWorkMode(int mode) { m_workMode = mode; }
    int selected() const { return m_selected; }
    void setSelected(int value) { m_selected = value; }
    const VyDbCmColor& storedColor() const { return m_color; }
    void setStoredColor(const VyDbCmColor& color) { m_color = color; }

    // What the last appearance update in an entity pass of a hand-over read
    // of the entity and its layer and left on the scene group, so that the
    // next pass of the same hand-over knows an unchanged entity (see
    // EntityAppearance.cpp). pass 0: there is no such update, or the group
    // was drawn anew since.
    struct AppliedLook {
        uint64_t pass = 0;
        const osg::StateSet* state = nullptr; // the group's shared state set
        uint64_t stateKey = 0;                // and the appearance it shows
        const osg::Node* delegate = nullptr;  // the group's child 0
        const osg::Node* scribe = nullptr;    // the layer's "layerRdscribe"
        uint32_t transparency = 0;
        int32_t colourIndex = 0;
        int32_t layerTrans = 0;
        uint32_t mask = 0;
        int32_t selected = 0;
        uint8_t colour[3] = {};
        uint8_t layerColour[3] = {};
        uint8_t stored[3] = {};
        uint8_t flags = 0;                    // invisible, by a layer record, outline shown
        uint64_t swept = 0;                   // the sweep that left the group clean, 0: none
        const osg::Node* transform = nullptr; // "QnTransEntity" when unmoved
    };
    AppliedLook& appliedLook() { return m_look; }
    void forgetAppliedLook() { m_look.pass = 0; }

private:
    // The read-back visitor, reading into the graph info given.
    InfoVisitor& reader(QnEntityGraphInfo* info);
    // The drawable's graph info (made by the entity when first asked), the
    // one a read-back fills; null for a drawable of another kind.
    QnEntityGraphInfo* graphInfo() const;

    VyRxObject* m_drawable = nullptr;    // not owned
    osg::ref_ptr<osg::Node> m_sceneNode; // the entity group (or layer/block group)
    int m_selected = 0;
    int m_intOption = 0;
    VyDbCmColor m_color;
    void* m_drawGraphObject = nullptr;
    int m_geometryChanged = 0;
    int m_workMode = 3;
    uint64_t m_sweptIn = 0;
    AppliedLook m_look;
    void (*m_deleteDrawGraph)(void*) = nullptr;
    std::unique_ptr<InfoVisitor> m_reader; // the read-back visitor, made when first used
};

// Smooth normals of a mesh whose triangles keep indexing its own vertices:
// the vertices are split where the faces meet at a crease, each split
// vertex gets a normal; afterwards `triangles` index `vertices` (through
// their coordinates to 3 decimals), `normalTriangles` index `normals`. The
// merge input holds the triangles to start from.
LUMEVAR_API void RelcCalcNormal(VyDbPointPtrArray& vertices, VyDbIndexPtrArray& mergeInput,
                                VyDbPointPtrArray& normals, VyDbIndexPtrArray& triangles,
                                VyDbIndexPtrArray& normalTriangles);

// Syncs the entity's highlight with the node's selected state.
LUMEVAR_API void syncHighlight(QnGsOsgNode* node, QnDbEntity* entity);

// Geometry number index of the entity's geode below the scene group; see
// the source for the rule. 0 when the group is not laid out as drawn.
LUMEVAR_API int findEntityGeometry(osg::Geometry*& geometry, osg::Node* sceneNode, int index);

class LUMEVAR_API OsgNodeUserData : public osg::Referenced {
public:
    explicit OsgNodeUserData(QnGsOsgNode* node);
    OsgNodeUserData(const OsgNodeUserData& other);
    OsgNodeUserData& operator=(const OsgNodeUserData& other);

    // Hangs itself on the scene node, gives the node object to the drawable,
    // binds both and brings the scene node up to date.
    void setRelObj(osg::Node* sceneNode, QnGiDrawable* drawable);
    void updateOsgNode();
    void updateDbEntity();
    void SetObjState(int selected);
    QnGsOsgNode* GetQnGsOsgNode() const { return m_node; }
    // Forgets the node object (it is being deleted).
    void detach() { m_node = nullptr; }

protected:
    ~OsgNodeUserData() override;

private:
    QnGsOsgNode* m_node = nullptr; // not owned
};
