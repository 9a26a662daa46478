#pragma once
// Triangulation of IFC representation items: placements, extruded areas of
// profiles (see IfcProfiles.cpp), faceted and advanced breps, shell
// and face based surface models, triangulated and polygonal face sets,
// mapped items and boolean results. Each item's triangles stay its own
// mesh, so styles and subtractions apply per item.
#include "IfcEngine.h"

#include <functional>
#include <memory>

namespace orvista::ifc {

// A 3 x 4 affine matrix: columns x, y, z axes and the translation.
struct Affine {
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    void apply(const double in[3], double out[3]) const;
    void applyVector(const double in[3], double out[3]) const;
};
Affine operator*(const Affine& a, const Affine& b);

// One item's mesh (leaves) or the meshes of the items inside it.
struct ItemMesh {
    Instance item = 0;
    std::vector<double> points;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<ItemMesh> children;
    bool cut = false; // made by a boolean
};

// Triangulates a polygon with holes given in 2D (x, y pairs); the
// triangles number the points of the outer ring first, then each hole's in
// order. False when it is degenerate.
bool TriangulatePolygon(const std::vector<std::vector<std::array<double, 2>>>& rings,
                        std::vector<std::array<uint32_t, 3>>& out);

// Redraws the faces of a closed mesh that lie in one plane as few
// triangles: corners within a straight edge between two plane faces go,
// each plane region is triangulated again from its outline and holes.
// Regions it cannot redraw exactly stay as they are.
void MergeCoplanarFaces(ItemMesh& mesh);

// A closed mesh less a convex closed mesh, in doubles (IfcConvexCut.cpp):
// Cut with the result in `leaf`, Unchanged when the two do not overlap,
// Failed (the leaf untouched) when the case is not one it can settle, for
// the exact boolean to take.
enum class CutOutcome { Cut, Unchanged, Failed };
CutOutcome SubtractConvex(ItemMesh& leaf, const ItemMesh& cutter);
// The exact boolean of the geometry kernel: false (the leaf untouched) when
// it fails.
bool SubtractExact(ItemMesh& leaf, const ItemMesh& cutter);

// The booleans other than the difference.
enum class SetOperation { Union, Intersection };

class Tessellator {
public:
    Tessellator(StepFile& file, IfcSchema schema) : m_file(file), m_schema(schema) {}
    void setCircleSegments(int n) { m_segments = n < 3 ? 3 : n; }
    // The object placement's matrix (PlacementRelTo chain).
    bool placement(Instance placement, Affine& out, int depth = 0);
    // One representation item under the matrix; false when it gave nothing.
    bool item(Instance item, const Affine& at, ItemMesh& out, int depth = 0);
    // A curve's points from its start to its end in its own coordinates
    // (2D curves at z = 0): polylines, indexed poly curves, circles,
    // ellipses, trimmed, composite, offset and B-spline curves. A full
    // circle or ellipse gives each point once; other curves give their
    // points as they run (a closed polyline ends on its first point). False,
    // with the reason logged, for a curve that cannot be read.
    bool curve(Instance c, std::vector<std::array<double, 3>>& out, int depth = 0);
    // A surface of an advanced face in its parameters (IfcBrep.cpp).
    struct Surface;
    // A profile's areas, each its outer ring then its holes, in the
    // profile's plane (a composite profile gives one per part); false, with
    // the reason logged, when it encloses none.
    using ProfileArea = std::vector<std::vector<std::array<double, 2>>>;
    bool profileAreas(Instance p, std::vector<ProfileArea>& areas, int depth = 0);
    // Radians per plane angle unit of the file (1 unless its units name
    // another, such as degrees).
    double angleUnit();
    // Subtracts the closed mesh from every leaf that it touches; false (the
    // leaf kept whole) when the subtraction fails.
    std::function<bool(ItemMesh& leaf, const ItemMesh& cutter)> subtract;
    // The same for a polygonal half-space, given as drawn and widened (for
    // a boolean that cannot take faces in one plane); unset, `subtract`
    // takes the widened one.
    std::function<bool(ItemMesh& leaf, const ItemMesh& asDrawn, const ItemMesh& widened)>
        subtractBounded;
    // Replaces the closed mesh with its union or intersection with the
    // other; true with no triangles left when they do not meet; false (the
    // mesh unchanged) when the boolean fails.
    std::function<bool(ItemMesh& mesh, const ItemMesh& other, SetOperation op)> combine;
    std::function<void(const std::string&)> log;

private:
    bool point(Instance p, double out[3]);
    bool direction(Instance d, double out[3]);
    bool axis3(Instance a, Affine& out);
    bool axis2(Instance a, Affine& out);
    bool transformOperator(Instance t, Affine& out);
    // The first area of a profile, for callers that sweep one.
    bool profile(Instance p, std::vector<std::vector<std::array<double, 2>>>& rings);
    bool curve2d(Instance c, std::vector<std::array<double, 2>>& ring, int depth = 0);
    // Where a curve is trimmed: by parameter, by point or both, and
    // whether it runs with its basis curve.
    struct CurveTrim {
        bool hasParam[2] = {false, false};
        bool hasPoint[2] = {false, false};
        double param[2] = {0, 0};
        std::array<double, 3> point[2] = {};
        bool sense = true;
        bool preferPoint = false; // the master representation is the cartesian one
        bool usePoint(int k) const { return hasPoint[k] && (preferPoint || !hasParam[k]); }
    };
    bool conic(Instance c, const CurveTrim* trim, std::vector<std::array<double, 3>>& out);
    bool line(Instance c, const CurveTrim* trim, std::vector<std::array<double, 3>>& out);
    bool indexedPolyCurve(Instance c, std::vector<std::array<double, 3>>& out);
    bool bsplineCurve(Instance c, const CurveTrim* trim, std::vector<std::array<double, 3>>& out);
    bool trimmed(Instance c, std::vector<std::array<double, 3>>& out, int depth);
    bool parameterized(Instance p, const std::string& type,
                       std::vector<std::vector<std::array<double, 2>>>& rings);
    bool operator2d(Instance t, Affine& out);
    std::unique_ptr<Surface> splineSurface(Instance s);
    bool edgeLoop(Instance loop, std::vector<std::array<double, 3>>& out);
    void advancedFace(Instance f, const Affine& at, ItemMesh& out);
    bool thicken(const std::vector<std::array<double, 2>>& line, double thickness,
                 std::vector<std::array<double, 2>>& ring);
    int arcSegments() const { return m_segments < 4 ? 3 : m_segments - 1; }
    bool extrusion(Instance item, const Affine& at, ItemMesh& out);
    bool extrudeArea(Instance item, ProfileArea& rings, const Affine& at, ItemMesh& out);
    bool faceSet(Instance shell, const Affine& at, ItemMesh& out);
    void face(Instance face, const Affine& at, ItemMesh& out);
    bool triangulated(Instance item, const Affine& at, ItemMesh& out);
    bool polygonal(Instance item, const Affine& at, ItemMesh& out);
    bool boolean(Instance item, const Affine& at, ItemMesh& out, int depth);
    // The half-space as a closed mesh about the first operand; a polygonal
    // boundary is widened a little when `widen` is set.
    bool halfSpace(Instance solid, const Affine& at, const ItemMesh& first, ItemMesh& cutter,
                   bool widen = true);
    void addPolygon(const std::vector<std::array<double, 3>>& outer,
                    const std::vector<std::vector<std::array<double, 3>>>& holes, ItemMesh& out);

