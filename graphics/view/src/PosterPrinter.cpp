/*
 * Prints a view of the scene as one large image, tile by tile, with its paged nodes driven to
 * their finest levels. init starts a job and frame advances it: an intersection traversal collects
 * the names of paged nodes in view, a culling callback is bound to the nodes with those names, the
 * camera draws one tile per frame, and the file is written. The visitor's name set and counters
 * link collecting and binding. tileDrawn copies a drawn tile into the poster, while the event
 * handler calls frame on frame events and holds it back as long as the pager is busy.
 */
#include "PosterPrinter.h"

#include <algorithm>
#include <cstring>

#include <osg/ClusterCullingCallback>
#include <osgViewer/View>

#include "GuardedRead.h"
#include "ViewFiles.h"

namespace {

// The intersection visitor calls this to load a child of a PagedLOD, so the name collection can
// descend into levels that the scene itself has not loaded yet.
class PagedLoadingCallback : public osgUtil::IntersectionVisitor::ReadCallback {
public:
    osg::ref_ptr<osg::Node> readNodeFile(const std::string& fileName) override
    {
        return lumevar::readModelChecked(fileName, lumevar::kSceneModel);
    }
};

// Takes the place of the normal cull traversal of a PagedLOD. It does not call traverse, so the
// choice by distance is bypassed and the last loaded child is culled instead.
class PagedCullingCallback : public osg::NodeCallback {
public:
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override
    {
        auto* paged = dynamic_cast<osg::PagedLOD*>(node);
        if (!paged || !nv || paged->getNumChildren() == 0)
            return;
        const unsigned n = paged->getNumChildren();
        const osg::FrameStamp* stamp = nv->getFrameStamp();
        if (stamp && nv->getVisitorType() == osg::NodeVisitor::CULL_VISITOR) {
            // Marks the node and its last child as used in this frame, so that the pager does not
            // expire them while the poster is being made.
            paged->setFrameNumberOfLastTraversal(stamp->getFrameNumber());
            paged->setTimeStamp(n - 1, stamp->getReferenceTime());
            paged->setFrameNumber(n - 1, stamp->getFrameNumber());
            paged->getChild(n - 1)->accept(*nv);
        }
        // Asks for the next level. With 2 of 4 ranges loaded, child 1 is drawn and file 2 is
        // requested; once that is merged, n is 3 and file 3 follows. With all 4 loaded nothing
        // more is requested.
        if (!paged->getDisableExternalChildrenPaging() && nv->getDatabaseRequestHandler() &&
            n < paged->getNumRanges()) {
            const std::string& child = paged->getFileName(n);
            const std::string file =
                paged->getDatabasePath().empty() ? child : paged->getDatabasePath() + child;
            nv->getDatabaseRequestHandler()->requestNodeFile(file, nv->getNodePath(), 1.0f, stamp,
                                                             paged->getDatabaseRequest(n),
                                                             paged->getDatabaseOptions());
        }
    }
};

// The first non-empty child file name of a paged node: its identity.
std::string pagedName(const osg::PagedLOD& node)
{
    // Leading entries may be empty where a level is held in memory and has no file.
    for (unsigned i = 0; i < node.getNumFileNames(); ++i)
        if (!node.getFileName(i).empty())
            return node.getFileName(i);
    return std::string();
}

// A traversal of the camera and what is under it, whether or not it draws in
// this frame.
void traverseCamera(osg::Camera& camera, osg::NodeVisitor& visitor)
{
    // Between tiles the camera has node mask 0, and accept would then turn the visitor away at
    // once. The old mask is put back, so the traversal does not switch drawing on.
    const osg::Node::NodeMask mask = camera.getNodeMask();
    camera.setNodeMask(~0u);
    camera.accept(visitor);
    camera.setNodeMask(mask);
}

// Cull callbacks form a chain, so the wanted one may be nested behind a callback that the node
// already had.
bool holdsCallback(const osg::Callback* chain, const osg::Callback* wanted)
{
    for (const osg::Callback* c = chain; c; c = c->getNestedCallback())
        if (c == wanted)
            return true;
    return false;
}

} // namespace

