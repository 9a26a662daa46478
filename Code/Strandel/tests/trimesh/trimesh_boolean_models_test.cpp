// Booleans on the algorithm adapter of solids shaped like users' bodies:
// strata whose shared contacts are sampled differently on each side, fault
// blocks touching along the fault, a lens filling its host's cavity, a
// stratum with a tunnel, borehole segments end to end; turned about the
// vertical axis, at survey coordinates and in random variants. Every pair
// of solids of a model under every boolean: a result the kernel keeps is a
// closed, outward solid that does not cross itself, with the volume CGAL's
// corefinement gives; an empty one is empty for CGAL too; a refused one
// leaves its reason.
#include "CGeoMeshTrangular3d.h"
#include "CgalReference.h"
#include "LayeredSolids.h"
#include "adapter_required.h"
#include "vyplat/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace Vask;

namespace {

using layeredsolids::Body;
using layeredsolids::Kind;
using layeredsolids::Model;

class LibraryScope {
public:
    explicit LibraryScope(int lib) : m_old(CGeoContext::gTal.algorithmLibrary())
    {
        CGeoContext::gTal.setAlgorithmLibrary(lib);
    }
    ~LibraryScope() { CGeoContext::gTal.setAlgorithmLibrary(m_old); }

private:
    int m_old;
};

CGeoMeshTinSolid3d solidOf(const Body& b)
{
    std::vector<CGeoPoint3d> pts;
    std::vector<int> idx;
    for (const layeredsolids::Point& p : b.points)
        pts.emplace_back(p.x, p.y, p.z);
    for (const auto& t : b.triangles)
        idx.insert(idx.end(), t.begin(), t.end());
    return CGeoMeshTinSolid3d(pts, idx, true);
}

// CGAL's mesh of a soup about a local origin (CGAL's volume is summed
// about the origin), equal corners made one; empty with `polygonMesh` false
// when the faces make no polygon mesh.
CgalReference::Mesh cgalOf(const std::vector<double>& c, const std::vector<uint64_t>& i,
                           const layeredsolids::Point& o, bool& polygonMesh)
{
    std::map<std::array<double, 3>, int> seen;
    std::vector<int> slot;
    std::vector<CgalReference::Point> pts;
    for (size_t k = 0; k + 2 < c.size(); k += 3) {
        const auto [at, added] = seen.emplace(std::array<double, 3>{c[k], c[k + 1], c[k + 2]},
                                              static_cast<int>(pts.size()));
        if (added)
            pts.push_back({c[k] - o.x, c[k + 1] - o.y, c[k + 2] - o.z});
        slot.push_back(at->second);
    }
    std::vector<std::array<int, 3>> faces;
    for (size_t k = 0; k + 2 < i.size(); k += 3)
        faces.push_back({slot[i[k]], slot[i[k + 1]], slot[i[k + 2]]});
    return CgalReference::Mesh::soup(pts, faces, polygonMesh);
}

CgalReference::Mesh cgalOf(const Body& b, const layeredsolids::Point& o)
{
    std::vector<double> c;
    std::vector<uint64_t> i;
    for (const layeredsolids::Point& p : b.points)
        c.insert(c.end(), {p.x, p.y, p.z});
    for (const auto& t : b.triangles)
        i.insert(i.end(), t.begin(), t.end());
    bool polygonMesh = false;
    return cgalOf(c, i, o, polygonMesh);
}

struct Tally {
    int kept = 0, empty = 0, refused = 0, refusedSound = 0;
    std::map<std::string, int> why;
};

// Every pair of the model's solids (both orders) under the three booleans.
void checkModel(const Model& m, const std::string& what, Tally& tally)
{
    // CGAL reads the results as the kernel holds them: the survey offset
    // is taken off, exactly, before it sums their volumes about the origin.
    const layeredsolids::Point o =
        m.solids.front().points.front().x > 1e5
            ? layeredsolids::Point{layeredsolids::kSurveyX, layeredsolids::kSurveyY, 0}
            : layeredsolids::Point{};
    const CgalReference::Boolean ops[3] = {CgalReference::Boolean::Union,
                                           CgalReference::Boolean::Intersection,
                                           CgalReference::Boolean::Difference};
    const char* names[3] = {"union", "intersection", "difference"};
    for (size_t i = 0; i < m.solids.size(); ++i)
        for (size_t j = 0; j < m.solids.size(); ++j) {
            if (i == j)
                continue;
            const Body& a = m.solids[i];
            const Body& b = m.solids[j];
            const CGeoMeshTinSolid3d sa = solidOf(a), sb = solidOf(b);
            ASSERT_TRUE(sa.isValid() && sb.isValid()) << what << ": " << a.name << ", " << b.name;
            for (int op = 0; op < 3; ++op) {
                SCOPED_TRACE(what + ": " + a.name + " " + names[op] + " " + b.name);
                // CGAL's corefinement; on exact constructions where the
                // rounded ones give no manifold.
                CgalReference::Mesh expected;
                const bool reference =
                    CgalReference::corefine(cgalOf(a, o), cgalOf(b, o), ops[op], expected) ||
                    CgalReference::corefineExact(cgalOf(a, o), cgalOf(b, o), ops[op], expected);
                const double want = expected.volume();
                CGeoMeshTinSolid3d r(sa);
                const bool ok = op == 0   ? r.unionWith(sb)
                                : op == 1 ? r.intersectionWith(sb)
                                          : r.differenceWith(sb);
                if (r.numTriangles() == 0 && r.getLastErrorMsg() == CString(L"布尔运算结果为空")) {
                    ++tally.empty;
                    EXPECT_LT(std::fabs(want),
                              1e-6 * std::min(layeredsolids::volume(a), layeredsolids::volume(b)));
                    continue;
                }
                if (!ok || !r.isValid()) {
                    ++tally.refused;
                    // Refused: with its reason.
                    EXPECT_FALSE(r.getLastErrorMsg().IsEmpty());
                    tally.why[std::string(names[op]) + ": " +
                              vyplat::wideToUtf8(r.getLastErrorMsg().str())]++;
                    if (reference && expected.closed() && !expected.selfIntersects() &&
                        expected.volume() > 0 && expected.polygonMeshOnceMerged())
                        ++tally.refusedSound;
                    continue;
                }
                if (r.numTriangles() == 0) {
                    ++tally.empty;
                    EXPECT_LT(std::fabs(want),
                              1e-6 * std::min(layeredsolids::volume(a), layeredsolids::volume(b)));
                    continue;
                }
                ++tally.kept;
                // CGAL finds no manifold here: neither may the kernel.
                ASSERT_TRUE(reference);
                std::vector<double> rc;
                std::vector<uint64_t> ri;
                r.get(rc, ri, true);
                bool polygonMesh = false;
                const CgalReference::Mesh got = cgalOf(rc, ri, o, polygonMesh);
                ASSERT_TRUE(polygonMesh);
                EXPECT_TRUE(got.closed());
                EXPECT_FALSE(got.selfIntersects());
                EXPECT_TRUE(got.outwardOriented());
                EXPECT_NEAR(got.volume(), want, 1e-6 * std::fabs(want));
            }
        }
}

// The model as drawn, turned at survey coordinates, and a random variant
// of it turned.
void checkKind(Kind kind, std::uint64_t variant)
{
    LibraryScope adapter(2);
    Tally tally;
    const struct {
        std::uint64_t seed;
        double turn;
        bool survey;
    } placings[] = {{0, 0.0, false}, {0, 30.0, false}, {0, 30.0, true}, {variant, 30.0, false}};
    for (const auto& p : placings) {
        layeredsolids::Options o;
        o.seed = p.seed;
        o.turnDegrees = p.turn;
        o.survey = p.survey;
        checkModel(layeredsolids::make(kind, o),
                   std::string(layeredsolids::nameOf(kind)) + " seed " + std::to_string(p.seed) +
                       " turn " + std::to_string(p.turn) + (p.survey ? " survey" : ""),
                   tally);
    }
    std::printf("%s: %d kept, %d empty, %d refused (%d of them sound for CGAL)\n",
                layeredsolids::nameOf(kind), tally.kept, tally.empty, tally.refused,
                tally.refusedSound);
    for (const auto& [w, n] : tally.why)
        std::printf("   %4d %s\n", n, w.c_str());
    // Some results stand in every model.
    EXPECT_GT(tally.kept, 0);
}

} // namespace

TEST(ModelBooleans, StrataOnTheirOwnGrids)
{
    REQUIRE_ADAPTER();
    checkKind(Kind::Strata, 1);
}

TEST(ModelBooleans, FaultBlocks)
{
    REQUIRE_ADAPTER();
    checkKind(Kind::FaultBlocks, 2);
}

TEST(ModelBooleans, LensInItsCavity)
{
    REQUIRE_ADAPTER();
    checkKind(Kind::LensInCavity, 1);
}

TEST(ModelBooleans, BoreholeSegments)
{
    REQUIRE_ADAPTER();
    checkKind(Kind::Boreholes, 3);
}