    // Swept, revolved and constructive solids (IfcSolids.cpp).
    bool revolution(Instance item, const Affine& at, ItemMesh& out);
    bool taperedExtrusion(Instance item, const Affine& at, ItemMesh& out);
    bool sweptDisk(Instance item, const Affine& at, ItemMesh& out);
    bool areaSweep(Instance item, const Affine& at, ItemMesh& out);
    bool primitive(Instance item, const Affine& at, ItemMesh& out);
    bool boundedPlane(Instance item, const Affine& at, ItemMesh& out);
    bool setOperation(Instance item, bool unite, Instance second, const Affine& at, ItemMesh& out,
                      int depth);
    // The path between the parameters, placed by the matrix.
    bool sweepPath(Instance curve, const StepValue* startParam, const StepValue* endParam,
                   const Affine& at, std::vector<std::array<double, 3>>& out);
    std::vector<std::array<double, 3>> filletCorners(const std::vector<std::array<double, 3>>& path,
                                                     bool closed, double radius) const;
    // Steps for an arc through the angle (radians).
    int arcSteps(double angle) const;

    StepFile& m_file;
    IfcSchema m_schema;
    int m_segments = 36;
    double m_angleUnit = 0; // 0 until read
};

// Flattens item meshes into one triangle list with the item ranges.
void FlattenItems(std::vector<ItemMesh>& items, ProductGeometry& out);

} // namespace orvista::ifc
