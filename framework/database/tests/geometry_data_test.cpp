// Plain geometry records, framework polylines and triangle meshes: deep
// copies that outlive their sources, the w component across conversions,
// and the emptying of destinations (run under AddressSanitizer, a shared or
// leaked record shows as a fault).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "QnGeExt.h"
#include "QnGePolyline3d.h"
#include "QnGeTriMesh.h"

namespace {

// Coordinates are compared exactly, without a tolerance, because the tests expect values to be
// copied and never computed. w is not part of this type, so a test that cares about w checks it
// separately.
struct Xyz {
    double x, y, z;
    bool operator==(const Xyz& o) const { return x == o.x && y == o.y && z == o.z; }
};

// GoogleTest finds this operator by argument-dependent lookup and prints a failed comparison as
// coordinates instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Xyz& p)
{
    return os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

// Takes the base type, so it reads plain records and framework polylines alike. Each pointer is
// dereferenced unchecked, so the line must hold no null record when this is called.
std::vector<Xyz> xyzOf(const CGeDataPLine3D& line)
{
    std::vector<Xyz> out;
    for (int i = 0; i < line.points.length(); ++i)
        out.push_back({line.points[i]->x, line.points[i]->y, line.points[i]->z});
    return out;
}

// Gives every point the same w, so a test can choose a value other than 1.0 and see whether a
// conversion keeps or drops it.
WqArray<QnGePoint> pointList(const std::vector<Xyz>& xyz, double w = 1.0)
{
    WqArray<QnGePoint> list;
    // The length is set first so that the loop can assign to existing slots by index.
    list.setLogicalLength(static_cast<int>(xyz.size()));
    for (int i = 0; i < list.length(); ++i) {
        QnGePoint p(xyz[i].x, xyz[i].y, xyz[i].z);
        p.w = w;
        list[i] = p;
    }
    return list;
}

// The point list carries no flag, so the flag is assigned after construction.
QnGePolyline3d lineOf(const std::vector<Xyz>& xyz, unsigned char flag = 0)
{
    QnGePolyline3d line(pointList(xyz));
    line.flag = flag;
    return line;
}

// The last point has three different coordinates, so swapped components show up. The first is the
// origin, which is also what a missing point reads as, so the later points carry the proof.
const std::vector<Xyz> kTriangle = {{0, 0, 0}, {1, 0, 0.5}, {1, 2, -3}};
// Two points against the three of kTriangle, so replacing one by the other must also change the
// length.
const std::vector<Xyz> kPair = {{-1, -2, -3}, {4, 5, 6}};

// --- polylines -----------------------------------------------------------

TEST(GeometryData, CurveListRoundTripGivesWOneAndResetsTheFlag)
{
    QnGePolyline3d line;
    EXPECT_EQ(line.numFitPoints(), 0);
    EXPECT_EQ(line.flag, 0);
    // A nonzero flag is needed here; otherwise the 0 expected after setCurveList would prove
    // nothing.
    line.flag = 7;
    line.setCurveList(pointList(kTriangle, 2.0));
    EXPECT_EQ(line.flag, 0);
    EXPECT_EQ(xyzOf(line), kTriangle);

    // An output that held other points (w 3) is emptied and refilled.
    WqArray<QnGePoint> out = pointList({{9, 9, 9}, {8, 8, 8}, {7, 7, 7}, {6, 6, 6}}, 3.0);
    // The output starts with four points. Appending would give 7 and overwriting without shrinking
    // would leave 4, so a length of 3 shows that the old content is gone.
    line.getCurveList(out);
    ASSERT_EQ(out.length(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((Xyz{out[i].x, out[i].y, out[i].z}), kTriangle[i]);
        EXPECT_EQ(out[i].w, 1.0);
    }
    QnGePolyline3d empty;
    // The output still holds three points at this step, so a length of 0 means that an empty
    // polyline clears it too.
    empty.getCurveList(out);
    EXPECT_EQ(out.length(), 0);
}

TEST(GeometryData, PolylineCopiesAreDeepAndKeepTheFlag)
{
    // Held by pointer so that the source can be destroyed in the middle of the test while its
    // copies live on.
    auto source = std::make_unique<QnGePolyline3d>(lineOf(kTriangle, 5));
    QnGePolyline3d copy(*source);
    // Starts with two points of its own, so the assignment has to replace existing records and not
    // just fill an empty line.
    QnGePolyline3d assigned = lineOf(kPair);
    assigned = *source;
    // The points and the flag pass through the base type and back: source to plain, then plain to
    // fromPlain.
    CGeDataPLine3D plain(*source);
    QnGePolyline3d fromPlain(plain);

    const std::vector<const CGeDataPLine3D*> copies = {&copy, &assigned, &plain, &fromPlain};
    for (const CGeDataPLine3D* l : copies) {
        EXPECT_EQ(l->flag, 5);
        // Stops the test on a wrong length, because the loop below indexes three records.
        ASSERT_EQ(l->points.length(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(l->points[i], source->points[i]); // records of their own
    }
    source.reset(); // a shared record would now be read after free
    EXPECT_EQ(xyzOf(copy), kTriangle);
    EXPECT_EQ(xyzOf(assigned), kTriangle);
    EXPECT_EQ(xyzOf(plain), kTriangle);
    EXPECT_EQ(xyzOf(fromPlain), kTriangle);

    // Changing one copy must not show in another, which checks the copies against each other and
    // not only against the source.
    copy.setFitPointAt(0, QnGePoint(100, 100, 100));
    EXPECT_EQ(xyzOf(assigned), kTriangle);
}

// An assignment that emptied its destination before reading the source would lose the points here,
// since both are the same object. The flag of 3 must survive as well.
TEST(GeometryData, AssigningAPolylineToItselfKeepsIt)
{
    QnGePolyline3d line = lineOf(kTriangle, 3);
    // Assigning through a reference avoids the compiler warning that a literal self-assignment can
    // raise.
    QnGePolyline3d& same = line;
    line = same;
    // The same object seen as its base type, so that self-assignment is also tried with the base
    // on the right and then on the left.
    CGeDataPLine3D& base = line;
    line = base;
    base = line;
    EXPECT_EQ(line.flag, 3);
    EXPECT_EQ(xyzOf(line), kTriangle);
}

TEST(GeometryData, FitPointsReadAndWriteOnlyInsideTheCount)
{
    QnGePolyline3d line = lineOf(kTriangle);
    const QnGePoint p1 = line.fitPointAt(1);
    EXPECT_EQ((Xyz{p1.x, p1.y, p1.z}), kTriangle[1]);
    EXPECT_EQ(p1.w, 1.0);

    QnGePoint moved(10, 20, 30);
    moved.w = 4.0;
    // With three points the valid indices are 0 to 2, so 3 is the first one past the end. The
    // setter changes nothing, adds no point and still returns the line.
    EXPECT_EQ(&line.setFitPointAt(3, moved), &line);
    EXPECT_EQ(xyzOf(line), kTriangle);
    line.setFitPointAt(-1, moved);
    EXPECT_EQ(xyzOf(line), kTriangle);

    EXPECT_EQ(&line.setFitPointAt(0, moved), &line);
    EXPECT_EQ(xyzOf(line), (std::vector<Xyz>{{10, 20, 30}, kTriangle[1], kTriangle[2]}));

    // Reading outside the range gives the origin with w 1.0, the same answer as a real point at
    // the origin. A caller that must tell them apart has to check the index against numFitPoints.
    for (int i : {-1, 3, 1000}) {
        const QnGePoint outside = line.fitPointAt(i);
        EXPECT_EQ((Xyz{outside.x, outside.y, outside.z}), (Xyz{0, 0, 0})) << i;
        EXPECT_EQ(outside.w, 1.0);
    }
}

// A null record keeps its place in the list: it counts towards the length, and copying does not
// skip it or replace it with a point.
TEST(GeometryData, NullPointRecordsAreCopiedAsNullAndReadAsTheOrigin)
{
    CGeDataPLine3D plain;
    plain.points.append(new CGeDataPoint3D{1, 2, 3});
    plain.points.append(nullptr);
    QnGePolyline3d line(plain);
    ASSERT_EQ(line.numFitPoints(), 2);
    EXPECT_EQ(line.points[1], nullptr);
    const QnGePoint origin = line.fitPointAt(1);
    EXPECT_EQ((Xyz{origin.x, origin.y, origin.z}), (Xyz{0, 0, 0}));
    WqArray<QnGePoint> out;
    // The null entry still yields an output point, so positions in the output match those in the
    // polyline: two records in, two points out.
    line.getCurveList(out);
    ASSERT_EQ(out.length(), 2);
    EXPECT_EQ(out[1].x, 0.0);
    // Writing to a null slot creates the record. Only after this is xyzOf safe to call on the
    // line, as it dereferences each entry.
    line.setFitPointAt(1, QnGePoint(4, 5, 6));
    EXPECT_EQ(xyzOf(line), (std::vector<Xyz>{{1, 2, 3}, {4, 5, 6}}));
}

TEST(GeometryData, AGrownArrayOfPolylinesCopiesEachWithItsPoints)
{
    QnGePolyline3dArray lines;
    // Each element gets its own flag and points, so a mix-up while the array grows is visible:
    // element 7 has flag 7 and the points (7, 0, 0) and (0, 7, 0).
    for (int i = 0; i < 40; ++i)
        lines.append(lineOf({{double(i), 0, 0}, {0, double(i), 0}}, static_cast<unsigned char>(i)));
    ASSERT_EQ(lines.length(), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(lines[i].flag, i);
        EXPECT_EQ(xyzOf(lines[i]), (std::vector<Xyz>{{double(i), 0, 0}, {0, double(i), 0}}));
    }
}

// --- triangle meshes -------------------------------------------------------

void fillMesh(QnGeTriMesh& mesh)
{
    // Appends without clearing, so the mesh passed in must be empty for expectSampleMesh to hold.
    // The mesh takes over the new records; no test deletes them itself.
    for (const Xyz& p : kTriangle)
        mesh.points.append(new CGeDataPoint3D{p.x, p.y, p.z});
    mesh.points.append(new CGeDataPoint3D{5, 5, 5});
    // Indices count from 0 into the points. The two triangles share the edge from 0 to 2, and
    // index 3 is the extra point (5, 5, 5).
    mesh.triangles.append(new tagGeIndex3{0, 1, 2});
    mesh.triangles.append(new tagGeIndex3{0, 2, 3});
}

// Checks selected values, not all of them; the first triangle is not examined. A failed ASSERT
// here returns from this helper only, and the calling test continues.
void expectSampleMesh(const QnGeTriMesh& mesh)
{
    ASSERT_EQ(mesh.points.length(), 4);
    ASSERT_EQ(mesh.triangles.length(), 2);
    EXPECT_EQ((Xyz{mesh.points[2]->x, mesh.points[2]->y, mesh.points[2]->z}), kTriangle[2]);
    EXPECT_EQ(mesh.points[3]->z, 5.0);
    EXPECT_EQ(mesh.triangles[1]->a, 0);
    EXPECT_EQ(mesh.triangles[1]->b, 2);
    EXPECT_EQ(mesh.triangles[1]->c, 3);
}

TEST(GeometryData, DestroyingAMeshCopyLeavesTheSourceIntact)
{
    QnGeTriMesh source;
    fillMesh(source);
    {
        QnGeTriMesh copy(source);
        expectSampleMesh(copy);
        EXPECT_NE(copy.points[0], source.points[0]);
        EXPECT_NE(copy.triangles[0], source.triangles[0]);
        // Changes a triangle in the copy just before the copy is destroyed. With shared records
        // the source would then show 99 or read freed memory.
        copy.triangles[0]->a = 99;
    }
    expectSampleMesh(source);
    // Checked separately because expectSampleMesh does not look at the first triangle.
    EXPECT_EQ(source.triangles[0]->a, 0);

    // The reverse: the copy outlives its source.
    auto temporary = std::make_unique<QnGeTriMesh>();
    fillMesh(*temporary);
    QnGeTriMesh assigned;
    assigned.points.append(new CGeDataPoint3D{1, 1, 1}); // freed by the assignment
    assigned = *temporary;
    temporary.reset();
    expectSampleMesh(assigned);

    // Self-assignment, with the cast making the right side a const reference to the same mesh.
    assigned = static_cast<const QnGeTriMesh&>(assigned);
    expectSampleMesh(assigned);

    QnGeTriMesh empty;
    assigned = empty;
    EXPECT_EQ(assigned.points.length(), 0);
    EXPECT_EQ(assigned.triangles.length(), 0);
}

// --- conversions -------------------------------------------------------------

TEST(GeometryData, EmptySourcesAnswerFalseAndEmptyTheDestination)
{
    // Each destination holds elements before; pointer destinations own them,
    // so a conversion that forgot to delete them leaks.
    {
        QnGePolyline3dArray dst;
        dst.append(lineOf(kTriangle));
        EXPECT_FALSE(QnGeExt::WqGeDataPLine3dArray2WqGePolyline3dArray(CGeDataPLine3DArray(), dst));
        EXPECT_EQ(dst.length(), 0);
        // The conversion above left the array empty, so it is refilled to give the next one
        // something to remove.
        dst.append(lineOf(kTriangle));
        EXPECT_FALSE(
            QnGeExt::WqGePolyline3dPtrArray2WqGePolyline3dArray(QnGePolyline3dPtrArray(), dst));
        EXPECT_EQ(dst.length(), 0);
    }
    {
        CGeDataPLine3DArray dst;
        dst.append(lineOf(kPair));
        EXPECT_FALSE(QnGeExt::WqGePolyline3dArray2WqGeDataPLine3dArray(QnGePolyline3dArray(), dst));
        EXPECT_EQ(dst.length(), 0);
    }
    {
        QnGePolyline3dPtrArray dst;
        // The array holds plain pointers, and this polyline is not deleted anywhere in the test.
        // The conversion must delete it even though it has nothing to copy and answers false.
        dst.append(new QnGePolyline3d(lineOf(kTriangle)));
        EXPECT_FALSE(
            QnGeExt::WqGePolyline3dArray2WqGePolyline3dPtrArray(QnGePolyline3dArray(), dst));
        EXPECT_EQ(dst.length(), 0);
    }
    {
        QnGePoint3dArray dst = pointList(kPair);
        EXPECT_FALSE(QnGeExt::WqGeDataPoint3dArray2WqGePoint3dArray(CGeDataPoint3DArray(), dst));
        EXPECT_EQ(dst.length(), 0);
        dst = pointList(kPair);
        EXPECT_FALSE(QnGeExt::WqGePoint3dPtrArray2WqGePoint3dArray(QnGePoint3dPtrArray(), dst));
        EXPECT_EQ(dst.length(), 0);
    }
    {
        CGeDataPoint3DArray dst;
        dst.append(CGeDataPoint3D{1, 2, 3});
        EXPECT_FALSE(QnGeExt::WqGePoint3dArray2WqGeDataPoint3dArray(QnGePoint3dArray(), dst));
        EXPECT_EQ(dst.length(), 0);
    }
    {
        QnGePoint3dPtrArray dst;
        dst.append(new QnGePoint(1, 2, 3));
        EXPECT_FALSE(
            QnGeExt::WqGeDataPoint3dPtrArray2WqGePoint3dPtrArray(CGeDataPoint3DPtrArray(), dst));
        EXPECT_EQ(dst.length(), 0);
        dst.append(new QnGePoint(1, 2, 3));
        EXPECT_FALSE(QnGeExt::WqGePoint3dArray2WqGePoint3dPtrArray(QnGePoint3dArray(), dst));
        EXPECT_EQ(dst.length(), 0);
    }
}

// The steps build on each other: owned and copies keep their content from one conversion to the
// next, so reordering them changes the expected lengths and w values.
TEST(GeometryData, PointConversionsAndTheWComponent)
{
    QnGePoint3dArray points = pointList(kTriangle, 2.0);

    CGeDataPoint3DArray records;
    // One old record is present, so appending would give 4 and not the expected 3.
    records.append(CGeDataPoint3D{9, 9, 9});
    EXPECT_TRUE(QnGeExt::WqGePoint3dArray2WqGeDataPoint3dArray(points, records));
    ASSERT_EQ(records.length(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((Xyz{records[i].x, records[i].y, records[i].z}), kTriangle[i]);

    // The old point has w 5.0 and the original points had 2.0, so the 1.0 expected below can come
    // from neither. The records store no w, and the conversion supplies 1.0.
    QnGePoint3dArray back = pointList({{7, 7, 7}}, 5.0);
    EXPECT_TRUE(QnGeExt::WqGeDataPoint3dArray2WqGePoint3dArray(records, back));
    ASSERT_EQ(back.length(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((Xyz{back[i].x, back[i].y, back[i].z}), kTriangle[i]);
        EXPECT_EQ(back[i].w, 1.0);
    }

    // Copies between framework points keep all four components.
    QnGePoint3dPtrArray owned;
    EXPECT_TRUE(QnGeExt::WqGePoint3dArray2WqGePoint3dPtrArray(points, owned));
    ASSERT_EQ(owned.length(), 3);
    EXPECT_EQ(owned[2]->w, 2.0);
    EXPECT_EQ((Xyz{owned[2]->x, owned[2]->y, owned[2]->z}), kTriangle[2]);
    QnGePoint3dArray copies;
    EXPECT_TRUE(QnGeExt::WqGePoint3dPtrArray2WqGePoint3dArray(owned, copies));
    ASSERT_EQ(copies.length(), 3);
    EXPECT_EQ(copies[1].w, 2.0);
    EXPECT_EQ((Xyz{copies[1].x, copies[1].y, copies[1].z}), kTriangle[1]);

    // Records by pointer become new points with w 1.0; the second conversion
    // into the same array deletes the points of the first.
    CGeDataPoint3DPtrArray recordPtrs;
    recordPtrs.append(new CGeDataPoint3D{1, 2, 3});
    recordPtrs.append(nullptr);
    // The destination shrinks from three points to two, and the null record stays null at its own
    // index.
    EXPECT_TRUE(QnGeExt::WqGeDataPoint3dPtrArray2WqGePoint3dPtrArray(recordPtrs, owned));
    ASSERT_EQ(owned.length(), 2);
    EXPECT_EQ((Xyz{owned[0]->x, owned[0]->y, owned[0]->z}), (Xyz{1, 2, 3}));
    EXPECT_EQ(owned[0]->w, 1.0);
    EXPECT_EQ(owned[1], nullptr);
    // The two pointers have different types, so both are compared as void* to show that the point
    // is a new object.
    EXPECT_NE(static_cast<void*>(owned[0]), static_cast<void*>(recordPtrs[0]));

    // A null source pointer gives the origin in a value destination.
    EXPECT_TRUE(QnGeExt::WqGePoint3dPtrArray2WqGePoint3dArray(owned, copies));
    ASSERT_EQ(copies.length(), 2);
    EXPECT_EQ((Xyz{copies[1].x, copies[1].y, copies[1].z}), (Xyz{0, 0, 0}));
    EXPECT_EQ(copies[1].w, 1.0);

    // The pointer arrays do not delete their elements, so the caller does. Each array has a null
    // at index 1, which delete accepts.
    for (int i = 0; i < owned.length(); ++i)
        delete owned[i];
    for (int i = 0; i < recordPtrs.length(); ++i)
        delete recordPtrs[i];
}

// One set of polylines travels through every form: plain values to framework values, back to
// plain, on to pointers, to values again and to pointers once more. Sources are destroyed on the
// way to expose shared records.
TEST(GeometryData, PolylineConversionsCopyDeeply)
{
    auto plain = std::make_unique<CGeDataPLine3DArray>();
    plain->append(lineOf(kTriangle, 1));
    plain->append(lineOf(kPair, 2));

    QnGePolyline3dArray lines;
    lines.append(lineOf({{5, 5, 5}}, 9)); // replaced
    EXPECT_TRUE(QnGeExt::WqGeDataPLine3dArray2WqGePolyline3dArray(*plain, lines));
    // Must come before the checks below, so that they read the lines after their source is gone.
    plain.reset();
    ASSERT_EQ(lines.length(), 2);
    EXPECT_EQ(xyzOf(lines[0]), kTriangle);
    EXPECT_EQ(lines[0].flag, 1);
    EXPECT_EQ(xyzOf(lines[1]), kPair);
    EXPECT_EQ(lines[1].flag, 2);

    CGeDataPLine3DArray plainAgain;
    EXPECT_TRUE(QnGeExt::WqGePolyline3dArray2WqGeDataPLine3dArray(lines, plainAgain));
    ASSERT_EQ(plainAgain.length(), 2);
    EXPECT_NE(plainAgain[0].points[0], lines[0].points[0]);
    EXPECT_EQ(xyzOf(plainAgain[1]), kPair);
    EXPECT_EQ(plainAgain[1].flag, 2);

    QnGePolyline3dPtrArray owned;
    EXPECT_TRUE(QnGeExt::WqGePolyline3dArray2WqGePolyline3dPtrArray(lines, owned));
    ASSERT_EQ(owned.length(), 2);
    EXPECT_NE(owned[0]->points[0], lines[0].points[0]);
    // Dropping the length and then the storage leaves owned as the holder of these points. lines
    // is not used after this.
    lines.setLogicalLength(0);
    lines.setPhysicalLength(0); // destroys the source polylines
    EXPECT_EQ(xyzOf(*owned[0]), kTriangle);
    EXPECT_EQ(owned[1]->flag, 2);

    // Back to values; the pointed-to polylines stay as they are.
    owned.append(nullptr);
    QnGePolyline3dArray values;
    EXPECT_TRUE(QnGeExt::WqGePolyline3dPtrArray2WqGePolyline3dArray(owned, values));
    ASSERT_EQ(values.length(), 3);
    EXPECT_EQ(xyzOf(values[1]), kPair);
    // A null pointer in the source becomes an empty polyline in the value array, which cannot hold
    // null, so the length stays 3.
    EXPECT_EQ(values[2].numFitPoints(), 0);
    EXPECT_NE(values[0].points[0], owned[0]->points[0]);
    EXPECT_EQ(xyzOf(*owned[0]), kTriangle);

    // Converting into the owned array again deletes its polylines (a leak
    // otherwise), then the caller deletes the new ones.
    EXPECT_TRUE(QnGeExt::WqGePolyline3dArray2WqGePolyline3dPtrArray(values, owned));
    ASSERT_EQ(owned.length(), 3);
    EXPECT_EQ(xyzOf(*owned[1]), kPair);
    for (int i = 0; i < owned.length(); ++i)
        delete owned[i];
}

} // namespace
