/*
 * Runs an interactive drag of the selected entities: a manipulator moves a preview made of scene
 * copies, and on release the resulting matrix is written to the entities. Control enters through
 * DragHandler::handle, which builds a dragger for the requested type, attaches it to the current
 * selection, feeds it drag events and calls release when the button goes up. The dragger writes
 * its motion into transformRoot_, whose matrix is what the editor's reactors and the entities
 * receive. Attaching parks the entities' heft matrices and detaching merges them back, so
 * selection_ must stay filled until detach has gone through it.
 */
#include "DragHandler.h"

#include <osg/Depth>
#include <osgManipulator/RotateCylinderDragger>
#include <osgManipulator/RotateSphereDragger>
#include <osgManipulator/Scale1DDragger>
#include <osgManipulator/Scale2DDragger>
#include <osgManipulator/ScaleAxisDragger>
#include <osgManipulator/TabBoxDragger>
#include <osgManipulator/TabBoxTrackballDragger>
#include <osgManipulator/TabPlaneDragger>
#include <osgManipulator/TabPlaneTrackballDragger>
#include <osgManipulator/TrackballDragger>
#include <osgManipulator/Translate1DDragger>
#include <osgManipulator/Translate2DDragger>
#include <osgManipulator/TranslateAxisDragger>

#include <QnDbEntity.h>
#include <QnDbExtents.h>
#include <QnGeMatrix.h>
#include <VyDbEntity.h>
#include <VyDbLayerTable.h>
#include <VyDbOpen.h>
#include <VySelectionSets.h>

#include "AxisDraggers.h"
#include "DraggerContainer.h"
#include "LumevarViewServices.h"
#include "HandlerSupport.h"
#include "LumevarViewStatus.h"
#include "NodeAppearance.h"
#include "QnGsOsgNode.h"
#include "QnGpOsgViewKernelGs.h"

namespace {

QnGeMatrix toGe(const osg::Matrixd& m) { return QnGeMatrix(m.ptr(), 4, kMatrixFormRow); }

bool isIdentity(const QnGeMatrix& m) { return m == QnGeMatrix::kIdentity; }

// Opens each entity of ids for write and hands the ones with matrices to
// `act`; others are skipped.
template <class Act> void forEachVyEntity(const DbObjectIdArray& ids, Act act)
{
    for (int i = 0; i < ids.length(); ++i) {
        QnDbEntity* entity = nullptr;
        // A failed or empty open leaves nothing to close, so the loop just moves on to the next
        // id.
        if (vydbOpenQnDbEntity(entity, ids[i], WqDb::kForWrite, false) != Ncad::eOk || !entity)
            continue;
        // The close below runs whether or not the cast succeeds, because the open for write has
        // already happened by then.
        if (auto* vy = VyDbEntity::cast(entity))
            act(vy);
        entity->close();
    }
}

// The scene node that shows an entity; null when it has none.
osg::Node* sceneNodeOf(QnDbEntity* entity)
{
    auto* node = entity ? dynamic_cast<QnGsOsgNode*>(entity->gsNode()) : nullptr;
    return node ? node->osgNode() : nullptr;
}

} // namespace

