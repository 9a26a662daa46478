/*
 * Converts between drawing coordinates and integer device pixels, with an optional rotated and
 * tilted projection in between. The shared state is an origin, a scale, a y-flip flag and two
 * angles. Going forward, a point is projected if needed, shifted by the origin, scaled and
 * rounded; going back undoes these steps in reverse. FP2toDP and the point form of DPtoFP work on
 * flat points, while the point form of FPtoDP and DPtoFP3 also pass through the projection. The
 * viewport matters just for the normalized coordinates.
 */
#include "QnGeCoor.h"

#include <cmath>

namespace {
constexpr float kHalfPi = 1.5707963705062866f;
constexpr float kEps = 1e-7f;

// Casting NaN or an out-of-range double to an integer is undefined in C++, so those cases are
// settled before the cast.
int32_t toInt32(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}
} // namespace

QnGeCoor::QnGeCoor()
    : mOrigin(0.0, 0.0, 0.0),
      mScale(1.0),
      mReverse(1),
      mViewport(0, 0, 0, 0),
      mRotation(0.0),
      mTilt(kHalfPi),
      mReserved1(0.0),
      mReserved2(0.0)
{
}

// The tilt is 0 here but about a quarter turn in the default constructor. With no rotation,
// TouYing3Dto2D therefore yields (x, z) for this one and very nearly (x, y) for the other.
QnGeCoor::QnGeCoor(const QnGePoint& origin, double scale, int reverse)
    : mOrigin(origin.x, origin.y, 0.0),
      mScale(scale),
      mReverse(static_cast<uint8_t>(reverse & 0xff)),
      mViewport(0, 0, 0, 0),
      mRotation(0.0),
      mTilt(0.0),
      mReserved1(0.0),
      mReserved2(0.0)
{
}

QnGeCoor::QnGeCoor(const QnGeCoor& o) = default;
QnGeCoor& QnGeCoor::operator=(const QnGeCoor& o) = default;
QnGeCoor::~QnGeCoor() = default;

void QnGeCoor::Init(const QnGePoint& p, double scale, int reverse)
{
    mOrigin.x = p.x;
    mOrigin.y = p.y;
    mScale = scale;
    mReverse = static_cast<uint8_t>(reverse & 0xff);
}

void QnGeCoor::SetOrigin(const QnGePoint& p)
{
    mOrigin.x = p.x;
    mOrigin.y = p.y;
}

void QnGeCoor::SetScale(double scale) { mScale = scale; }
double QnGeCoor::GetScale() const { return mScale; }
void QnGeCoor::SetReverse(int reverse) { mReverse = static_cast<uint8_t>(reverse & 0xff); }
int QnGeCoor::IsReverseY() const { return mReverse; }
const QnGePoint& QnGeCoor::GetOrigin() const { return mOrigin; }
void QnGeCoor::SetViewport(const CRect& viewport) { mViewport = viewport; }
const CRect& QnGeCoor::GetViewport() const { return mViewport; }

int32_t QnGeCoor::dev(double d) const
{
    const double v = mScale * d;
    // For non-negative values this rounds to nearest with halves going up: 2.5 becomes 6 and then
    // 3, while 2.4 becomes 5 and then 2. The clamp comes before the halving, so huge values end
    // near 2^30 in magnitude.
    return toInt32(std::trunc(v + v + 1.0)) / 2;
}

void QnGeCoor::TouYing3Dto2D(double x, double y, double z, double r, double t, double& u,
                             double& v) const
{
    u = x * std::cos(r) + y * std::sin(r);
    v = z * std::cos(t) + (y * std::cos(r) - x * std::sin(r)) * std::sin(t);
}

void QnGeCoor::FanTouYing2Dto3D(double u, double v, double r, double t, double& X, double& Y,
                                double& Z) const
{
    const double st = std::sin(t), sr = std::sin(r), cr = std::cos(r);
    if (std::fabs(st) > kEps) {
        // One projected point matches a whole line of sight; the point where that line meets z = 0
        // is chosen. Y comes from u unless sin(r) is near zero, where v is used to avoid the tiny
        // divisor.
        X = u * cr - v * sr / st;
        Y = std::fabs(sr) > kEps ? (u - X * cr) / sr : v / (cr * st);
        Z = 0.0;
    } else {
        X = u * cr;
        Y = u * sr;
        Z = v;
    }
}