namespace lumevar {

osgUtil::IntersectionVisitor::ReadCallback* pagedLoadingCallback()
{
    static osg::ref_ptr<osgUtil::IntersectionVisitor::ReadCallback> callback =
        new PagedLoadingCallback;
    return callback.get();
}

osg::NodeCallback* pagedCullingCallback()
{
    // One shared instance, kept alive by the static reference. PosterVisitor recognises its own
    // callback by this pointer, so a new object per call would never be found again for removal.
    static osg::ref_ptr<osg::NodeCallback> callback = new PagedCullingCallback;
    return callback.get();
}

} // namespace lumevar

// --- PosterVisitor -------------------------------------------------------------

PosterVisitor::PosterVisitor() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}

PosterVisitor::~PosterVisitor() = default;

void PosterVisitor::clearNames()
{
    pagedNodeNames.clear();
    appliedCount = 0;
    nameCount = 0;
}

void PosterVisitor::apply(osg::LOD& node) { traverse(node); }

// Binds or removes the culling callback according to addingCallbacks. A node that already holds it
// is not counted twice when the traversal is repeated. Removal looks for the callback and not for
// the name, so it also works when the names are gone.
void PosterVisitor::apply(osg::PagedLOD& node)
{
    osg::NodeCallback* culling = lumevar::pagedCullingCallback();
    if (holdsCallback(node.getCullCallback(), culling)) {
        if (!addingCallbacks) {
            node.removeCullCallback(culling);
            if (appliedCount > 0)
                --appliedCount;
        }
    } else if (addingCallbacks) {
        const std::string name = pagedName(node);
        if (!name.empty() && pagedNodeNames.count(name)) {
            node.addCullCallback(culling);
            ++appliedCount;
        }
    }
    // Paged nodes nest, so the levels below have to be visited too.
    traverse(node);
}

// --- PosterIntersector -----------------------------------------------------------

PosterIntersector::PosterIntersector() : PosterIntersector(-1.0, -1.0, 1.0, 1.0) {}

PosterIntersector::PosterIntersector(double xMin, double yMin, double xMax, double yMax)
{
    // The normals point inwards: with xMin = -1 the first plane is x + 1, which is positive to the
    // right of the left border. There is no near or far plane, so depth does not limit what is
    // collected.
    polytope_.add(osg::Plane(1.0, 0.0, 0.0, -xMin));
    polytope_.add(osg::Plane(-1.0, 0.0, 0.0, xMax));
    polytope_.add(osg::Plane(0.0, 1.0, 0.0, -yMin));
    polytope_.add(osg::Plane(0.0, -1.0, 0.0, yMax));
}

PosterIntersector::PosterIntersector(const osg::Polytope& polytope) : polytope_(polytope) {}

PosterIntersector::~PosterIntersector() = default;

osgUtil::Intersector* PosterIntersector::clone(osgUtil::IntersectionVisitor& iv)
{
    // From projection coordinates to the model coordinates of the node
    // being entered.
    osg::Matrixd matrix;
    if (iv.getProjectionMatrix())
        matrix.preMult(*iv.getProjectionMatrix());
    if (iv.getViewMatrix())
        matrix.preMult(*iv.getViewMatrix());
    if (iv.getModelMatrix())
        matrix.preMult(*iv.getModelMatrix());
    osg::Polytope transformed;
    // Planes transform by the inverse of the matrix that moves points. Going from projection to
    // model coordinates, that inverse is the model-view-projection matrix just built, so no matrix
    // has to be inverted here.
    transformed.setAndTransformProvidingInverse(polytope_, matrix);
    osg::ref_ptr<PosterIntersector> copy = new PosterIntersector(transformed);
    copy->setCoordinateFrame(MODEL);
    copy->intersectionVisitor_ = &iv;
    // The copy gets no visitor of its own; intersect reaches the one that gathers the names
    // through this pointer.
    copy->parent_ = this;
    return copy.release();
}