namespace lumevar {

// Types 1 to 14 give a dragger, with 3 and 13 sharing one kind; other numbers, such as 0 or 15,
// give null, which handle answers by ending the drag mode.
osg::ref_ptr<osgManipulator::Dragger> makeDragger(int type)
{
    using namespace osgManipulator;
    osg::ref_ptr<Dragger> d;
    switch (type) {
    case 1:
        d = new RotateSphereDragger;
        break;
    case 2: {
        osg::ref_ptr<Scale1DDragger> s =
            new Scale1DDragger(Scale1DDragger::SCALE_WITH_ORIGIN_AS_PIVOT);
        d = s;
        break;
    }
    case 3:
    case 13:
        d = new Scale2DDragger(Scale2DDragger::SCALE_WITH_ORIGIN_AS_PIVOT);
        break;
    case 4:
        d = new lumevar::ScaleAxisDraggerPlus;
        break;
    case 5:
        d = new TabBoxDragger;
        break;
    case 6:
        d = new TabBoxTrackballDragger;
        break;
    case 7: {
        osg::ref_ptr<TabPlaneDragger> p = new TabPlaneDragger(20.0f);
        d = p;
        break;
    }
    case 8:
        d = new TabPlaneTrackballDragger;
        break;
    case 9:
        d = new lumevar::TrackballAxisDraggerPlus;
        break;
    case 10:
        d = new Translate1DDragger;
        break;
    case 11:
        d = new Translate2DDragger;
        break;
    case 12:
        d = new lumevar::TransAxisDraggerPlus;
        break;
    case 14:
        d = new RotateCylinderDragger;
        break;
    default:
        return nullptr;
    }
    // The library's draggers have nothing to draw or pick until their default geometry is set up.
    // The default case has returned by now, so d is set.
    d->setupDefaultGeometry();
    return d;
}

// Fills the preview below transform and ties dragger to it. False means a null argument or an
// empty id list; entities that cannot be opened or have no scene node are skipped without changing
// the result. The copies sit in one group, so the callers can show or hide the whole preview
// through child 0.
bool attachDragCopies(osg::MatrixTransform* transform, osgManipulator::Dragger* dragger,
                      const DbObjectIdArray& ids)
{
    if (!transform || !dragger || ids.length() == 0)
        return false;
    osg::ref_ptr<osg::Group> copies = new osg::Group;
    for (int i = 0; i < ids.length(); ++i) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, ids[i], WqDb::kForRead, false) != Ncad::eOk || !entity)
            continue;
        osg::Node* node = sceneNodeOf(entity);
        bool byLayer = false;
        VyDbCmColor layerColour;
        // Colour index 256 means the entity takes its layer's colour. That colour is looked up
        // here, while the entity is still open to give its layer id, and applied to the copy
        // further down.
        if (node && entity->colorIndex() == 256 && !entity->layerId().isNull()) {
            QnDbObject* object = nullptr;
            if (vydbOpenQnDbObject(object, entity->layerId(), WqDb::kForRead, false) == Ncad::eOk &&
                object) {
                if (auto* layer = VyDbLayerTableRecord::cast(object)) {
                    layerColour = layer->color();
                    byLayer = true;
                }
                object->close();
            }
        }
        // The copy stands where the entity is drawn: under the same
        // transforms (the scene's local origin among them).
        osg::Matrixd world;
        if (node && !node->getParentalNodePaths().empty())
            world = osg::computeLocalToWorld(node->getParentalNodePaths().front());
        // Closed before the node test, so that the skip below cannot leave the entity open.
        entity->close();
        if (!node)
            continue;
        // DEEP_COPY_NODES gives the preview nodes of its own; vertex arrays and textures are not
        // covered by that flag and stay shared with the original.
        osg::ref_ptr<osg::Node> copy =
            static_cast<osg::Node*>(node->clone(osg::CopyOp::DEEP_COPY_NODES));
        if (!copy)
            continue;
        if (byLayer)
            setNodeColor(copy.get(), layerColour.red(), layerColour.green(), layerColour.blue(), 1);
        // Each copy carries its own world matrix, so transform can start at identity and then move
        // all copies together.
        osg::ref_ptr<osg::MatrixTransform> placed = new osg::MatrixTransform(world);
        placed->addChild(copy.get());
        copies->addChild(placed.get());
    }
    transform->addChild(copies.get());
    QnDbExtents extents;
    GloGetGroupIdQnExtendsBaseUI(ids, extents);
    const QnGePoint c = extents.mcenter();
    // The bound is read after the copies have been added, since it comes from them. A preview of
    // radius 10 gives a dragger scale of 16, which puts the handles outside the model.
    const double s = transform->getBound().radius() * 1.6;
    // OSG multiplies row vectors from the left, so the dragger is scaled about its own origin
    // first and then moved to the centre of the extents. The other order would scale the position
    // too.
    dragger->setMatrix(osg::Matrixd::scale(s, s, s) * osg::Matrixd::translate(c.x, c.y, c.z));
    // From here on, moving the dragger updates transform's matrix; handle and release read the
    // motion back from there.
    dragger->addTransformUpdating(transform);
    dragger->setHandleEvents(true);
    return true;
}

} // namespace lumevar