QnGePoint QnGeCoor::PointTouYing(QnGePoint p)
{
    double u, v;
    TouYing3Dto2D(p.x, p.y, p.z, mRotation, mTilt, u, v);
    return QnGePoint(u, v, 0.0);
}

CRect QnGeCoor::FPtoDP(const QnGeRect& rc) const
{
    const CPoint a = FP2toDP(rc.Nearest());
    const CPoint b = FP2toDP(rc.Furthest());
    return CRect(a.x, b.y, b.x, a.y);
}

CPoint QnGeCoor::FPtoDP(const QnGePoint& p) const
{
    double u, v;
    TouYing3Dto2D(p.x, p.y, p.z, mRotation, mTilt, u, v);
    return CPoint(dev(u - mOrigin.x), mReverse ? dev(mOrigin.y - v) : dev(v - mOrigin.y));
}

double QnGeCoor::FPtoDP(double len) const { return len * mScale; }

CPoint QnGeCoor::FP2toDP(const QnGePoint& p) const
{
    return CPoint(dev(p.x - mOrigin.x), mReverse ? dev(mOrigin.y - p.y) : dev(p.y - mOrigin.y));
}

QnGeRect QnGeCoor::DPtoFP(const tagRECT&) const { return QnGeRect(0.0, 0.0, 0.0, 0.0); }

double QnGeCoor::DPtoFP(int len) const { return len / mScale; }

QnGeRect QnGeCoor::DPtoFP(const CRect& rc) const
{
    const QnGePoint p1 = DPtoFP(CPoint(rc.left, rc.bottom));
    const QnGePoint p2 = DPtoFP(CPoint(rc.right, rc.top));
    return QnGeRect(p1, p2);
}

QnGePoint QnGeCoor::DPtoFP(const CPoint& pt) const
{
    // The scale must not be zero. With origin (10, 20), scale 2 and the flip set, FP2toDP takes
    // (13, 15) to pixel (6, 10); here that gives (3, 5), then (3, -5), then (13, 15) again.
    QnGePoint q(pt.x / mScale, pt.y / mScale, 0.0);
    if (mReverse)
        q.y = -q.y;
    return QnGePoint(q.x + mOrigin.x, q.y + mOrigin.y, q.z + mOrigin.z);
}

QnGePoint QnGeCoor::DPtoFP3(const CPoint& pt) const
{
    const QnGePoint q = QnGeCoor::DPtoFP(pt);
    double X, Y, Z;
    FanTouYing2Dto3D(q.x, q.y, mRotation, mTilt, X, Y, Z);
    return QnGePoint(X, Y, Z);
}

QnGeRect QnGeCoor::FPtoDPF(const QnGeRect&) const { return QnGeRect(0.0, 0.0, 0.0, 0.0); }
QnGePoint QnGeCoor::FPtoDPF(const QnGePoint&) const { return QnGePoint(0.0, 0.0, 0.0); }
QnGePoint QnGeCoor::WPtoFP(const QnGePoint&) const { return QnGePoint(0.0, 0.0, 0.0); }
CPoint QnGeCoor::WPtoDP(const QnGePoint&) const { return CPoint(0, 0); }
QnGePoint QnGeCoor::WPtoDPF(const QnGePoint&) const { return QnGePoint(0.0, 0.0, 0.0); }

double QnGeCoor::getXnormalized(int x) const
{
    const double l = mViewport.left, r = mViewport.right;
    // Maps the left edge to -1 and the right edge to +1, so the viewport needs a non-zero width,
    // which the constructors do not give it.
    return 2.0 * (x - l) / (r - l) - 1.0;
}

double QnGeCoor::getYnormalized(int y) const
{
    const double b = mViewport.bottom, t = mViewport.top;
    return 2.0 * (y - b) / (t - b) - 1.0;
}

int QnGeCoor::FPtoWP(const QnGeRect&, const QnGePlane&, QnGeRegion&) const { return 0; }
int QnGeCoor::FPtoWP(const QnGePoint&, const QnGePlane&, QnGePoint&) const { return 0; }
