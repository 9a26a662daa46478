// A viewpoint captured from the view and put back on it.
#include "ViewPointRecord.h"
#include "ViewpointView.h"

#include <QnGeContext.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTan22_5 = 0.41421356237309503; // tan(22.5 degrees)

// A volume the view can draw with: some width and height, 0 < near < far.
bool usableVolume(double width, double height, double zNear, double zFar)
{
    return std::isfinite(width) && std::isfinite(height) && std::isfinite(zNear) &&
           std::isfinite(zFar) && width > 0.0 && height > 0.0 && zNear > 0.0 && zFar > zNear;
}

} // namespace

void ViewPointRecord::CaptureFromView(ViewPointRecord& record, ViewpointView& view)
{
    if (!view.hasView())
        return;
    record.Org = view.position();
    record.Udir = view.upVector();
    const QnGeVector towardsEye = view.position() - view.target();
    record.Vdir = QnGePoint(towardsEye.x, towardsEye.y, towardsEye.z);

    double left = 0, right = 0, bottom = 0, top = 0, zNear = 0, zFar = 0;
    view.frustum(left, right, bottom, top, zNear, zFar);
    record.Hext = right - left;
    record.Vext = top - bottom;
    record.Fd = zFar;
    record.Nd = zNear;
    record.Pers = view.projectionFlag() & 0xFF;

    QnGePoint lo, hi;
    if (view.modelExtents(lo, hi) && lo != hi) {
        record.Secmin = lo;
        record.Secmax = hi;
        record.Secorg = QnGePoint((lo.x + hi.x) / 2.0, (lo.y + hi.y) / 2.0, (lo.z + hi.z) / 2.0);
    }
}

void ViewPointRecord::ApplyToView(const ViewPointRecord& record, ViewpointView& view)
{
    if (record.type != 0 || !view.hasView())
        return;
    double zNear = record.Nd;
    double zFar = record.Fd;
    QnGePoint eye = record.Org;
    QnGeVector dir = record.Vdir.asVector();
    dir.normalize(QnGeContext::gTol); // from the target towards the eye

    if (record.Pers == 0) {
        // The near distance of a 45-degree opening over the larger side; the
        // eye moves so that the near plane stays where it was in the world.
        const double nearAt45 = std::max(record.Hext, record.Vext) * 0.5 / kTan22_5;
        const double gap = std::fabs(nearAt45 - record.Nd);
        if (usableVolume(record.Hext, record.Vext, nearAt45, 10000.0)) {
            eye = nearAt45 > record.Nd ? eye + dir * gap : eye - dir * gap;
            zNear = nearAt45;
            zFar = 10000.0;
        }
    }
    // A record captured before the view had a volume holds none: the view
    // keeps the one it has.
    if (usableVolume(record.Hext, record.Vext, zNear, zFar))
        view.setFrustum(-record.Hext * 0.5, record.Hext * 0.5, -record.Vext * 0.5,
                        record.Vext * 0.5, zNear, zFar);

    QnGePoint target = eye - dir * 1.0;
    if (dir.length() == 0.0) {
        // No viewing direction: look at the view's target, or along the
        // view's direction when that target is the eye itself.
        target = view.target();
        if (target.isEqualTo(eye)) {
            const QnGeVector ahead = view.target() - view.position();
            target = ahead.length() > 0.0 ? eye + ahead : eye;
        }
    }
    view.setView(eye, target, record.Udir);
    view.redrawAll();
}