bool PosterIntersector::enter(const osg::Node& node)
{
    // A node with culling switched off, on itself or below it, must not be rejected by its bound.
    if (!node.isCullingActive())
        return true;
    if (!polytope_.contains(node.getBound()))
        return false;
    // Skips a cluster that the cull traversal would drop because it faces away, so its paged nodes
    // are not forced to full detail for nothing.
    if (auto* cluster = dynamic_cast<const osg::ClusterCullingCallback*>(node.getCullCallback()))
        if (intersectionVisitor_ &&
            cluster->cull(intersectionVisitor_, nullptr, static_cast<osg::State*>(nullptr)))
            return false;
    return true;
}

void PosterIntersector::intersect(osgUtil::IntersectionVisitor& iv, osg::Drawable* drawable)
{
    if (!drawable || iv.getDoDummyTraversal() || !polytope_.contains(drawable->getBoundingBox()))
        return;
    PosterVisitor* visitor = parent_ ? parent_->visitorRef_.get() : visitorRef_.get();
    if (!visitor)
        return;
    // The bounding box decides; no primitive is tested. Paged ancestors of the drawable are named
    // along with the nearest one, since the coarse levels must refine before the fine ones appear.
    // nameCount grows only for a name that is new to the set.
    for (osg::Node* node : iv.getNodePath()) {
        auto* paged = dynamic_cast<osg::PagedLOD*>(node);
        if (!paged)
            continue;
        const std::string name = pagedName(*paged);
        if (!name.empty() && visitor->pagedNodeNames.insert(name).second)
            ++visitor->nameCount;
    }
}

void PosterIntersector::reset()
{
    // The pointer is valid only during a traversal. The collected names stay; clearNames drops
    // them.
    intersectionVisitor_ = nullptr;
    osgUtil::Intersector::reset();
}

bool PosterIntersector::containsIntersections()
{
    return visitorRef_ && !visitorRef_->pagedNodeNames.empty();
}

// --- PosterPrinter -----------------------------------------------------------------

// After each draw of the printer's camera: the drawn tile goes into the
// poster.
class PosterPrinter::TileCopy : public osg::Camera::DrawCallback {
public:
    // Holds a plain pointer, so the printer has to take the callback off the camera before it goes
    // away, as its destructor does.
    explicit TileCopy(PosterPrinter* printer) : printer_(printer) {}
    void operator()(osg::RenderInfo&) const override { printer_->tileDrawn(); }

private:
    PosterPrinter* printer_;
};

PosterPrinter::PosterPrinter()
{
    intersector_ = new PosterIntersector;
    visitor_ = new PosterVisitor;
    intersector_->setPosterVisitor(visitor_.get());
    tileCopy_ = new TileCopy(this);
}

PosterPrinter::~PosterPrinter()
{
    // A callback that someone else has set on the camera since then is left in place.
    if (camera_ && camera_->getFinalDrawCallback() == tileCopy_.get())
        camera_->setFinalDrawCallback(nullptr);
}

void PosterPrinter::setCamera(osg::Camera* camera)
{
    if (!idle() || camera == camera_.get())
        return;
    if (camera_ && camera_->getFinalDrawCallback() == tileCopy_.get())
        camera_->setFinalDrawCallback(nullptr);
    camera_ = camera;
    // Without an image, the next init makes one and attaches it to the new camera.
    tileImage_ = nullptr;
    if (camera_)
        camera_->setFinalDrawCallback(tileCopy_.get());
}

void PosterPrinter::setTileSize(int width, int height)
{
    if (!idle())
        return;
    // Negative sizes become 0, which init refuses.
    tileWidth_ = std::max(0, width);
    tileHeight_ = std::max(0, height);
}

void PosterPrinter::setPosterSize(int width, int height)
{
    if (!idle())
        return;
    posterWidth_ = std::max(0, width);
    posterHeight_ = std::max(0, height);
}