DragHandler::DragHandler(QnGpOsgViewKernelGs* kernel, osg::Group* modelRoot,
                         osg::MatrixTransform* transformRoot)
    : BaseHandler(kernel),
      modelRoot_(modelRoot),
      transformRoot_(transformRoot)
{
}

DragHandler::~DragHandler() = default;

// Returns false on every path, so the event stays open to other handlers. Attaching does not wait
// for a mouse press: the first event that arrives in drag mode 4 does it.
bool DragHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa)
{
    if (!enabled || !viewKernel || !statusControl || !transformRoot_)
        return false;
    if (lumevar::operationModeOf(statusControl) != lumevar::kOperationDragEntities) {
        if (dragger_ || attached_)
            detach();
        return false;
    }
    const int mode = statusControl->dragMode();
    // Mode 6 ends a drag and takes the preview down. Modes other than 4 and 6 leave an attached
    // dragger as it is and just ignore the event.
    if (mode == 6) {
        if (dragger_ || attached_)
            detach();
        return false;
    }
    if (mode != 4)
        return false;
    const int type = statusControl->draggerType();
    if (type != currentDraggerType_ || !dragger_) {
        // The old dragger goes first: detach reports its last matrix and restores the parked
        // hefts, and it also resets dragger_ and currentDraggerType_, which are therefore assigned
        // afterwards.
        detach();
        dragger_ = lumevar::makeDragger(type);
        currentDraggerType_ = dragger_ ? type : kNoDragger;
    }
    if (!dragger_) {
        detach();
        statusControl->setDragMode(6);
        return false;
    }
    // If attach fails because the model root is gone, dragger_ is kept and the next event tries
    // again. With an empty selection attach sets mode 6 itself.
    if (!attached_ && !attach())
        return false;
    switch (ea.getEventType()) {
    case osgGA::GUIEventAdapter::DRAG:
        if (transformRoot_->getNumChildren() > 0) {
            // release hides the copies with a zero mask, so a new drag has to show them again.
            transformRoot_->getChild(0)->setNodeMask(~0u);
            // The dragger must see the event before the matrix is read, or the reactors would be
            // told the position of the previous event.
            dragger_->handle(ea, aa);
            QnGeMatrix matrix = toGe(transformRoot_->getMatrix());
            // The reactors get the address of a local copy of the matrix, valid during the call,
            // but of the live selection_ itself.
            void* first = &matrix;
            void* second = &selection_;
            if (VyEditor* ed = lumevar::frameworkEditor())
                ed->fireLeftMouseDragging(first, second);
        }
        break;
    case osgGA::GUIEventAdapter::RELEASE:
        release();
        break;
    default:
        break;
    }
    return false;
}

// Puts the dragger into the scene, takes over the current selection and builds the preview. The
// steps that change entities come last, after the selection is known not to be empty.
bool DragHandler::attach()
{
    osg::ref_ptr<osg::Group> root;
    // The model root is not kept alive by this handler, so it is locked before use and may turn
    // out to be gone.
    if (!modelRoot_.lock(root))
        return false;
    container_ = new DraggerContainer;
    // Drawn over the model.
    osg::StateSet* state = dragger_->getOrCreateStateSet();
    auto* depth = dynamic_cast<osg::Depth*>(state->getAttribute(osg::StateAttribute::DEPTH));
    if (!depth)
        depth = new osg::Depth(osg::Depth::ALWAYS, 0.0, 0.0, true);
    // The depth test stays on because OpenGL ignores the depth function, and writes no depth,
    // while the test is off. ALWAYS then lets the dragger pass over whatever is in front.
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::ON);
    state->setAttributeAndModes(depth, osg::StateAttribute::ON);
    container_->setDragger(dragger_.get());
    root->addChild(container_.get());
    attached_ = true;

    selection_.setLogicalLength(0);
    acedGetCurrentSelectionSet(selection_);
    if (selection_.length() == 0) {
        detach();
        statusControl->setDragMode(6);
        return false;
    }
    // Motion left from an earlier drag would displace the copies and distort the bound from which
    // the dragger's size is taken.
    transformRoot_->setMatrix(osg::Matrixd::identity());
    lumevar::attachDragCopies(transformRoot_.get(), dragger_.get(), selection_);
    // The entities stand still while the preview moves: their heft
    // matrices are parked.
    forEachVyEntity(selection_, [](VyDbEntity* vy) {
        const QnGeMatrix heft = vy->GetVyDbHeftEntityMartix();
        // Identity in the placeholder stands for nothing parked, so an identity heft needs no
        // parking and detach will pass over it.
        if (!isIdentity(heft)) {
            vy->SetVyDbPlaceHolderEntityMartix(heft);
            vy->SetVyDbHeftEntityMartix(QnGeMatrix::kIdentity);
        }
    });
    return true;
}

