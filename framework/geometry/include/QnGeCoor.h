#pragma once
// Mapping between figure coordinates (the drawing plane, model units) and
// device coordinates (integer pixels), with a fixed projection of space
// points onto the figure plane: a turn about z by the rotation, then a tilt.
//
// Device rounding of a figure difference d: v = scale * d, n = trunc(2v + 1)
// / 2 in integer arithmetic; halves round up for v >= 0, and the rule is
// not symmetric below 0 (-0.7 -> 0, -1.6 -> -1). Values beyond the 32-bit
// range are clamped, NaN gives 0.
#include <cstdint>

#include <vyplat/WinTypes.h>

#include "QnGePlane.h"
#include "QnGePoint.h"
#include "QnGeRect.h"
#include "VennickExport.h"

class QnGeRegion;

class VENNICK_API QnGeCoor {
public:
    // Origin (0, 0, 0), scale 1, y reversed, rotation 0, tilt pi/2 (plan).
    QnGeCoor();
    // Origin (x, y, 0), rotation 0, tilt 0 (an elevation).
    QnGeCoor(const QnGePoint& origin, double scale, int reverse);
    QnGeCoor(const QnGeCoor& other);
    QnGeCoor& operator=(const QnGeCoor& other);
    virtual ~QnGeCoor();

    void Init(const QnGePoint& p, double scale, int reverse);
    void SetOrigin(const QnGePoint& p);
    void SetScale(double scale);
    double GetScale() const;
    void SetReverse(int reverse);
    int IsReverseY() const;
    const QnGePoint& GetOrigin() const;
    // The device rectangle of the normalising operations.
    void SetViewport(const CRect& viewport);
    const CRect& GetViewport() const;

    void TouYing3Dto2D(double x, double y, double z, double r, double t, double& u,
                       double& v) const;
    void FanTouYing2Dto3D(double u, double v, double r, double t, double& X, double& Y,
                          double& Z) const;
    QnGePoint PointTouYing(QnGePoint p);

    virtual CRect FPtoDP(const QnGeRect& rc) const;
    virtual CPoint FPtoDP(const QnGePoint& p) const;
    virtual double FPtoDP(double len) const;
    virtual CPoint FP2toDP(const QnGePoint& p) const;
    virtual QnGeRect DPtoFP(const tagRECT& rc) const;
    virtual double DPtoFP(int len) const;
    virtual QnGeRect DPtoFP(const CRect& rc) const;
    virtual QnGePoint DPtoFP(const CPoint& pt) const;
    virtual QnGePoint DPtoFP3(const CPoint& pt) const;
    virtual QnGeRect FPtoDPF(const QnGeRect& rc) const;
    virtual QnGePoint FPtoDPF(const QnGePoint& p) const;
    virtual QnGePoint WPtoFP(const QnGePoint& p) const;
    virtual CPoint WPtoDP(const QnGePoint& p) const;
    virtual QnGePoint WPtoDPF(const QnGePoint& p) const;
    // The viewport mapped to [-1, 1]: left -> -1, right -> 1, bottom -> -1,
    // top -> 1. NaN or infinity while the viewport is empty.
    virtual double getXnormalized(int x) const;
    virtual double getYnormalized(int y) const;
    virtual int FPtoWP(const QnGeRect& rc, const QnGePlane& plane, QnGeRegion& out) const;
    virtual int FPtoWP(const QnGePoint& p, const QnGePlane& plane, QnGePoint& out) const;

private:
    int32_t dev(double d) const;

    QnGePoint mOrigin;
    double mScale;
    uint8_t mReverse;
    CRect mViewport;
    double mRotation;
    double mTilt;
    double mReserved1;
    double mReserved2;
};