int PosterPrinter::tileColumns() const
{
    // Rounds up: a poster 2500 wide with tiles of 1024 needs (2500 + 1023) / 1024 = 3 columns. A
    // tile wider than the poster is cut to the poster's width, which gives 1. The tile image in
    // init uses the same minimum, so both must change together.
    const int tile = std::min(tileWidth_, posterWidth_);
    return tile > 0 ? (posterWidth_ + tile - 1) / tile : 0;
}

int PosterPrinter::tileRows() const
{
    const int tile = std::min(tileHeight_, posterHeight_);
    return tile > 0 ? (posterHeight_ + tile - 1) / tile : 0;
}

void PosterPrinter::init(const osg::Matrixd& view, const osg::Matrixd& projection)
{
    // A job in progress keeps its matrices, size and file; a new job has to
    // wait until the printer is idle.
    if (!idle() || posterWidth_ <= 0 || posterHeight_ <= 0 || tileWidth_ <= 0 || tileHeight_ <= 0)
        return;
    visitor_->clearNames();
    currentViewMatrix_ = view;
    currentProjectionMatrix_ = projection;
    lastBindingFrame_ = 0;
    tilesDrawn_ = 0;
    boundTile_ = -1;
    isRunning_ = true;
    const int w = posterWidth_, h = posterHeight_;
    // The buffer is kept between jobs if it is tightly packed RGBA of the right size; tileDrawn
    // copies rows at 4 bytes per pixel and relies on that format.
    if (!finalPoster_ || finalPoster_->s() != w || finalPoster_->t() != h ||
        finalPoster_->r() != 1 || finalPoster_->getPixelFormat() != GL_RGBA ||
        finalPoster_->getDataType() != GL_UNSIGNED_BYTE || finalPoster_->getPacking() != 1) {
        finalPoster_ = new osg::Image;
        finalPoster_->allocateImage(w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE, 1);
    }
    if (!camera_)
        return;
    const int tw = std::min(tileWidth_, w), th = std::min(tileHeight_, h);
    if (!tileImage_ || tileImage_->s() != tw || tileImage_->t() != th) {
        tileImage_ = new osg::Image;
        tileImage_->allocateImage(tw, th, 1, GL_RGBA, GL_UNSIGNED_BYTE, 1);
        // A new size needs a new frame-buffer object.
        camera_->setRenderingCache(nullptr);
        camera_->detach(osg::Camera::COLOR_BUFFER);
        camera_->attach(osg::Camera::COLOR_BUFFER, tileImage_.get());
    }
    const osg::Viewport* vp = camera_->getViewport();
    if (!vp || vp->x() != 0 || vp->y() != 0 || vp->width() != tw || vp->height() != th)
        camera_->setViewport(0, 0, tw, th);
    // Nothing to draw until the job's names are collected.
    camera_->setNodeMask(0);
}

void PosterPrinter::init(const osg::Camera* camera)
{
    if (!camera_ || !camera)
        return;
    init(camera->getViewMatrix(), camera->getProjectionMatrix());
}

void PosterPrinter::bindTile(int index)
{
    const int columns = tileColumns(), rows = tileRows();
    if (!camera_ || !tileImage_ || columns <= 0 || rows <= 0)
        return;
    const int column = index % columns, row = index / columns;
    // The poster's projection narrowed to the tile: the tile's part of the
    // poster fills the camera's viewport.
    const double sx = static_cast<double>(posterWidth_) / tileImage_->s();
    const double sy = static_cast<double>(posterHeight_) / tileImage_->t();
    // Scales the poster up, then shifts the wanted tile into the range -1 to 1. With a poster of
    // 2048 and tiles of 1024, sx is 2 and column 1 shifts by 2 - 1 - 2 = -1: its part, 0 to 1,
    // becomes 0 to 2 and then -1 to 1.
    const osg::Matrixd toTile =
        osg::Matrixd::scale(sx, sy, 1.0) *
        osg::Matrixd::translate(sx - 1.0 - 2.0 * column, sy - 1.0 - 2.0 * row, 0.0);
    camera_->setViewMatrix(currentViewMatrix_);
    camera_->setProjectionMatrix(currentProjectionMatrix_ * toTile);
    camera_->setNodeMask(~0u);
    // Tells tileDrawn which tile the coming draw holds.
    boundTile_ = index;
}