// Ends one drag movement but keeps the dragger attached, so that the user can grab it again.
void DragHandler::release()
{
    if (statusControl->dragMode() != 4 || selection_.length() == 0)
        return;
    osg::Matrixd r;
    if (transformRoot_->getNumChildren() > 0) {
        transformRoot_->getChild(0)->setNodeMask(0);
        r = transformRoot_->getMatrix();
    }
    // Covers a click without movement, a missing preview (r stays identity) and a release at the
    // matrix applied last.
    if (r.isIdentity() || r == lastMatrix_)
        return;
    const QnGeMatrix heft = toGe(r);
    // The matrix holds the whole motion since attach, so it replaces the heft instead of being
    // multiplied onto it. Dragging 5 units and then 3 more along one axis writes 5 first and then
    // 8.
    forEachVyEntity(selection_, [&heft](VyDbEntity* vy) { vy->SetVyDbHeftEntityMartix(heft); });
    // The redraw comes after forEachVyEntity has closed the entities again.
    if (const auto& run = lumevar::viewServices().runCommand)
        run(L"redrawall");
    QnGeMatrix matrix = heft;
    void* first = &matrix;
    void* second = &selection_;
    if (VyEditor* ed = lumevar::frameworkEditor())
        ed->fireLeftMouseRelease(first, second);
    lastMatrix_ = r;
}

// Takes everything down and returns to the state before attach. It can be called when nothing is
// attached: without children, container or selection each step finds nothing to do.
void DragHandler::detach()
{
    // The reactors are told while the final matrix and the selection still exist; both are dropped
    // further down.
    if (transformRoot_->getNumChildren() > 0) {
        QnGeMatrix matrix = toGe(transformRoot_->getMatrix());
        void* first = &matrix;
        void* second = &selection_;
        if (VyEditor* ed = lumevar::frameworkEditor())
            ed->fireDraggerChanged(first, second, &draggerChangedFlag_);
        transformRoot_->removeChildren(0, transformRoot_->getNumChildren());
    }
    osg::ref_ptr<osg::Group> root;
    if (container_ && modelRoot_.lock(root))
        root->removeChild(container_.get());
    container_ = nullptr;
    forEachVyEntity(selection_, [](VyDbEntity* vy) {
        const QnGeMatrix parked = vy->GetVyDbPlaceHolderEntityMartix();
        if (!isIdentity(parked)) {
            // The parked matrix is combined with whatever release wrote. Without a completed drag
            // the heft is still identity, so the entity gets back exactly the matrix it had before
            // attach.
            QnGeMatrix heft = vy->GetVyDbHeftEntityMartix();
            heft.preMultBy(parked);
            vy->SetVyDbHeftEntityMartix(heft);
            // Back to identity, so that the same parked matrix cannot be applied a second time.
            vy->SetVyDbPlaceHolderEntityMartix(QnGeMatrix::kIdentity);
        }
    });
    dragger_ = nullptr;
    attached_ = false;
    // Cleared after the loop above, which needs the ids to find the entities with parked matrices.
    selection_.setLogicalLength(0);
    currentDraggerType_ = kNoDragger;
}
