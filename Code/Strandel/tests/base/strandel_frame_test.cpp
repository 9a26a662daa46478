// Kernel frame: tolerance and algorithm settings, thread-scoped tolerance,
// run-time class records and the fixed position codes.
#include "GeoEntity.h"
#include "GeoUbiety.h"
#include "StrandelBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace Vask {
// Reaches the private saved-settings operations.
struct CGeoTolTestAccess {
    static void push(CGeoTol& t) { t.push(); }
    static void pop(CGeoTol& t) { t.pop(); }
};
// As push and pop are private, access depends on the exact names of these two structs in this
// namespace. Renaming or moving one needs the matching change in the class it reaches into.
struct CGeoTalTestAccess {
    static void push(CGeoTal& t) { t.push(); }
    static void pop(CGeoTal& t) { t.pop(); }
};

// A small family of entity classes with records, as the kernel's own are made.
class TestSegment3d : public CGeoCurve3d {
    // Declares the static record, named class followed by the class name, and the overrides that
    // report it. Each use needs a matching implement macro at namespace scope, as below.
    VASK_DECLARE_DYNCREATE(TestSegment3d)
public:
    // A known start value: finding it in an object made by name shows that the constructor really
    // ran.
    int marker = 11;
};
class TestEdge3d : public TestSegment3d {
    VASK_DECLARE_DYNCREATE(TestEdge3d)
};
class TestPolyline3d : public CGeoCurve3d // no record of its own
{};
// The second argument names the parent in the record chain, which need not be the direct C++ base:
// TestSegment3d derives from CGeoCurve3d but is recorded right under CObject. Kind tests follow
// these records.
VASK_IMPLEMENT_DYNCREATE(TestSegment3d, CObject)
VASK_IMPLEMENT_DYNCREATE(TestEdge3d, TestSegment3d)
} // namespace Vask

using namespace Vask;

TEST(StrandelTolerance, ConstructorsAndSetters)
{
    const CGeoTol def;
    EXPECT_EQ(def.equalPoint(), 1e-10);
    EXPECT_EQ(def.equalVector(), 1e-12);
    EXPECT_EQ(def.equalProject(), 0.01);
    EXPECT_NEAR(def.equalIncludedAngle(), 0.11 * std::acos(-1.0) / 180.0, 1e-18);
    // The stored value is the double nearest to 0.11 degrees in radians, also
    // in the global set.
    EXPECT_EQ(def.equalIncludedAngle(), 0.0019198621771937625);
    EXPECT_EQ(CGeoContext::gTol.equalIncludedAngle(), 0.0019198621771937625);
    EXPECT_EQ(def.detailRatio(), 1.0);

    // The arguments are point, projection and angle tolerance. The vector tolerance has no
    // argument and is derived as a hundredth of the point tolerance: 0.001 gives 0.00001.
    const CGeoTol g(0.001, 0.5, 0.02);
    EXPECT_EQ(g.equalPoint(), 0.001);
    EXPECT_DOUBLE_EQ(g.equalVector(), 0.00001);
    EXPECT_EQ(g.equalProject(), 0.5);
    EXPECT_EQ(g.equalIncludedAngle(), 0.02);
    EXPECT_EQ(g.detailRatio(), 1.0);

    CGeoTol t;
    // Setting the point tolerance also resets the vector tolerance to a hundredth of it, whereas
    // setting the vector tolerance leaves the point one alone. A caller who wants both must set
    // the point first, or the vector value is overwritten.
    t.setEqualPoint(1e-6);
    EXPECT_DOUBLE_EQ(t.equalVector(), 1e-8);
    t.setEqualVector(3e-9);
    EXPECT_EQ(t.equalVector(), 3e-9);
    EXPECT_EQ(t.equalPoint(), 1e-6);
}

