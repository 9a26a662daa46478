#pragma once
// Poster printing: the view rendered once more, off the window, into an
// image of any pixel size, tile by tile through a frame-buffer camera, and
// written to a file. Paged level-of-detail nodes inside the view are first
// made to load and show their most detailed child, so a large paged model
// prints at full detail where the interactive view shows a coarse level.
//
// A job runs over frames, driven by a PrintPosterHandler among the view's
// event handlers: `init`; two or more frames later the names of the paged
// nodes inside the view are collected; the following frames bind the
// full-detail culling callback to those nodes; then one tile is rendered per
// frame; three frames after the last binding, once every tile was drawn, the
// image is written and the callbacks removed.
#include <set>
#include <string>

#include <osg/Camera>
#include <osg/Image>
#include <osg/NodeVisitor>
#include <osg/PagedLOD>
#include <osg/Polytope>
#include <osgGA/GUIEventHandler>
#include <osgUtil/IntersectionVisitor>

#include "LumevarExport.h"

// Binds (or, while not adding, removes) the full-detail culling callback on
// the paged nodes whose names were collected.
class LUMEVAR_API PosterVisitor : public osg::NodeVisitor {
public:
    META_NodeVisitor(osgPoster, PosterVisitor) PosterVisitor();

    void apply(osg::LOD& node) override;
    void apply(osg::PagedLOD& node) override;

    // Forgets the names and both counters.
    void clearNames();

    std::set<std::string> pagedNodeNames;
    unsigned appliedCount = 0;
    unsigned nameCount = 0;
    bool addingCallbacks = true;

protected:
    ~PosterVisitor() override;
};

// Collects the names of the paged nodes that hold drawables inside a
// polytope (in projection coordinates for the printer's own intersector).
class LUMEVAR_API PosterIntersector : public osgUtil::Intersector {
public:
    // The whole projection: -1 <= x, y <= 1.
    PosterIntersector();
    PosterIntersector(double xMin, double yMin, double xMax, double yMax);
    PosterIntersector(const osg::Polytope& polytope);

    void setPosterVisitor(PosterVisitor* visitor) { visitorRef_ = visitor; }
    PosterVisitor* posterVisitor() const { return visitorRef_.get(); }

    osgUtil::Intersector* clone(osgUtil::IntersectionVisitor& iv) override;
    bool enter(const osg::Node& node) override;
    void leave() override {}
    void intersect(osgUtil::IntersectionVisitor& iv, osg::Drawable* drawable) override;
    void reset() override;
    bool containsIntersections() override;

protected:
    ~PosterIntersector() override;

private:
    osg::Polytope polytope_;
    osgUtil::IntersectionVisitor* intersectionVisitor_ = nullptr;
    PosterIntersector* parent_ = nullptr;
    osg::ref_ptr<PosterVisitor> visitorRef_;
};

class LUMEVAR_API PosterPrinter : public osg::Referenced {
public:
    PosterPrinter();

    // The frame-buffer camera that renders the tiles; the printer gives it
    // its viewport, projection and colour attachment.
    void setCamera(osg::Camera* camera);
    osg::Camera* camera() const { return camera_.get(); }
    // Pixel sizes of one tile and of the whole poster; a tile larger than
    // the poster is cut to it.
    void setTileSize(int width, int height);
    void setPosterSize(int width, int height);
    int tileWidth() const { return tileWidth_; }
    int tileHeight() const { return tileHeight_; }
    int posterWidth() const { return posterWidth_; }
    int posterHeight() const { return posterHeight_; }
    int tileColumns() const;
    int tileRows() const;
    // The image file; its extension chooses the format.
    void setOutputPosterName(const std::string& name) { outputPosterName_ = name; }
    const std::string& outputPosterName() const { return outputPosterName_; }

    // Starts a job with these matrices (ignored while a job is in progress,
    // and without a poster or tile size).
    void init(const osg::Matrixd& view, const osg::Matrixd& projection);
    // The same with the camera's matrices; nothing without a printer camera.
    void init(const osg::Camera* camera);
    // One step of the job, once per frame.
    void frame(const osg::FrameStamp* frameStamp);
    // Tiles drawn so far are drawn again (paged levels were loading).
    void restartTiles();

    bool isRunning() const { return isRunning_; }
    bool isFinishing() const { return isFinishing_; }
    bool idle() const { return !isRunning_ && !isFinishing_; }
    // The assembled poster (RGBA, 8 bits a channel), null before the first
    // job.
    osg::Image* finalPoster() const { return finalPoster_.get(); }
    // Jobs whose image was written, and whether the last write succeeded.
    unsigned postersWritten() const { return postersWritten_; }
    bool lastWriteOk() const { return lastWriteOk_; }
    PosterVisitor* visitor() const { return visitor_.get(); }

protected:
    ~PosterPrinter() override;

private:
    class TileCopy;
    friend class TileCopy;

    // Points the camera at tile `index` (row by row from the bottom left).
    void bindTile(int index);
    // The camera's draw of the bound tile is in the tile image: copy it to
    // its place in the poster.
    void tileDrawn();
    void finishJob();

    int tileWidth_ = 0, tileHeight_ = 0;
    int posterWidth_ = 0, posterHeight_ = 0;
    std::string outputPosterName_;
    bool isRunning_ = false;
    bool isFinishing_ = false;
    unsigned lastBindingFrame_ = 0;
    osg::ref_ptr<PosterIntersector> intersector_;
    osg::ref_ptr<PosterVisitor> visitor_;
    osg::Matrixd currentViewMatrix_;
    osg::Matrixd currentProjectionMatrix_;
    osg::ref_ptr<osg::Camera> camera_;
    osg::ref_ptr<osg::Image> finalPoster_;
    osg::ref_ptr<osg::Image> tileImage_;
    osg::ref_ptr<osg::Camera::DrawCallback> tileCopy_;
    // Tiles drawn since the last binding of paged callbacks; the tile that
    // the camera draws in the current frame (-1: none).
    int tilesDrawn_ = 0;
    int boundTile_ = -1;
    // Dispatches in a row that bound no further paged node.
    int fruitlessDispatches_ = 0;
    unsigned postersWritten_ = 0;
    bool lastWriteOk_ = false;
};

// Drives the printer from the view's frame events; never consumes an event.
class LUMEVAR_API PrintPosterHandler : public osgGA::GUIEventHandler {
public:
    explicit PrintPosterHandler(PosterPrinter* printer);

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    PosterPrinter* printer() const { return printer_.get(); }
    // Set by whoever starts a job; cleared once the printer is idle again.
    void setStarted(bool on) { started_ = on; }
    bool isPrinting() const { return started_; }

protected:
    ~PrintPosterHandler() override;

private:
    osg::ref_ptr<PosterPrinter> printer_;
    osg::observer_ptr<osg::View> view_;
    bool started_ = false;
};

namespace lumevar {

// The process-wide callbacks of off-screen work on paged nodes: a read
// callback that loads a paged child file at once for an intersection
// visitor, and a cull callback that draws a paged node's last (most
// detailed) child and keeps asking the pager for the next one.
LUMEVAR_API osgUtil::IntersectionVisitor::ReadCallback* pagedLoadingCallback();
LUMEVAR_API osg::NodeCallback* pagedCullingCallback();

} // namespace lumevar