void PosterPrinter::tileDrawn()
{
    const int index = boundTile_;
    // Cleared at once, so that a further draw without a new bindTile is not copied.
    boundTile_ = -1;
    const int columns = tileColumns(), rows = tileRows();
    if (index < 0 || !isFinishing_ || !tileImage_ || !tileImage_->data() || !finalPoster_ ||
        !finalPoster_->data() || columns <= 0 || rows <= 0 || index >= columns * rows)
        return;
    const int tw = tileImage_->s(), th = tileImage_->t();
    const int x0 = (index % columns) * tw, y0 = (index / columns) * th;
    // Tiles in the last column and row may reach past the poster: at width 2500, column 2 starts
    // at 2048 and only 452 pixels of it are copied.
    const int w = std::min(tw, posterWidth_ - x0), h = std::min(th, posterHeight_ - y0);
    for (int y = 0; y < h; ++y)
        std::memcpy(finalPoster_->data(x0, y0 + y), tileImage_->data(0, y),
                    static_cast<std::size_t>(w) * 4);
    // restartTiles may have reset the count since this tile was bound. Tile 3 is then copied but
    // not counted, because tile 0 is due next.
    if (index == tilesDrawn_ % (columns * rows))
        ++tilesDrawn_;
}

// Ends the job whether or not the file could be written; lastWriteOk_ keeps the result. An empty
// output name counts as a failed write.
void PosterPrinter::finishJob()
{
    bool ok = false;
    if (finalPoster_ && finalPoster_->data() && !outputPosterName_.empty()) {
        // The poster is opaque: written without its alpha, so that every
        // image format takes it.
        osg::ref_ptr<osg::Image> rgb = new osg::Image;
        rgb->allocateImage(finalPoster_->s(), finalPoster_->t(), 1, GL_RGB, GL_UNSIGNED_BYTE, 1);
        const unsigned char* from = finalPoster_->data();
        unsigned char* to = rgb->data();
        const std::size_t pixels = static_cast<std::size_t>(rgb->s()) * rgb->t();
        for (std::size_t i = 0; i < pixels; ++i, from += 4, to += 3)
            std::memcpy(to, from, 3);
        ok = lumevar::writeImageReplacing(*rgb, outputPosterName_);
    }
    lastWriteOk_ = ok;
    if (ok)
        ++postersWritten_;
    // With this flag off, the traversal below takes the callbacks away and the nodes return to
    // their normal choice of level.
    visitor_->addingCallbacks = false;
    if (camera_) {
        traverseCamera(*camera_, *visitor_);
        camera_->setNodeMask(0);
    }
    visitor_->clearNames();
    isRunning_ = false;
    isFinishing_ = false;
    boundTile_ = -1;
    OSG_INFO << "Recording images finished." << std::endl;
}

// Sends the tiles round again from the first; the poster buffer is kept and overwritten.
void PosterPrinter::restartTiles() { tilesDrawn_ = 0; }