TEST(StrandelTolerance, SavedSettingsPopKeepsTheLastEntry)
{
    CGeoTol fresh(0.25, 0.5, 0.75);
    // The list is process-wide: only an empty list leaves the object alone,
    // so this runs before anything is pushed in this test program.
    CGeoTolTestAccess::pop(fresh);
    EXPECT_EQ(fresh.equalPoint(), 0.25);

    CGeoTol t;
    t.setEqualPoint(0.5);
    // The saved 0.5 comes back on the first pop and again on the second, because pop copies the
    // last entry without taking it off the list. Push and pop therefore do not nest like a stack.
    CGeoTolTestAccess::push(t);
    t.setEqualPoint(0.125);
    CGeoTolTestAccess::pop(t);
    EXPECT_EQ(t.equalPoint(), 0.5);
    t.setEqualPoint(0.125);
    CGeoTolTestAccess::pop(t); // the entry was not removed
    EXPECT_EQ(t.equalPoint(), 0.5);

    CGeoTal a;
    a.setAlgorithmLibrary(0);
    CGeoTalTestAccess::push(a);
    // 7 just has to differ from the saved 0, so that the pop has something to undo.
    a.setAlgorithmLibrary(7);
    CGeoTalTestAccess::pop(a);
    EXPECT_EQ(a.algorithmLibrary(), 0);
}

TEST(StrandelTolerance, AlgorithmSettingsParameterSets)
{
    const CGeoTal def;
    EXPECT_EQ(def.algorithmLibrary(), 2);
    EXPECT_EQ(def.interpolationMethods(), 1);
    EXPECT_EQ(def.optimizationMethods(), 1);
    double iso1, v1, v2, iso2, iso3, iso4;
    bool f1, f2, isoF;
    // This overload hands out nine values, the one used further down five. The argument types and
    // their number pick the overload, and both read the same first optimization value.
    def.getOptimizationParameters(iso1, f1, v1, v2, f2, iso2, iso3, iso4, isoF);
    EXPECT_EQ(iso1, -1.0);
    EXPECT_TRUE(f1);
    EXPECT_EQ(v1, 0.05);
    EXPECT_EQ(v2, 0.0);
    EXPECT_TRUE(f2);
    EXPECT_EQ(iso2, 150.0);
    EXPECT_EQ(iso3, 170.0);
    EXPECT_EQ(iso4, std::sqrt(2.0));
    EXPECT_TRUE(isoF);

    CGeoTal t;
    // Choosing a method also loads its default parameters: the first value becomes 0.0 for method
    // 2 and returns to 0.05 for method 1. Own parameters must therefore be set after the method.
    t.setOptimizationMethods(2);
    bool a, b;
    double x, y, z;
    t.getOptimizationParameters(a, x, y, b, z);
    EXPECT_EQ(x, 0.0);
    t.setOptimizationMethods(1);
    t.getOptimizationParameters(a, x, y, b, z);
    EXPECT_EQ(x, 0.05);

    // The first double goes to optValue2, the second to optValue1.
    t.setOptimizationParameters(true, false, 0.3, 0.7, 9.0);
    t.getOptimizationParameters(a, x, y, b, z);
    EXPECT_TRUE(a);
    EXPECT_EQ(x, 0.7);
    EXPECT_EQ(y, 0.3);
    EXPECT_FALSE(b);
    EXPECT_EQ(z, 9.0);
    // The short setter also affects the long set: the last flag now reads false, while a default
    // object has true.
    t.getOptimizationParameters(iso1, f1, v1, v2, f2, iso2, iso3, iso4, isoF);
    EXPECT_FALSE(isoF);

    // Library 0 is set beforehand so that the next call visibly changes it: storing the long
    // parameter set switches both the library and the optimization method to 2.
    t.setAlgorithmLibrary(0);
    t.setOptimizationParameters(-2.0, false, 0.1, 0.2, true, 1.0, 2.0, 3.0, false);
    EXPECT_EQ(t.optimizationMethods(), 2);
    EXPECT_EQ(t.algorithmLibrary(), 2);
    t.getOptimizationParameters(a, x, y, b, z);
    EXPECT_EQ(z, 0.0);
    t.getOptimizationParameters(iso1, f1, v1, v2, f2, iso2, iso3, iso4, isoF);
    EXPECT_EQ(iso1, -2.0);
    // In this form the two values keep their order, 0.1 first and 0.2 second, unlike in the short
    // setter above.
    EXPECT_FALSE(f1);
    EXPECT_EQ(v1, 0.1);
    EXPECT_EQ(v2, 0.2);
    EXPECT_EQ(iso4, 3.0);

    const CGeoTal byEnums(0, 1, 2);
    EXPECT_EQ(byEnums.algorithmLibrary(), 0);
    EXPECT_EQ(byEnums.optimizationMethods(), 2);
}

