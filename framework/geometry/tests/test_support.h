#pragma once
// Shared helpers of the geometry tests: conversions to Eigen (the
// independent reference) and a fixture that restores the global context.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>

#include "QnGeContext.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGeVector.h"

// Saves and restores the global tolerance and matrix form around each test.
class GeContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedTol_ = QnGeContext::gTol;
        savedForm_ = QnGeContext::gMatrixForm;
        savedHook_ = QnGeContext::gOrthoVector;
    }
    void TearDown() override
    {
        QnGeContext::gTol = savedTol_;
        QnGeContext::gMatrixForm = savedForm_;
        QnGeContext::gOrthoVector = savedHook_;
    }

private:
    QnGeTol savedTol_;
    QnMatrixForm savedForm_ = kMatrixFormColumn;
    QnGeOrthoVectorFunc savedHook_ = nullptr;
};

// Fixture parameterised over both matrix forms.
class GeFormTest : public GeContextTest, public ::testing::WithParamInterface<QnMatrixForm> {
protected:
    void SetUp() override
    {
        GeContextTest::SetUp();
        QnGeContext::gMatrixForm = GetParam();
    }
    bool rowForm() const { return GetParam() != kMatrixFormColumn; }
};

inline std::string formName(const ::testing::TestParamInfo<QnMatrixForm>& info)
{
    return info.param == kMatrixFormColumn ? "ColumnForm" : "RowForm";
}

inline Eigen::Matrix4d toEigen(const QnGeMatrix& m)
{
    Eigen::Matrix4d e;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            e(r, c) = m(r, c);
    return e;
}

inline QnGeMatrix fromEigen(const Eigen::Matrix4d& e)
{
    QnGeMatrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = e(r, c);
    return m;
}

// The column-vector matrix of an affine map, stored in the layout of `form`.
inline QnGeMatrix storeAffine(const Eigen::Matrix4d& columnMatrix, QnMatrixForm form)
{
    return fromEigen(form == kMatrixFormColumn ? columnMatrix
                                               : Eigen::Matrix4d(columnMatrix.transpose()));
}

// The column-vector matrix that a stored matrix means in `form`.
inline Eigen::Matrix4d asColumn(const QnGeMatrix& m, QnMatrixForm form)
{
    const Eigen::Matrix4d e = toEigen(m);
    return form == kMatrixFormColumn ? e : Eigen::Matrix4d(e.transpose());
}

inline Eigen::Vector3d ev(const QnGeVector& v) { return Eigen::Vector3d(v.x, v.y, v.z); }
inline Eigen::Vector3d ev(const QnGePoint& p) { return Eigen::Vector3d(p.x, p.y, p.z); }

// Applies an affine column matrix to a point.
inline Eigen::Vector3d applyAffine(const Eigen::Matrix4d& m, const Eigen::Vector3d& p)
{
    return (m * p.homogeneous()).head<3>();
}

#define EXPECT_VEC3_NEAR(actual, ex, ey, ez, tol)                                                  \
    do {                                                                                           \
        const auto& a_ = (actual);                                                                 \
        EXPECT_NEAR(a_.x, (ex), (tol));                                                            \
        EXPECT_NEAR(a_.y, (ey), (tol));                                                            \
        EXPECT_NEAR(a_.z, (ez), (tol));                                                            \
    } while (0)

#define EXPECT_EIGEN_NEAR(actual, expected, tol)                                                   \
    EXPECT_TRUE(((actual) - (expected)).cwiseAbs().maxCoeff() <= (tol))                            \
        << "actual:\n"                                                                             \
        << (actual) << "\nexpected:\n"                                                             \
        << (expected)
