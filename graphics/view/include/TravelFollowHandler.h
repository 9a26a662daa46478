#pragma once
// Walking the camera along a roam route: a point file ("x,y,z" a line) turns
// into a camera path that stands on each point looking level toward the next
// one and moves at a fixed horizontal speed; the path is written as a roam
// path file, sampled into view matrices for video frames, and played in
// the route navigation mode on the status table's playback command (0 restart,
// 1 pause, 2 resume, 3 play once).
#include <string>
#include <vector>

#include <osg/AnimationPath>
#include <osg/Array>
#include <osgGA/AnimationPathManipulator>

#include "BaseHandler.h"
#include "CameraPathHandler.h"
#include "LumevarExport.h"

namespace osgViewer {
class View;
}

// The player of a route's path: advances the camera on frame events only
// (standing still at the pause time while paused); the library's keys do
// nothing. Never consumes an event. Its time is the time source's when it
// has one (tests step it), else the time the events carry.
class LUMEVAR_API CustomAnimationPathManipulator : public osgGA::AnimationPathManipulator {
public:
    CustomAnimationPathManipulator() : osgGA::AnimationPathManipulator(nullptr)
    {
        setPrintOutTimingInfo(false);
    }

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    void setTimeSource(PathTimeSource source) { timeSource_ = std::move(source); }
    // Now on the time source; `otherwise` (an event's time) without one.
    double now(double otherwise) const { return timeSource_ ? timeSource_() : otherwise; }

    bool paused() const { return _isPaused; }
    // From the start of the path at `time`, not paused.
    void restartAt(double time);
    void pauseAt(double time);
    void resumeAt(double time);

protected:
    ~CustomAnimationPathManipulator() override;

private:
    PathTimeSource timeSource_;
};

class LUMEVAR_API TravelFollowHandler : public BaseHandler {
public:
    TravelFollowHandler(QnGpOsgViewKernelGs* kernel, CustomAnimationPathManipulator* player);

    // Playback in the route navigation mode; always false.
    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    // Reads the route of `pointFile` (read only; reading ends at the first
    // line that is not three comma-separated numbers), builds the path and
    // writes it to `pathFile` (replaced only when complete). False, leaving
    // the points, the path and the path file as they were, when the point
    // file cannot be read; false with the path built when the path file
    // cannot be written.
    bool convertPointFileToPath(const std::string& pointFile, const std::string& pathFile);
    // The path of a route held in memory (replacing the route points).
    void buildPath(const std::vector<osg::Vec3d>& points);
    // A camera path to play in place of the route's (a recorded walk): the
    // next start command hands it to the player. Null or empty: nothing to
    // play.
    void setPath(osg::AnimationPath* path);
    // View matrices of the path at `framesPerSecond`, from its first time up
    // to and including its last. False when there is no path or no rate.
    bool sampleViewMatrices(std::vector<osg::Matrixd>& matrices, int framesPerSecond) const;

    osg::AnimationPath* path() const { return path_.get(); }
    const osg::Vec3dArray* routePoints() const { return routePoints_.get(); }
    const std::string& pointFileName() const { return pointFileName_; }
    bool started() const { return started_; }

    // Travel time per unit of horizontal distance (50 units a second).
    double secondsPerUnit = 0.02;
    osgViewer::View* view = nullptr;

protected:
    ~TravelFollowHandler() override;

private:
    void rebuildPath();

    osg::ref_ptr<osg::Vec3dArray> routePoints_;
    osg::ref_ptr<CustomAnimationPathManipulator> player_;
    std::string pointFileName_;
    bool started_ = false;
    osg::ref_ptr<osg::AnimationPath> path_;
};

// The camera's rotation on a route leg from `from` to `to`: looking level
// along the leg's horizontal heading with z up. False for a leg without a
// horizontal length.
LUMEVAR_API bool routeLegRotation(const osg::Vec3d& from, const osg::Vec3d& to,
                                  osg::Quat& rotation);