TEST(StrandelTolerance, ScopedOverrideStaysOnItsThread)
{
    // A leftover change of the global set from another test would falsify the comparisons below,
    // so the test stops here, before any thread exists.
    ASSERT_EQ(CGeoContext::gTol.equalPoint(), 1e-10);
    std::mutex mutex;
    std::condition_variable cv;
    // Handshake between the threads: 1 means that the worker's scope is active and has been
    // written to, 2 that the main thread has finished looking at its own values.
    int stage = 0;
    // The start values are ones the worker cannot produce, so a result that was not written fails
    // the checks at the end.
    double seenInside = -1.0, seenInsideVector = -1.0, seenAfterWrite = -1.0, seenAfter = -1.0;
    bool equalInside = true;

    std::thread worker([&] {
        {
            // A point tolerance of 0 also makes the derived vector tolerance 0. Points 1e-12
            // apart, equal under the global 1e-10, are then different.
            CGeoTolScope scope(CGeoTol(0.0, 0.01, 0.0));
            seenInside = CGeoContext::gTol.equalPoint();
            seenInsideVector = CGeoContext::gTol.equalVector();
            // Kernel operations without a tolerance argument see the override.
            equalInside = CGeoPoint3d(0, 0, 0) == CGeoPoint3d(1e-12, 0, 0);
            CGeoContext::gTol.setEqualPoint(0.5); // changes the scoped copy only
            seenAfterWrite = CGeoContext::gTol.equalPoint();
            {
                std::unique_lock<std::mutex> lock(mutex);
                stage = 1;
                cv.notify_all();
                // Waiting releases the mutex, which lets the main thread in. The condition on
                // stage covers both spurious wake-ups and a notification sent before the wait
                // began.
                cv.wait(lock, [&] { return stage == 2; });
            }
        }
        // Read after the inner block has closed, when the scope's destructor has removed the
        // override from this thread.
        seenAfter = CGeoContext::gTol.equalPoint();
    });

    {
        // The checks in this block are EXPECT and not ASSERT. An early return would leave the
        // worker waiting, and destroying a thread that has not been joined ends the program.
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return stage == 1; });
        // While the worker's scope is active, this thread keeps the global values.
        EXPECT_EQ(CGeoContext::gTol.equalPoint(), 1e-10);
        EXPECT_TRUE(CGeoPoint3d(0, 0, 0) == CGeoPoint3d(1e-12, 0, 0));
        const CGeoTol copy = CGeoContext::gTol;
        EXPECT_EQ(copy.equalPoint(), 1e-10);
        stage = 2;
        cv.notify_all();
    }
    // The join also makes the worker's writes to the seen values visible here, so they can be read
    // without the lock.
    worker.join();

    EXPECT_EQ(seenInside, 0.0);
    EXPECT_EQ(seenInsideVector, 0.0);
    EXPECT_FALSE(equalInside);
    EXPECT_EQ(seenAfterWrite, 0.5);
    EXPECT_EQ(seenAfter, 1e-10);
    EXPECT_EQ(CGeoContext::gTol.equalPoint(), 1e-10);
    EXPECT_EQ(CGeoContext::gTol.equalVector(), 1e-12);
}

TEST(StrandelTolerance, ScopesNestAndCopiesTakeTheScopedValues)
{
    {
        CGeoTolScope outer(CGeoTol(1e-3, 0.01, 0.0));
        EXPECT_EQ(CGeoContext::gTol.equalPoint(), 1e-3);
        {
            CGeoTolScope inner(CGeoTol(2e-3, 0.01, 0.0));
            EXPECT_EQ(CGeoContext::gTol.equalPoint(), 2e-3);
            // The copy holds plain values taken from the innermost active scope, not from the
            // global set.
            const CGeoTol copy(CGeoContext::gTol);
            EXPECT_EQ(copy.equalPoint(), 2e-3);
        }
        EXPECT_EQ(CGeoContext::gTol.equalPoint(), 1e-3);
        // A default tolerance argument reads the scoped set.
        EXPECT_TRUE(CGeoPoint3d(0, 0, 0).isEqualTo(CGeoPoint3d(5e-4, 0, 0)));
    }
    EXPECT_EQ(CGeoContext::gTol.equalPoint(), 1e-10);
    // The points are 5e-4 apart: equal under the outer scope's 1e-3, different once the global
    // 1e-10 applies again.
    EXPECT_FALSE(CGeoPoint3d(0, 0, 0).isEqualTo(CGeoPoint3d(5e-4, 0, 0)));
}