void PosterPrinter::frame(const osg::FrameStamp* frameStamp)
{
    const unsigned n = frameStamp ? frameStamp->getFrameNumber() : 0;
    // A draw counts as a tile only if bindTile runs during this call.
    boundTile_ = -1;
    if (camera_ && (isRunning_ || isFinishing_) && visitor_->appliedCount < visitor_->nameCount) {
        // Bind the full-detail callback to the paged nodes that are there
        // now; nodes that the pager has yet to load come in later frames.
        const unsigned before = visitor_->appliedCount;
        visitor_->addingCallbacks = true;
        traverseCamera(*camera_, *visitor_);
        // Counts the dispatches in a row that bound nothing. With 5 names and 3 nodes bound, the
        // fourth such dispatch lowers nameCount to 3, and the tiles can go ahead.
        fruitlessDispatches_ = visitor_->appliedCount == before ? fruitlessDispatches_ + 1 : 0;
        if (fruitlessDispatches_ > 3) {
            // Named nodes that no longer exist (unloaded meanwhile) would
            // hold the job for ever: print what is there.
            visitor_->nameCount = visitor_->appliedCount;
            fruitlessDispatches_ = 0;
        }
        lastBindingFrame_ = n;
        // Tiles drawn before this binding may show coarser levels, so they do not count.
        tilesDrawn_ = 0;
        OSG_INFO << "Dispatching callbacks to paged nodes... "
                 << visitor_->nameCount - visitor_->appliedCount << std::endl;
        // The camera culls the paged nodes, so that their finer children
        // are asked for.
        if (isFinishing_)
            bindTile(0);
        return;
    }
    if (isFinishing_) {
        const int tiles = tileColumns() * tileRows();
        // The wait gives newly bound nodes a few frames to ask the pager for finer children. If
        // the tiles are done sooner, the camera is masked off until the wait is over.
        if (n - lastBindingFrame_ > 2 && tilesDrawn_ >= tiles) {
            finishJob();
            return;
        }
        if (tilesDrawn_ < tiles)
            bindTile(tilesDrawn_);
        else if (camera_)
            camera_->setNodeMask(0);
        return;
    }
    // lastBindingFrame_ is 0 after init, so the names are collected at once when the frame number
    // is already past 2.
    if (isRunning_ && n - lastBindingFrame_ > 2) {
        // Callbacks left on the nodes are removed before the names are collected afresh, so that
        // appliedCount and nameCount both start from 0.
        visitor_->addingCallbacks = false;
        if (camera_)
            traverseCamera(*camera_, *visitor_);
        visitor_->clearNames();
        if (camera_ && tileImage_) {
            OSG_INFO << "syncCameraParam sub-camera " << std::endl;
            // The collection needs the view of the whole poster; bindTile narrows the projection
            // to a tile only afterwards.
            camera_->setViewMatrix(currentViewMatrix_);
            camera_->setProjectionMatrix(currentProjectionMatrix_);
            osgUtil::IntersectionVisitor iv(intersector_.get(), lumevar::pagedLoadingCallback());
            intersector_->reset();
            traverseCamera(*camera_, iv);
            isRunning_ = false;
            isFinishing_ = true;
            tilesDrawn_ = 0;
            fruitlessDispatches_ = 0;
            bindTile(0);
        }
        lastBindingFrame_ = n;
    }
}

// --- PrintPosterHandler ------------------------------------------------------------

PrintPosterHandler::PrintPosterHandler(PosterPrinter* printer) : printer_(printer) {}

PrintPosterHandler::~PrintPosterHandler() = default;

// Acts on frame events alone and returns false, so other handlers still receive them.
bool PrintPosterHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa)
{
    auto* view = dynamic_cast<osgViewer::View*>(&aa);
    if (view)
        view_ = view;
    if (ea.getEventType() != osgGA::GUIEventAdapter::FRAME || !printer_ || !view)
        return false;
    // While the pager works, frame is not called, so no new tile is bound and no binding takes
    // place. The redraw request keeps frames coming until the loading ends.
    if (view->getDatabasePager() && view->getDatabasePager()->getRequestsInProgress()) {
        // Tiles drawn while paged levels load are drawn again afterwards.
        printer_->restartTiles();
        aa.requestRedraw();
        return false;
    }
    printer_->frame(view->getFrameStamp());
    if (started_ && printer_->idle())
        started_ = false;
    // A job goes on over the next frames whether or not the view moves.
    if (!printer_->idle())
        aa.requestRedraw();
    return false;
}
