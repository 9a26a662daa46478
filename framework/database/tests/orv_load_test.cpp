#include <gtest/gtest.h>

#include "QnGeContext.h"
#include "QnGeMatrix.h"

// Loading the framework library switches the process to row vectors: a
// translation set on a matrix lands in elements 12-14.
TEST(OrvandelixLoad, FrameworkUsesRowVectors)
{
    EXPECT_EQ(QnGeContext::gMatrixForm, kMatrixFormRow);
    QnGeMatrix m;
    m.setTranslation(QnGeVector(1.0, 2.0, 3.0));
    const double* e = static_cast<double*>(m);
    EXPECT_EQ(e[12], 1.0);
    EXPECT_EQ(e[13], 2.0);
    EXPECT_EQ(e[14], 3.0);
    EXPECT_EQ(e[3], 0.0);
}
