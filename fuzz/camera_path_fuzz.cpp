// Arbitrary bytes as a camera-path file. What the reader gives is a path of
// finite times, positions and unit rotations; written and read again, it
// is the same path.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "CameraPathHandler.h"
#include "fuzz_support.h"

namespace {

vyfuzz::Scratch& scratch()
{
    static vyfuzz::Scratch folder("camera_path_fuzz");
    return folder;
}

bool sound(const osg::AnimationPath& path)
{
    for (const auto& [time, pose] : path.getTimeControlPointMap()) {
        const osg::Vec3d& p = pose.getPosition();
        const osg::Quat& q = pose.getRotation();
        if (!std::isfinite(time) || !p.valid() || !q.asVec4().valid() ||
            std::fabs(q.length() - 1.0) > 1e-9)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = scratch().write("path.txt", data, size);
    if (path.empty())
        return 0;
    const osg::ref_ptr<osg::AnimationPath> read = readCameraPath(path);
    if (!read)
        return 0;
    vyfuzz::check(!read->empty() && sound(*read));
    const std::string again = scratch().file("again.txt");
    vyfuzz::check(writeCameraPath(*read, again));
    const osg::ref_ptr<osg::AnimationPath> back = readCameraPath(again);
    vyfuzz::check(back &&
                  back->getTimeControlPointMap().size() == read->getTimeControlPointMap().size());
    return 0;
}