TEST(StrandelRuntimeClass, RecordsKindOfAndCreationByName)
{
    // There is one record per class, so the checks below can compare addresses instead of names.
    const CRuntimeClass* seg = VASK_RUNTIME_CLASS(TestSegment3d);
    const CRuntimeClass* edge = VASK_RUNTIME_CLASS(TestEdge3d);
    EXPECT_STREQ(seg->m_lpszClassName, "TestSegment3d");
    EXPECT_EQ(seg->m_wSchema, 0xFFFFu);
    EXPECT_EQ(edge->baseClass(), seg);
    EXPECT_EQ(seg->baseClass(), VASK_RUNTIME_CLASS(CObject));
    EXPECT_EQ(&TestEdge3d::classTestEdge3d, edge);

    TestEdge3d e;
    EXPECT_EQ(e.GetRuntimeClass(), edge);
    EXPECT_TRUE(e.IsKindOf(seg));
    EXPECT_TRUE(e.IsKindOf(VASK_RUNTIME_CLASS(CObject)));
    TestSegment3d s;
    EXPECT_FALSE(s.IsKindOf(edge));
    // A class without a record of its own reports the root record.
    TestPolyline3d pl;
    EXPECT_EQ(pl.GetRuntimeClass(), VASK_RUNTIME_CLASS(CObject));
    EXPECT_FALSE(pl.IsKindOf(seg));

    // The caller owns the object returned by createObject, hence the unique_ptr.
    std::unique_ptr<CObject> made(CRuntimeClass::createObject("TestEdge3d"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), edge);
    // The cast is unchecked and relies on the record comparison just before it.
    EXPECT_EQ(static_cast<TestEdge3d*>(made.get())->marker, 11);
    // An unknown name and a null name both give a null pointer, and so does the root record, which
    // has no object to make.
    EXPECT_EQ(CRuntimeClass::createObject("NoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::createObject(nullptr), nullptr);
    EXPECT_EQ(VASK_RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
    EXPECT_EQ(CRuntimeClass::fromName("TestSegment3d"), seg);

    EXPECT_EQ(e.origin().x, 0.0);
}

TEST(StrandelUbiety, CodesKeepTheirNumbers)
{
    // The numbers are written out so that inserting or reordering an enumerator cannot shift them
    // unnoticed. A new code belongs in this table too.
    const std::pair<_Geo_Ubiety_Enum, int> codes[] = {
        {GEO_UBIETY_NONE, -1},
        {GEO_UBIETY_INTERSECT, 0},
        {GEO_UBIETY_APART, 1},
        {GEO_UBIETY_PARALLEL, 2},
        {GEO_UBIETY_ON, 4},
        {GEO_UBIETY_INSIDE, 5},
        {GEO_UBIETY_OUTSIDE, 6},
        {GEO_UBIETY_SKEW, 9},
        {GEO_UBIETY_COINCIDE, 10},
        {GEO_UBIETY_OVERLAP, 11},
        {GEO_UBIETY_CROSS, 12},
        {GEO_UBIETY_TOUCH, 13},
        {GEO_UBIETY_JOINT, 14},
        {GEO_UBIETY_VERTEX0, 17},
        {GEO_UBIETY_VERTEX1, 18},
        {GEO_UBIETY_VERTEX2, 19},
        {GEO_UBIETY_EDGE0, 20},
        {GEO_UBIETY_EDGE1, 21},
        {GEO_UBIETY_EDGE2, 22},
        {GEO_UBIETY_OUTSIDE_EDGE0, 23},
        {GEO_UBIETY_OUTSIDE_EDGE1, 24},
        {GEO_UBIETY_OUTSIDE_EDGE2, 25},
        {GEO_UBIETY_LEFT, 26},
        {GEO_UBIETY_RIGHT, 27},
        {GEO_UBIETY_OFF, 28},
        {GEO_UBIETY_ON_VERTEX, 29},
        {GEO_UBIETY_ON_SEGMENT, 30},
    };
    for (const auto& c : codes) {
        EXPECT_EQ(static_cast<int>(c.first), c.second);
        // 3, 7, 8, 15 and 16 are gaps between the codes, and 31 to 34 follow the last one. The
        // listed codes must stay clear of them.
        for (int reserved : {3, 7, 8, 15, 16, 31, 32, 33, 34})
            EXPECT_NE(static_cast<int>(c.first), reserved);
    }
    // Holds the enumeration to the size of an int, so that storing it as one neither cuts nor pads
    // the value.
    EXPECT_EQ(sizeof(_Geo_Ubiety_Enum), sizeof(int));
}
