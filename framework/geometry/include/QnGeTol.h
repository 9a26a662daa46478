#pragma once
// Tolerance record used by every geometric comparison of the library.
#include <cstdint>

#include "VennickExport.h"

class VENNICK_API QnGeTol {
public:
    constexpr QnGeTol() noexcept : mAppTolerance(1.0), mTol{1e-10, 1e-12, 1e-7, 0.0, 0.0}, mFlag(0)
    {
    }
    QnGeTol(const QnGeTol&) = default;
    QnGeTol(QnGeTol&&) = default;
    QnGeTol& operator=(const QnGeTol& other);
    QnGeTol& operator=(QnGeTol&& other);

    double getAppTolerance() const { return mAppTolerance; }
    void setAppTolerance(double v) { mAppTolerance = v; }

    double equalPoint() const { return mTol[0]; }
    void setEqualPoint(double v) { mTol[0] = v; }

    // The equal-vector value is kept scaled by the application tolerance and
    // read back scaled once more.
    double equalVector() const { return mTol[1] * mAppTolerance; }
    void setEqualVector(double v) { mTol[1] = v * mAppTolerance; }

    double parallelVector() const { return mTol[2]; }
    void setParallelVector(double v) { mTol[2] = v; }

    // The library keeps one stack of whole tolerance records: push stores a
    // copy of this record, pop restores the latest copy into this record and
    // drops it (an empty stack leaves this record as it is).
    void push();
    void pop();

private:
    double mAppTolerance;
    double mTol[5]; // equal point, equal vector, parallel vector, two spare entries
    int32_t mFlag;
};
