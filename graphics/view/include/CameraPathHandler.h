#pragma once
// Records the path of a view's camera while the user navigates: 25 poses a
// second into an animation path and, when a file is named, into that file
// line by line (time, position x y z, rotation quaternion x y z w, in the
// scene-graph library's animation-path text), flushed after every pose so the
// file is whole even when recording never stops. The view kernel owns one
// and samples on every frame; callers start and stop it.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <osg/AnimationPath>
#include <osg/Vec3d>
#include <osgGA/AnimationPathManipulator>
#include <osgGA/GUIEventHandler>

#include "LumevarExport.h"

// Seconds on a clock of the caller's. The camera-path recorder and player
// take their time from one when given (tests step it); without one they go
// by the time their frames carry, the viewer's steady clock.
using PathTimeSource = std::function<double()>;

class LUMEVAR_API CameraPathHandler : public osgGA::GUIEventHandler {
public:
    explicit CameraPathHandler(double samplesPerSecond = 25.0);

    // The clock poses are timed and spaced by; empty for the frames' time.
    void setTimeSource(PathTimeSource source);

    // File of the next recording; empty records in memory only.
    void setFileName(const std::string& file) { fileName_ = file; }
    const std::string& fileName() const { return fileName_; }

    // Starts a new path (the recorded one is dropped) and, with a file name,
    // replaces that file; false when the file could not be opened (the path
    // is then recorded in memory only). Starting while recording restarts.
    bool startRecording();
    // Ends recording and closes the file; the path stays for pathPoints and
    // path() until the next start.
    void stopRecording();
    // Ends recording as stopRecording does, with the view's last pose as the
    // path's end when it differs from the last pose sampled: a turn or step
    // made after the last sample is not lost.
    void finishRecording(const osg::Matrixd& viewMatrix);
    bool isRecording() const { return recording_; }

    osg::AnimationPath* path() const { return path_.get(); }
    double samplingInterval() const { return interval_; }

    // Eye, centre (look distance 1) and up of every recorded pose in time
    // order: three points per pose. False when nothing was recorded.
    bool pathPoints(std::vector<osg::Vec3d>& points) const;

    // Samples the camera of the view on frame events; never consumes events.
    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    // A pose taken at `time` (seconds of the event clock) from a view
    // matrix, as a frame event does.
    void samplePose(const osg::Matrixd& viewMatrix, double time);

protected:
    ~CameraPathHandler() override;

private:
    PathTimeSource timeSource_;
    std::string fileName_;
    std::ofstream out_;
    osg::ref_ptr<osg::AnimationPath> path_;
    double interval_;
    double startTime_ = -1.0;
    double lastFrameTime_ = -1.0;
    double accumulated_ = 0.0;
    bool recording_ = false;
};

// Plays a camera path as the library's animation-path manipulator does, on
// the time of its time source when it has one: every event it handles
// carries that time instead of the event's own.
class LUMEVAR_API CameraPathPlayer : public osgGA::AnimationPathManipulator {
public:
    CameraPathPlayer() = default;

    void setTimeSource(PathTimeSource source) { timeSource_ = std::move(source); }
    // Now on the time source; `otherwise` without one.
    double now(double otherwise) const { return timeSource_ ? timeSource_() : otherwise; }
    // The time of the last frame it played, -1 before the first.
    double lastFrameTime() const { return lastFrameTime_; }

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

protected:
    ~CameraPathPlayer() override = default;

private:
    PathTimeSource timeSource_;
    double lastFrameTime_ = -1.0;
};

// Reads a camera-path file (the text of samples that CameraPathHandler
// writes); null when the file cannot be opened or holds no pose. Rotations
// come back unit length whatever their scale in the file.
LUMEVAR_API osg::ref_ptr<osg::AnimationPath> readCameraPath(const std::string& file);
// Writes the whole path in the same text, every value with all the digits
// it needs to read back unchanged, replacing the file only when complete;
// false when it could not be written.
LUMEVAR_API bool writeCameraPath(const osg::AnimationPath& path, const std::string& file);
