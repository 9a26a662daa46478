// Curves and profiles: the points of IFC curves (polylines, indexed poly
// curves with arcs, circles and ellipses, trimmed, composite, offset and
// B-spline curves) and the rings of profile definitions. Arcs take the circle-segment
// setting: a full circle or ellipse gets that many segments, an arc of any
// opening one fewer, an arc of an indexed 2D poly curve the halvings of its
// three points until they reach the setting.
#include "IfcTessellate.h"

#include <algorithm>
#include <cmath>

namespace orvista::ifc {

namespace {

// Passed down through curve, trimmed and profileAreas as one running depth, so a profile that
// reaches a curve has already used part of the allowance. Without the limit a composite that names
// itself would recurse until the stack ran out.
constexpr int kMaxDepth = 64; // nesting of composite and trimmed curves
// What one curve may make: beyond it the file is refused, not followed.
constexpr size_t kMaxCurvePoints = size_t(1) << 22;
// Bounds the working array of bsplineCurve, which holds degree + 1 points, and the cost of each
// evaluation, which grows with the square of the degree.
constexpr int kMaxDegree = 16;

using P2 = std::array<double, 2>;
using P3 = std::array<double, 3>;

// Used at the end of curve, so the helpers before it may pass on NaN or infinity without testing
// for them.
bool finite(const P3& p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

P3 sub(const P3& a, const P3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const P3& a, const P3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The order matters: a cross b points to the side from which the turn from a to b is
// counter-clockwise, and arcThrough takes its sense of rotation from that.
P3 crossP(const P3& a, const P3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Whether two points coincide within a tolerance relative to their size.
bool coincide(const P3& a, const P3& b)
{
    // The 1 keeps the tolerance from shrinking to nothing near the origin. At a coordinate of 1000
    // the allowed difference is about 1e-6, at the origin 1e-9. With a NaN the comparison is
    // false, so such a point counts as different and stays in the list, where curve finds it.
    const double scale = 1 + std::max({std::fabs(a[0]), std::fabs(a[1]), std::fabs(a[2])});
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) <= 1e-9 * scale;
}

// Appends the point unless it repeats the last one.
void append(std::vector<P3>& out, const P3& p)
{
    // Compares with the last point and no other, so the end of a closed curve that returns to its
    // start is kept. Callers that want a ring without that repeat use closeRing.
    if (out.empty() || !coincide(out.back(), p))
        out.push_back(p);
}

// Takes a point of the frame's XY plane into the parent space, as z is 0 on the way in.
P3 apply(const Affine& at, double x, double y)
{
    const double in[3] = {x, y, 0};
    double o[3];
    at.apply(in, o);
    return {o[0], o[1], o[2]};
}

// The point in the frame's own coordinates (the frame's axes orthonormal).
P3 local(const Affine& at, const P3& p)
{
    // Undoes the placement: first the origin is taken off, then the transposed axes are applied,
    // which equals the inverse as long as the axes are orthonormal. With a scaled frame the result
    // would be wrong.
    P3 d = {p[0] - at.m[0][3], p[1] - at.m[1][3], p[2] - at.m[2][3]};
    P3 out;
    for (int c = 0; c < 3; ++c)
        out[c] = at.m[0][c] * d[0] + at.m[1][c] * d[1] + at.m[2][c] * d[2];
    return out;
}

// The point of a polyline at the running parameter t (vertex i at t = i).
P3 along(const std::vector<P3>& pts, double t)
{
    // Needs a list with at least one point. Values below 0 give the first point and values from
    // the last index on give the last, so t = 1.25 lies a quarter of the way from point 1 to point
    // 2.
    if (t <= 0)
        return pts.front();
    const size_t i = static_cast<size_t>(t);
    if (i + 1 >= pts.size())
        return pts.back();
    const double f = t - double(i);
    P3 p;
    for (int k = 0; k < 3; ++k)
        p[k] = pts[i][k] + f * (pts[i + 1][k] - pts[i][k]);
    return p;
}

// The running parameter of the polyline point nearest to p.
double nearestOn(const std::vector<P3>& pts, const P3& p)
{
    // Ties keep the earlier position because the test is strict. On a closed polyline a point at
    // the seam therefore gives 0, not the last index; piece can still run to it across the end.
    double best = 1e300, at = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const P3 d = sub(pts[i + 1], pts[i]);
        const double len = dot(d, d);
        // A segment without length would divide by zero, so it is represented by its first point.
        double f = len > 0 ? dot(sub(p, pts[i]), d) / len : 0;
        f = std::clamp(f, 0.0, 1.0);
        P3 q;
        for (int k = 0; k < 3; ++k)
            q[k] = pts[i][k] + f * d[k] - p[k];
        if (dot(q, q) < best) {
            best = dot(q, q);
            at = double(i) + f;
        }
    }
    return at;
}

// The piece of a polyline between running parameters a and b, from a to b;
// a closed polyline (last point on the first) may be passed across its end.
std::vector<P3> piece(const std::vector<P3>& pts, double a, double b, bool forward)
{
    std::vector<P3> out;
    if (pts.size() < 2)
        return pts;
    const double end = double(pts.size() - 1);
    const bool closed = coincide(pts.front(), pts.back());
    // Reversed sense is the forward piece from b to a turned round, which on a closed polyline
    // takes the other way about. On an open one the result still runs from a to b, since the next
    // branch swaps the ends once more.
    if (!forward) {
        out = piece(pts, b, a, true);
        std::reverse(out.begin(), out.end());
        return out;
    }
    // An open polyline has no way across its end, so the points between b and a are taken and
    // reversed.
    if (b < a && !closed) {
        out = piece(pts, b, a, true);
        std::reverse(out.begin(), out.end());
        return out;
    }
    append(out, along(pts, a));
    if (b >= a) {
        // The vertices strictly between the two cuts. From a = 0.5 to b = 2.5 these are 1 and 2,
        // with the cut points added before and after the loop.
        for (size_t i = static_cast<size_t>(std::floor(a)) + 1; double(i) < b; ++i)
            append(out, pts[i]);
    } else {
        // Across the seam: on to the last point, then from vertex 1, as vertex 0 is the same point
        // as the last. On a closed square of five points, a = 3.5 and b = 0.5 give the middle of
        // the last side, the corner and the middle of the first side.
        for (size_t i = static_cast<size_t>(std::floor(a)) + 1; double(i) < end; ++i)
            append(out, pts[i]);
        append(out, pts.back());
        for (size_t i = 1; double(i) < b; ++i)
            append(out, pts[i]);
    }
    append(out, along(pts, b));
    return out;
}

// The arc from p1 through p2 to p3 with `segments` segments; the three
// points themselves when they lie on a line.
void arcThrough(const P3& p1, const P3& p2, const P3& p3, int segments, std::vector<P3>& out)
{
    // Works in 3D in the plane of the three points. The normal n has the length of both chords
    // times the sine between them, so it vanishes when the points are in line or when p3 falls on
    // p1.
    const P3 a = sub(p2, p1), b = sub(p3, p1);
    const P3 n = crossP(a, b);
    const double nn = dot(n, n);
    const double scale = std::max(dot(a, a), dot(b, b));
    // The threshold scales with the chords, so it does not depend on the unit of length. Written
    // as a negation so that NaN also takes this branch and skips the divisions by nn and the
    // radius.
    if (!(nn > 1e-24 * scale * scale)) {
        append(out, p1);
        append(out, p2);
        append(out, p3);
        return;
    }
    // The circumcentre, from the two chords.
    const P3 na = crossP(n, a), bn = crossP(b, n);
    P3 centre;
    for (int k = 0; k < 3; ++k)
        centre[k] = p1[k] + (dot(b, b) * na[k] + dot(a, a) * bn[k]) / (2 * nn);
    const P3 r1 = sub(p1, centre);
    const double radius = std::sqrt(dot(r1, r1));
    // The x axis points from the centre to p1, so p1 has angle 0 and the angle of p3 is the whole
    // opening.
    P3 x = {r1[0] / radius, r1[1] / radius, r1[2] / radius};
    const double nl = std::sqrt(nn);
    const P3 nz = {n[0] / nl, n[1] / nl, n[2] / nl};
    const P3 y = crossP(nz, x);
    auto angle = [&](const P3& p) {
        // atan2 gives -pi to pi; negative angles are moved up a full turn so that an arc of more
        // than half a circle keeps its length.
        const P3 r = sub(p, centre);
        double t = std::atan2(dot(r, y), dot(r, x));
        return t < 0 ? t + 2 * M_PI : t;
    };
    // The normal makes the way from p1 through p2 to p3 counter-clockwise.
    const double total = angle(p3);
    // Both end points are taken as given, not computed, so the neighbouring segments of the curve
    // join without a rounding gap. Of p2 only its effect on the circle remains; it need not be
    // among the points.
    append(out, p1);
    for (int i = 1; i < segments; ++i) {
        const double t = total * i / segments;
        const double c = std::cos(t) * radius, s = std::sin(t) * radius;
        append(out, {centre[0] + c * x[0] + s * y[0], centre[1] + c * x[1] + s * y[1],
                     centre[2] + c * x[2] + s * y[2]});
    }
    append(out, p3);
}

// A trimming select list's parameter and point.
void readTrim(StepFile& file, const StepValue* list, bool& hasParam, double& param, Instance& point)
{
    // Cleared before the null test so that an absent trim leaves neither a parameter nor a point;
    // param itself keeps its old value and counts only with hasParam.
    hasParam = false;
    point = 0;
    if (!list)
        return;
    const StepValue& l = list->plain();
    auto one = [&](const StepValue& v) {
        if (v.kind == StepValue::Ref)
            point = v.ref;
        else if (v.plain().isNumber()) {
            hasParam = true;
            param = v.plain().number;
        }
    };
    // A trim may hold a point and a parameter together, in either order, and both are kept for the
    // caller to choose from. A typed value outside a list is read as a single entry.
    if (l.kind == StepValue::List && list->kind != StepValue::Typed)
        for (const StepValue& v : l.list)
            one(v);
    else
        one(*list);
    // A reference to an instance the file lacks is treated as no point, so a parameter given
    // beside it can still be used.
    if (point && !file.exists(point))
        point = 0;
}

// A ring's points without repeats, its last point not on its first.
void closeRing(std::vector<P2>& ring)
{
    std::vector<P3> pts;
    for (const P2& p : ring)
        append(pts, {p[0], p[1], 0});
    // A loop, not a single test, because the point before the removed one may also lie on the
    // first within the tolerance. At least one point of a non-empty ring stays.
    while (pts.size() > 1 && coincide(pts.back(), pts.front()))
        pts.pop_back();
    ring.clear();
    for (const P3& p : pts)
        ring.push_back({p[0], p[1]});
}

// The points of a line moved sideways by `distance`, to the left of its
// direction when positive, each corner on the mitre of its two segments'
// normals (a closed line's ends are neighbours). False for fewer than two
// points or a point on its neighbour.
bool offsetPoints(const std::vector<P2>& line, bool closed, double distance, std::vector<P2>& out)
{
    // Points are added to out as they are worked out, so after a false return out may hold part of
    // the line and must not be used.
    const size_t n = line.size();
    if (n < 2)
        return false;
    for (size_t i = 0; i < n; ++i) {
        double pn[2][2] = {};
        int count = 0;
        for (int k = 0; k < 2; ++k) {
            // k = 0 is the segment that arrives at point i, k = 1 the one that leaves it. The ends
            // of an open line have one of the two, so they move straight along its normal.
            const bool atEnd = k == 0 ? i == 0 : i + 1 == n;
            if (atEnd && !closed)
                continue;
            const size_t a = k ? i : (i + n - 1) % n, b = k ? (i + 1) % n : i;
            const double dx = line[b][0] - line[a][0], dy = line[b][1] - line[a][1];
            const double l = std::hypot(dx, dy);
            // A segment without length has no normal. Callers therefore remove repeated points,
            // including a closing point, before they come here.
            if (!(l > 0))
                return false;
            pn[count][0] = -dy / l;
            pn[count][1] = dx / l;
            ++count;
        }
        // The sum of the unit normals gives the mitre direction. A line going right and then up
        // has normals (0,1) and (-1,0), the mitre is (-0.707, 0.707), and the step is distance /
        // 0.707, so the corner moves by (-distance, distance).
        double nx = pn[0][0] + (count > 1 ? pn[1][0] : 0);
        double ny = pn[0][1] + (count > 1 ? pn[1][1] : 0);
        const double l = std::hypot(nx, ny);
        // The normals cancel where the line turns straight back on itself; there is no mitre
        // direction then.
        if (!(l > 1e-12))
            return false;
        nx /= l;
        ny /= l;
        // Sharp corners keep their mitre within five times the distance.
        const double m = distance / std::max(nx * pn[0][0] + ny * pn[0][1], 0.2);
        out.push_back({line[i][0] + m * nx, line[i][1] + m * ny});
    }
    return true;
}

bool isEnum(const StepValue* v, const char* text)
{
    // The text is compared without the dots that enclose an enumeration in the file, as the
    // callers pass plain words such as F or CARTESIAN.
    return v && v->kind == StepValue::Enum && v->text == text;
}

} // namespace

// Gives the factor that turns the file's plane angles into radians. It is worked out on the first
// call and kept in m_angleUnit, where a value not above 0 means not yet looked up.
double Tessellator::angleUnit()
{
    if (m_angleUnit > 0)
        return m_angleUnit;
    // Radians hold unless the search below finds another unit. Set beforehand, it also keeps a
    // file without a unit assignment from being searched again at each trimmed arc.
    m_angleUnit = 1;
    for (Instance assignment : m_file.instances()) {
        if (m_file.typeName(assignment) != "IFCUNITASSIGNMENT")
            continue;
        // Just the first unit assignment is looked at, since the outer loop breaks after it;
        // within it the last matching angle unit would win.
        for (Instance unit : Instances(m_file.argument(assignment, 0))) {
            const std::string& type = m_file.typeName(unit);
            if (type != "IFCCONVERSIONBASEDUNIT" ||
                !isEnum(m_file.argument(unit, 1), "PLANEANGLEUNIT"))
                continue;
            // The factor: a measure with its unit (radians).
            const Instance measure = Ref(m_file.argument(unit, 3));
            // For degrees the factor is about 0.0174533, so a trim parameter of 90 becomes 1.5708.
            // If no usable number is found, the unit's name decides, and a name without DEG leaves
            // radians.
            double factor = 0;
            if (Number(m_file.argument(measure, 0), factor) && std::isfinite(factor) &&
                factor > 0 && factor < 1e6)
                m_angleUnit = factor;
            else {
                const StepValue* name = m_file.argument(unit, 2);
                if (name && name->plain().text.find("DEG") != std::string::npos)
                    m_angleUnit = M_PI / 180;
            }
        }
        break;
    }
    return m_angleUnit;
}

// Serves both the bare conic, which becomes a ring of m_segments points, and the trimmed one,
// which becomes an open run of points from the first trim to the second. A missing trim end makes
// it fail, as there is no natural end to fall back on.
bool Tessellator::conic(Instance c, const CurveTrim* trim, std::vector<P3>& out)
{
    Affine at;
    if (!axis3(Ref(m_file.argument(c, 0)), at))
        return false;
    double r1 = 0, r2 = 0;
    Number(m_file.argument(c, 1), r1);
    r2 = r1;
    if (m_file.typeName(c) == "IFCELLIPSE")
        Number(m_file.argument(c, 2), r2);
    // The radii are also divisors when a trim point is turned into an angle, so zero must not get
    // past here.
    if (!(r1 > 0 && r2 > 0 && std::isfinite(r1) && std::isfinite(r2))) {
        if (log)
            log("curve #" + std::to_string(c) + " has no positive radius");
        return false;
    }
    // The first point is not repeated at the end. Callers that need to know the ring is closed,
    // such as the offset curve, must go by the curve's type.
    if (!trim) {
        for (int i = 0; i < m_segments; ++i) {
            const double a = 2 * M_PI * i / m_segments;
            out.push_back(apply(at, r1 * std::cos(a), r2 * std::sin(a)));
        }
        return true;
    }
    double a[2];
    for (int k = 0; k < 2; ++k) {
        if (trim->usePoint(k)) {
            // Dividing by the radii gives the ellipse's parameter, not the geometric angle. With
            // radii 2 and 1 the local point (1.414, 0.707) gives 45 degrees, though it is seen at
            // about 26.6. A point beside the curve is pulled onto it.
            const P3 q = local(at, trim->point[k]);
            a[k] = std::atan2(q[1] / r2, q[0] / r1);
        } else if (trim->hasParam[k])
            a[k] = trim->param[k] * angleUnit();
        else
            return false;
        if (!std::isfinite(a[k]))
            return false;
    }
    // The opening in the trim's sense: equal ends make the whole circle.
    double d = std::fmod(a[1] - a[0], 2 * M_PI);
    // From 350 to 10 degrees the difference is -340: with the sense it becomes 20, against it
    // stays -340 and runs the long way back. The margin makes ends that differ by rounding alone
    // count as equal, where the opening would otherwise collapse to almost nothing.
    const double eps = 1e-10;
    if (trim->sense && d <= eps)
        d += 2 * M_PI;
    else if (!trim->sense && d >= -eps)
        d -= 2 * M_PI;
    const int segments = arcSegments();
    // Steps evenly in the parameter, both ends included; a negative d walks clockwise in the
    // conic's own frame.
    for (int i = 0; i <= segments; ++i) {
        const double t = a[0] + d * i / segments;
        append(out, apply(at, r1 * std::cos(t), r2 * std::sin(t)));
    }
    return true;
}

// An infinite line has points only through its trims, so both ends must be given by a point or a
// parameter. The result is those two points in trim order.
bool Tessellator::line(Instance c, const CurveTrim* trim, std::vector<P3>& out)
{
    if (!trim) {
        if (log)
            log("curve IFCLINE #" + std::to_string(c) + " is unbounded");
        return false;
    }
    double origin[3] = {0, 0, 0}, dir[3] = {1, 0, 0}, magnitude = 1;
    point(Ref(m_file.argument(c, 0)), origin);
    const Instance vector = Ref(m_file.argument(c, 1));
    direction(Ref(m_file.argument(vector, 0)), dir);
    Number(m_file.argument(vector, 1), magnitude);
    for (int k = 0; k < 2; ++k) {
        if (trim->usePoint(k))
            append(out, trim->point[k]);
        else if (trim->hasParam[k]) {
            // The parameter counts in lengths of the line's vector: with magnitude 2 and direction
            // (1,0,0) a parameter of 3 lies 6 from the origin along x.
            const double t = trim->param[k] * magnitude;
            append(out, {origin[0] + t * dir[0], origin[1] + t * dir[1], origin[2] + t * dir[2]});
        } else
            return false;
    }
    return true;
}

// Reads the whole point list first, because the segments name points by number and may use them in
// any order.
bool Tessellator::indexedPolyCurve(Instance c, std::vector<P3>& out)
{
    const Instance list = Ref(m_file.argument(c, 0));
    const StepValue* coords = m_file.argument(list, 0);
    if (!coords || coords->kind != StepValue::List)
        return false;
    const bool flat = m_file.typeName(list) == "IFCCARTESIANPOINTLIST2D";
    std::vector<P3> all;
    for (const StepValue& p : coords->list) {
        // Coordinates the list does not give stay 0, which puts the points of a 2D list in the
        // plane z = 0.
        P3 q = {0, 0, 0};
        for (size_t i = 0; i < p.list.size() && i < 3; ++i)
            q[i] = p.list[i].plain().number;
        all.push_back(q);
    }
    const StepValue* segs = m_file.argument(c, 1);
    // Without segments the curve is the polyline through the points in list order.
    if (!segs || segs->kind != StepValue::List) {
        for (const P3& q : all)
            append(out, q);
        return true;
    }
    // An arc of a 2D list is halved from its three points until it has at
    // least as many points as the circle setting; a 3D arc gets the setting.
    int arc = m_segments;
    // Doubling starts at 2 segments. A setting of 24 goes 2, 4, 8, 16, 32; a setting of 17 stops
    // at 16 segments, which already have 17 points.
    if (flat)
        for (arc = 2; arc + 1 < m_segments;)
            arc *= 2;
    for (const StepValue& s : segs->list) {
        std::vector<P3> pts;
        for (const StepValue& i : s.plain().list) {
            const double n = i.plain().number;
            // Numbers start at 1. The range is tested on the double, before the conversion to an
            // index, and the negated form also refuses NaN.
            if (!(n >= 1 && n <= double(all.size()))) {
                if (log)
                    log("curve #" + std::to_string(c) + " names a point it does not hold");
                return false;
            }
            pts.push_back(all[size_t(n) - 1]);
        }
        // Anything but an arc of exactly three points is joined by straight lines. Consecutive
        // segments share an end point, which append drops the second time.
        if (s.kind == StepValue::Typed && s.text == "IFCARCINDEX" && pts.size() == 3)
            arcThrough(pts[0], pts[1], pts[2], arc, out);
        else
            for (const P3& q : pts)
                append(out, q);
    }
    return true;
}

// Checks degree, control points, knots and weights completely before it evaluates anything,
// because eval indexes these arrays without tests of its own. Every refusal gives its reason
// through the log if there is one.
bool Tessellator::bsplineCurve(Instance c, const CurveTrim* trim, std::vector<P3>& out)
{
    auto refuse = [&](const char* why) {
        if (log)
            log("curve #" + std::to_string(c) + " is refused: " + why);
        return false;
    };
    double degreeValue = 0;
    Number(m_file.argument(c, 0), degreeValue);
    if (!(degreeValue >= 1 && degreeValue <= kMaxDegree))
        return refuse("its degree is out of range");
    const auto p = static_cast<size_t>(degreeValue);
    std::vector<P3> ctrl;
    for (Instance q : Instances(m_file.argument(c, 1))) {
        double v[3];
        if (!point(q, v))
            return refuse("a control point is missing");
        ctrl.push_back({v[0], v[1], v[2]});
    }
    const size_t n = ctrl.size();
    // A curve of degree p needs at least p + 1 control points; with fewer, knots[p] and knots[n]
    // would not bound a valid range.
    if (n < p + 1 || n > kMaxCurvePoints)
        return refuse("its control points do not fit its degree");
    const StepValue* mult = m_file.argument(c, 5);
    const StepValue* distinct = m_file.argument(c, 6);
    if (!mult || !distinct || mult->kind != StepValue::List || distinct->kind != StepValue::List ||
        mult->list.size() != distinct->list.size())
        return refuse("its knots do not match their multiplicities");
    std::vector<double> knots;
    for (size_t i = 0; i < mult->list.size(); ++i) {
        // The knot vector is written out with repeats. The running size is tested before each
        // insertion, so a multiplicity cannot grow it past n + p + 1, and the values must not
        // fall, as the span search relies on their order.
        const double m = mult->list[i].plain().number;
        const double u = distinct->list[i].plain().number;
        if (!(m >= 1 && m <= double(p + 1)) || !std::isfinite(u) ||
            knots.size() + size_t(m) > n + p + 1 || (!knots.empty() && u < knots.back()))
            return refuse("its knot vector is malformed");
        knots.insert(knots.end(), size_t(m), u);
    }
    // A cubic with four control points needs 4 + 3 + 1 = 8 knots, for example two distinct values
    // with multiplicity 4 each.
    if (knots.size() != n + p + 1)
        return refuse("its knot vector does not fit its control points");
    // Weights of 1 make the plain curve a special case of the rational one, so eval has a single
    // path.
    std::vector<double> weights(n, 1.0);
    if (m_file.typeName(c) == "IFCRATIONALBSPLINECURVEWITHKNOTS") {
        const StepValue* w = m_file.argument(c, 8);
        if (!w || w->kind != StepValue::List || w->list.size() != n)
            return refuse("its weights do not match its control points");
        for (size_t i = 0; i < n; ++i) {
            weights[i] = w->list[i].plain().number;
            if (!(weights[i] > 0) || !std::isfinite(weights[i]))
                return refuse("a weight is not positive");
        }
    }
    // The curve is defined between these two knots, not over the whole vector. With knots
    // 0,0,0,0,1,1,1,1 and degree 3 they are knots[3] = 0 and knots[4] = 1.
    const double lo = knots[p], hi = knots[n];
    if (!(hi > lo))
        return refuse("its parameter range is empty");
    // De Boor's algorithm on homogeneous points.
    std::vector<std::array<double, 4>> d(p + 1);
    auto eval = [&](double u) {
        u = std::clamp(u, lo, hi);
        // Finds the span that holds u, starting at p. The bound k + 1 < n keeps the upper end of
        // the range in the last span, so that the control points k - p to k all exist.
        size_t k = p;
        while (k + 1 < n && knots[k + 1] <= u)
            ++k;
        for (size_t j = 0; j <= p; ++j) {
            const P3& q = ctrl[k - p + j];
            const double w = weights[k - p + j];
            d[j] = {q[0] * w, q[1] * w, q[2] * w, w};
        }
        for (size_t r = 1; r <= p; ++r)
            for (size_t j = p; j >= r; --j) {
                // j runs downwards because d[j] needs d[j - 1] from the previous round, and the
                // array is overwritten in place.
                const size_t i = k - p + j;
                const double den = knots[i + p + 1 - r] - knots[i];
                // Repeated knots can give a span of no width; alpha is then 0 instead of the
                // result of a division by zero.
                const double alpha = den > 0 ? (u - knots[i]) / den : 0;
                for (int m = 0; m < 4; ++m)
                    d[j][m] = (1 - alpha) * d[j - 1][m] + alpha * d[j][m];
            }
        // Back from homogeneous coordinates. The divisor is a blend of weights that were checked
        // to be positive.
        return P3{d[p][0] / d[p][3], d[p][1] / d[p][3], d[p][2] / d[p][3]};
    };
    // At least 20 segments, one per control point on long curves, 4,096
    // at the most.
    const size_t segments = std::clamp<size_t>(n, 20, 4096);
    double a = lo, b = hi;
    bool forward = true;
    if (trim) {
        // A trim that is absent or not finite leaves its end at the limit of the parameter range,
        // unlike conics and lines, which fail without both trims.
        double u[2] = {lo, hi};
        for (int k = 0; k < 2; ++k) {
            if (trim->usePoint(k)) {
                // The nearest of a fine sampling stands for the point.
                double best = 1e300;
                // With 20 segments this samples 160 steps over the whole range, so the cut lies at
                // a sampled parameter near the given point, not exactly on it.
                const size_t fine = std::min<size_t>(segments * 8, 4096);
                for (size_t i = 0; i <= fine; ++i) {
                    const double t = lo + (hi - lo) * double(i) / double(fine);
                    const P3 e = sub(eval(t), trim->point[k]);
                    if (dot(e, e) < best) {
                        best = dot(e, e);
                        u[k] = t;
                    }
                }
            } else if (trim->hasParam[k] && std::isfinite(trim->param[k]))
                u[k] = std::clamp(trim->param[k], lo, hi);
        }
        a = u[0];
        b = u[1];
        forward = trim->sense;
    }
    // When the first trim has the larger parameter, b - a is negative and the points run backwards
    // along the curve.
    std::vector<P3> pts;
    for (size_t i = 0; i <= segments; ++i)
        pts.push_back(eval(a + (b - a) * double(i) / double(segments)));
    (void)forward; // from the first trim to the second either way
    for (const P3& q : pts)
        append(out, q);
    return true;
}

// Collects the two trims and hands them to the basis curve's own method where it can cut exactly;
// other bases are turned into points first and cut along those.
bool Tessellator::trimmed(Instance c, std::vector<P3>& out, int depth)
{
    const Instance basis = Ref(m_file.argument(c, 0));
    CurveTrim trim;
    for (int k = 0; k < 2; ++k) {
        Instance p = 0;
        readTrim(m_file, m_file.argument(c, 1 + size_t(k)), trim.hasParam[k], trim.param[k], p);
        double v[3];
        // A trim point that cannot be read leaves hasPoint unset, so the parameter, if present,
        // takes over.
        if (p && point(p, v)) {
            trim.hasPoint[k] = true;
            trim.point[k] = {v[0], v[1], v[2]};
        }
    }
    // An absent flag counts as agreement with the basis curve; just an explicit F reverses it.
    trim.sense = !isEnum(m_file.argument(c, 3), "F");
    trim.preferPoint = isEnum(m_file.argument(c, 4), "CARTESIAN");
    const std::string& type = m_file.typeName(basis);
    if (type == "IFCCIRCLE" || type == "IFCELLIPSE")
        return conic(basis, &trim, out);
    if (type == "IFCLINE")
        return line(basis, &trim, out);
    if (type == "IFCBSPLINECURVEWITHKNOTS" || type == "IFCRATIONALBSPLINECURVEWITHKNOTS")
        return bsplineCurve(basis, &trim, out);
    // Any other basis: its points cut at the trims (a polyline's parameter
    // runs one per segment).
    std::vector<P3> pts;
    if (!curve(basis, pts, depth + 1))
        return false;
    // A single point or none cannot be cut, so it is passed on as it is.
    if (pts.size() < 2) {
        out.insert(out.end(), pts.begin(), pts.end());
        return true;
    }
    // The defaults keep the whole curve when a trim is missing. On a polyline of four points the
    // range is 0 to 3, and a parameter of 1.5 is the middle of its second segment.
    double t[2] = {0, double(pts.size() - 1)};
    for (int k = 0; k < 2; ++k)
        if (trim.usePoint(k))
            t[k] = nearestOn(pts, trim.point[k]);
        else if (trim.hasParam[k] && std::isfinite(trim.param[k]))
            t[k] = std::clamp(trim.param[k], 0.0, double(pts.size() - 1));
    for (const P3& q : piece(pts, t[0], t[1], trim.sense))
        append(out, q);
    return true;
}

// Adds the curve's points to out and dispatches by entity type. On failure out is cut back to its
// length on entry, so callers may reuse a list that already holds points.
bool Tessellator::curve(Instance c, std::vector<P3>& out, int depth)
{
    if (depth > kMaxDepth) {
        if (log)
            log("curve #" + std::to_string(c) + " nests too deeply");
        return false;
    }
    if (!m_file.exists(c))
        return false;
    const size_t start = out.size();
    const std::string& type = m_file.typeName(c);
    bool ok = false;
    if (type == "IFCPOLYLINE") {
        // Points that cannot be read are left out and the polyline runs on through the rest, so
        // success here does not mean that there are any points.
        for (Instance p : Instances(m_file.argument(c, 0))) {
            double v[3];
            if (point(p, v))
                append(out, {v[0], v[1], v[2]});
        }
        ok = true;
    } else if (type == "IFCINDEXEDPOLYCURVE")
        ok = indexedPolyCurve(c, out);
    else if (type == "IFCCIRCLE" || type == "IFCELLIPSE")
        ok = conic(c, nullptr, out);
    else if (type == "IFCTRIMMEDCURVE")
        ok = trimmed(c, out, depth);
    else if (type == "IFCLINE")
        ok = line(c, nullptr, out);
    else if (type == "IFCBSPLINECURVEWITHKNOTS" || type == "IFCRATIONALBSPLINECURVEWITHKNOTS")
        ok = bsplineCurve(c, nullptr, out);
    else if (type == "IFCOFFSETCURVE2D") {
        // The basis curve's points moved by the distance, to the left of
        // its direction when positive.
        std::vector<P3> basis;
        double distance = 0;
        Number(m_file.argument(c, 1), distance);
        const Instance b = Ref(m_file.argument(c, 0));
        if (std::isfinite(distance) && curve(b, basis, depth + 1)) {
            // A full circle or ellipse comes back without its first point repeated, so its type
            // has to tell that it is closed.
            const std::string& bt = m_file.typeName(b);
            bool closed = bt == "IFCCIRCLE" || bt == "IFCELLIPSE";
            // The repeated end must go before the offset: between it and the first point lies a
            // segment of no length, which offsetPoints refuses.
            if (basis.size() > 2 && coincide(basis.front(), basis.back())) {
                basis.pop_back();
                closed = true;
            }
            std::vector<P2> line, moved;
            for (const P3& q : basis)
                line.push_back({q[0], q[1]});
            ok = offsetPoints(line, closed, distance, moved);
            for (size_t i = 0; ok && i < moved.size(); ++i)
                append(out, {moved[i][0], moved[i][1], 0});
            if (ok && closed && bt != "IFCCIRCLE" && bt != "IFCELLIPSE")
                append(out, out.front());
        }
    } else if (type == "IFCCOMPOSITECURVE" || type == "IFC2DCOMPOSITECURVE" ||
               type == "IFCCOMPOSITECURVEONSURFACE") {
        ok = true;
        // Each segment is read into its own list, because a reversed one must be turned round
        // before it is joined. Where segments meet, append merges the shared point.
        for (Instance s : Instances(m_file.argument(c, 0))) {
            std::vector<P3> part;
            if (!curve(Ref(m_file.argument(s, 2)), part, depth + 1)) {
                ok = false;
                break;
            }
            if (isEnum(m_file.argument(s, 1), "F"))
                std::reverse(part.begin(), part.end());
            for (const P3& q : part)
                append(out, q);
            // Leaves the loop early so that a long composite stops growing; the test after the
            // dispatch then refuses the curve.
            if (out.size() > kMaxCurvePoints)
                break;
        }
    } else if (log)
        log("curve " + type + " #" + std::to_string(c) + " is not read");
    if (ok && out.size() > kMaxCurvePoints) {
        if (log)
            log("curve #" + std::to_string(c) + " is refused: too many points");
        ok = false;
    }
    // Only the points added by this call are looked at, the earlier ones belong to the caller.
    for (size_t i = start; ok && i < out.size(); ++i)
        ok = finite(out[i]);
    if (!ok)
        out.resize(start);
    return ok;
}

// Drops z and adds to the ring instead of replacing it; on failure the ring is unchanged. A
// closing point is kept, so profileAreas runs closeRing afterwards.
bool Tessellator::curve2d(Instance c, std::vector<P2>& ring, int depth)
{
    std::vector<P3> pts;
    if (!curve(c, pts, depth))
        return false;
    for (const P3& p : pts)
        ring.push_back({p[0], p[1]});
    return true;
}

namespace {

// The outline of a parameterised profile, built counter-clockwise.
struct Outline {
    // May hold the same point twice in a row, for instance where two corner arcs meet.
    // profileAreas removes such repeats once the profile is placed.
    std::vector<P2> ring;
    void add(double x, double y) { ring.push_back({x, y}); }
    // An arc about (cx, cy) from angle a0 to a1 (radians), both ends included.
    void arc(double cx, double cy, double r, double a0, double a1, int segments)
    {
        // When a1 is below a0 the arc runs clockwise, which is what a concave corner of a
        // counter-clockwise outline needs.
        for (int i = 0; i <= segments; ++i) {
            const double t = a0 + (a1 - a0) * i / segments;
            add(cx + r * std::cos(t), cy + r * std::sin(t));
        }
    }
    // A rectangle centred on the origin with its corners rounded by r.
    void rounded(double x, double y, double r, int segments)
    {
        // The corners follow from lower right to lower left. For 10 by 6 with r = 1 the first arc
        // has its centre at (4, -2) and goes from (4, -3) to (5, -2); the straight sides arise
        // between one arc's end and the next one's start.
        const double hx = x / 2, hy = y / 2;
        if (!(r > 0)) {
            add(-hx, -hy);
            add(hx, -hy);
            add(hx, hy);
            add(-hx, hy);
            return;
        }
        arc(hx - r, -hy + r, r, -M_PI / 2, 0, segments);
        arc(hx - r, hy - r, r, 0, M_PI / 2, segments);
        arc(-hx + r, hy - r, r, M_PI / 2, M_PI, segments);
        arc(-hx + r, -hy + r, r, M_PI, 3 * M_PI / 2, segments);
    }
};

} // namespace

// Makes the rings in the profile's own coordinates, the outline first and then a hole if there is
// one. Placement is left to profileAreas. Dimensions that do not fit together refuse the profile
// with a reason.
bool Tessellator::parameterized(Instance p, const std::string& type,
                                std::vector<std::vector<P2>>& rings)
{
    // The numbers of the profile from its fourth attribute on; absent ones
    // are 0.
    double v[10] = {};
    for (size_t i = 0; i < 10; ++i)
        Number(m_file.argument(p, 3 + i), v[i]);
    auto bad = [&](const char* why) {
        if (log)
            log("profile " + type + " #" + std::to_string(p) + " is refused: " + why);
        return false;
    };
    // Infinity would pass the tests for positive sides below, so it is stopped here for all types
    // at once.
    for (double x : v)
        if (!std::isfinite(x))
            return bad("a number is not finite");
    const int arcs = arcSegments();
    Outline o;
    if (type == "IFCRECTANGLEPROFILEDEF" || type == "IFCROUNDEDRECTANGLEPROFILEDEF") {
        if (!(v[0] > 0 && v[1] > 0))
            return bad("a side is not positive");
        // Twice the radius may equal the shorter side, which gives a rounded end without a
        // straight part.
        const double r = type == "IFCROUNDEDRECTANGLEPROFILEDEF" ? v[2] : 0;
        if (r < 0 || 2 * r > std::min(v[0], v[1]))
            return bad("the rounding does not fit");
        o.rounded(v[0], v[1], r, arcs);
        rings.push_back(o.ring);
    } else if (type == "IFCRECTANGLEHOLLOWPROFILEDEF") {
        // A wall that leaves no hole is drawn solid, as it was read before.
        const double x = v[0], y = v[1], wall = v[2], inner = v[3], outer = v[4];
        if (!(x > 0 && y > 0))
            return bad("a side is not positive");
        // The inner fillet is held against the hole, not the outline: 100 by 60 with a wall of 5
        // leaves a hole of 90 by 50, so the inner radius may be 25 at most.
        if (outer < 0 || inner < 0 || 2 * outer > std::min(x, y) ||
            2 * inner > std::min(x, y) - 2 * wall)
            return bad("a fillet does not fit");
        o.rounded(x, y, outer, arcs);
        rings.push_back(o.ring);
        if (wall > 0 && 2 * wall < std::min(x, y)) {
            Outline hole;
            hole.rounded(x - 2 * wall, y - 2 * wall, inner, arcs);
            rings.push_back(hole.ring);
        } else if (log)
            log("profile " + type + " #" + std::to_string(p) +
                " is drawn solid: its wall leaves no hole");
    } else if (type == "IFCCIRCLEPROFILEDEF" || type == "IFCCIRCLEHOLLOWPROFILEDEF" ||
               type == "IFCELLIPSEPROFILEDEF") {
        const bool ellipse = type == "IFCELLIPSEPROFILEDEF";
        const double a = v[0], b = ellipse ? v[1] : v[0];
        if (!(a > 0 && b > 0))
            return bad("a radius is not positive");
        // Both rings of a hollow circle have the same number of points at the same angles, so they
        // correspond one to one.
        auto ring = [&](double ra, double rb) {
            std::vector<P2> r;
            for (int i = 0; i < m_segments; ++i) {
                const double t = 2 * M_PI * i / m_segments;
                r.push_back({ra * std::cos(t), rb * std::sin(t)});
            }
            return r;
        };
        rings.push_back(ring(a, b));
        if (type == "IFCCIRCLEHOLLOWPROFILEDEF") {
            // The second number is the wall thickness: radius 50 and wall 5 give an inner radius
            // of 45.
            if (v[1] > 0 && v[1] < a)
                rings.push_back(ring(a - v[1], a - v[1]));
            else if (log)
                log("profile " + type + " #" + std::to_string(p) +
                    " is drawn solid: its wall leaves no hole");
        }
    } else if (type == "IFCISHAPEPROFILEDEF" || type == "IFCASYMMETRICISHAPEPROFILEDEF") {
        // Fillets between web and flanges are cut straight across.
        const bool asym = type == "IFCASYMMETRICISHAPEPROFILEDEF";
        // In the asymmetric form the first values describe the bottom flange and v[5] to v[7] the
        // top one. An absent top width or thickness falls back to the bottom's, while an absent
        // top fillet leaves a sharp corner.
        const double b = v[0], h = v[1], tw = v[2], tf = v[3], r = v[4];
        const double bt = asym && v[5] > 0 ? v[5] : b, tft = asym && v[6] > 0 ? v[6] : tf;
        const double rt = asym ? v[7] : r;
        if (!(b > 0 && h > 0 && bt > 0 && tw > 0 && tf > 0 && tft > 0 && tw < std::min(b, bt) &&
              tf + tft < h))
            return bad("its flanges and web do not fit");
        // A fillet that does not fit is dropped and the corner stays sharp; the profile is still
        // drawn. With h = 200, flanges of 10, r = 15, a web of 6 and b = 100 the sums are 50 and
        // 36, so it fits.
        const bool fb = r > 0 && tf + tft + r + rt < h && tw + 2 * r <= b;
        const bool ft = rt > 0 && tf + tft + r + rt < h && tw + 2 * rt <= bt;
        // The inner faces of the flanges and half the web. With the numbers above they are -90, 90
        // and 3, and the lower right bevel runs from (18, -90) to (3, -75).
        const double hb = -h / 2 + tf, ht = h / 2 - tft, w = tw / 2;
        o.add(-b / 2, -h / 2);
        o.add(b / 2, -h / 2);
        o.add(b / 2, hb);
        if (fb) {
            o.add(w + r, hb);
            o.add(w, hb + r);
        } else
            o.add(w, hb);
        if (ft) {
            o.add(w, ht - rt);
            o.add(w + rt, ht);
        } else
            o.add(w, ht);
        o.add(bt / 2, ht);
        o.add(bt / 2, h / 2);
        o.add(-bt / 2, h / 2);
        o.add(-bt / 2, ht);
        // The left side repeats the right one from top to bottom, each pair of fillet points in
        // swapped order so that the outline does not cross itself.
        if (ft) {
            o.add(-w - rt, ht);
            o.add(-w, ht - rt);
        } else
            o.add(-w, ht);
        if (fb) {
            o.add(-w, hb + r);
            o.add(-w - r, hb);
        } else
            o.add(-w, hb);
        o.add(-b / 2, hb);
        rings.push_back(o.ring);
    } else if (type == "IFCLSHAPEPROFILEDEF") {
        // The inner corner and the two leg ends are rounded by their radii.
        const double d = v[0], w = v[1] > 0 ? v[1] : v[0], t = v[2], r = v[3], re = v[4];
        if (!(d > 0 && t > 0 && t < std::min(d, w)))
            return bad("its legs do not fit");
        // Radii that do not fit are ignored one by one. For legs of 100, t = 10 and r = 12 the
        // inner arc has its centre at (-28, -28) and runs clockwise from (-28, -40) to (-40, -28).
        const bool inner = r > 0 && r < std::min(d, w) - t;
        const bool edge = re > 0 && re <= t;
        const double hx = w / 2, hy = d / 2;
        o.add(-hx, -hy);
        o.add(hx, -hy);
        if (edge)
            o.arc(hx - re, -hy + t - re, re, 0, M_PI / 2, arcs);
        else
            o.add(hx, -hy + t);
        if (inner)
            o.arc(-hx + t + r, -hy + t + r, r, 3 * M_PI / 2, M_PI, arcs);
        else
            o.add(-hx + t, -hy + t);
        if (edge)
            o.arc(-hx + t - re, hy - re, re, 0, M_PI / 2, arcs);
        else
            o.add(-hx + t, hy);
        o.add(-hx, hy);
        rings.push_back(o.ring);
    } else if (type == "IFCTSHAPEPROFILEDEF") {
        // The flange is at the top and the web reaches down from it, centred on the bounding box.
        // Only these four numbers shape the outline.
        const double d = v[0], bf = v[1], tw = v[2], tf = v[3];
        if (!(d > 0 && bf > 0 && tw > 0 && tf > 0 && tw < bf && tf < d))
            return bad("its flange and web do not fit");
        o.add(-tw / 2, -d / 2);
        o.add(tw / 2, -d / 2);
        o.add(tw / 2, d / 2 - tf);
        o.add(bf / 2, d / 2 - tf);
        o.add(bf / 2, d / 2);
        o.add(-bf / 2, d / 2);
        o.add(-bf / 2, d / 2 - tf);
        o.add(-tw / 2, d / 2 - tf);
        rings.push_back(o.ring);
    } else if (type == "IFCUSHAPEPROFILEDEF") {
        // The web stands on the left and the flanges open towards positive x. The origin is the
        // middle of the bounding box, and numbers after the fourth do not change the outline.
        const double d = v[0], bf = v[1], tw = v[2], tf = v[3];
        if (!(d > 0 && bf > 0 && tw > 0 && tf > 0 && tw < bf && 2 * tf < d))
            return bad("its flanges and web do not fit");
        o.add(-bf / 2, -d / 2);
        o.add(bf / 2, -d / 2);
        o.add(bf / 2, -d / 2 + tf);
        o.add(-bf / 2 + tw, -d / 2 + tf);
        o.add(-bf / 2 + tw, d / 2 - tf);
        o.add(bf / 2, d / 2 - tf);
        o.add(bf / 2, d / 2);
        o.add(-bf / 2, d / 2);
        rings.push_back(o.ring);
    } else if (type == "IFCCSHAPEPROFILEDEF") {
        // g is the length of the lips, measured from the outer face, so a lip shows only when g
        // exceeds the wall t. With d = 100, w = 50, t = 3 and g = 20 the lower lip ends at y = -30
        // between x = 22 and 25.
        const double d = v[0], w = v[1], t = v[2], g = v[3];
        if (!(d > 0 && w > 0 && t > 0 && 2 * t < std::min(d, w) && g >= 0 && 2 * g < d))
            return bad("its walls do not fit");
        o.add(-w / 2, -d / 2);
        o.add(w / 2, -d / 2);
        if (g > t) {
            o.add(w / 2, -d / 2 + g);
            o.add(w / 2 - t, -d / 2 + g);
        } else
            o.add(w / 2, -d / 2 + t);
        o.add(w / 2 - t, -d / 2 + t);
        o.add(-w / 2 + t, -d / 2 + t);
        o.add(-w / 2 + t, d / 2 - t);
        o.add(w / 2 - t, d / 2 - t);
        if (g > t) {
            o.add(w / 2 - t, d / 2 - g);
            o.add(w / 2, d / 2 - g);
        } else
            o.add(w / 2, d / 2 - t);
        o.add(w / 2, d / 2);
        o.add(-w / 2, d / 2);
        rings.push_back(o.ring);
    } else if (type == "IFCZSHAPEPROFILEDEF") {
        // The flange width is the overall width: the flanges reach from the
        // web's far face to half the width on either side.
        const double d = v[0], bf = v[1], tw = v[2], tf = v[3];
        if (!(d > 0 && bf > 0 && tw > 0 && tf > 0 && tw < bf && 2 * tf < d))
            return bad("its flanges and web do not fit");
        // With bf = 100 and tw = 10 the bottom flange spans x from -5 to 50 and the top one from
        // -50 to 5.
        const double e = bf / 2;
        o.add(-tw / 2, -d / 2);
        o.add(e, -d / 2);
        o.add(e, -d / 2 + tf);
        o.add(tw / 2, -d / 2 + tf);
        o.add(tw / 2, d / 2);
        o.add(-e, d / 2);
        o.add(-e, d / 2 - tf);
        o.add(-tw / 2, d / 2 - tf);
        rings.push_back(o.ring);
    } else if (type == "IFCTRAPEZIUMPROFILEDEF") {
        // The offset is measured from the bottom's left corner to the top's. With bx = 10, tx = 4
        // and off = 3 the top runs from x = -2 to 2; a negative offset makes it overhang to the
        // left.
        const double bx = v[0], tx = v[1], h = v[2], off = v[3];
        if (!(bx > 0 && tx > 0 && h > 0))
            return bad("a side is not positive");
        o.add(-bx / 2, -h / 2);
        o.add(bx / 2, -h / 2);
        o.add(-bx / 2 + off + tx, h / 2);
        o.add(-bx / 2 + off, h / 2);
        rings.push_back(o.ring);
    } else {
        if (log)
            log("profile " + type + " #" + std::to_string(p) + " is not read");
        return false;
    }
    return true;
}

// Hands out the first area alone. For a composite profile the others are dropped here, so callers
// that need them all must use profileAreas.
bool Tessellator::profile(Instance p, std::vector<std::vector<P2>>& rings)
{
    std::vector<ProfileArea> areas;
    if (!profileAreas(p, areas) || areas.empty())
        return false;
    rings = std::move(areas.front());
    return true;
}

// Adds one entry per separate area, each an outer ring followed by its holes. Composite and
// derived profiles recurse into the profiles they name; the others are built, placed and cleaned
// up here.
bool Tessellator::profileAreas(Instance p, std::vector<ProfileArea>& areas, int depth)
{
    if (depth > kMaxDepth || !m_file.exists(p))
        return false;
    const std::string& type = m_file.typeName(p);
    // The list may already hold areas of sibling parts. This index marks where the present profile
    // begins, so a derived profile transforms its own areas and no others.
    const size_t first = areas.size();
    if (type == "IFCCOMPOSITEPROFILEDEF") {
        // A part that fails is logged and passed over; the composite succeeds as long as one area
        // was added.
        for (Instance part : Instances(m_file.argument(p, 2)))
            if (!profileAreas(part, areas, depth + 1) && log)
                log("profile #" + std::to_string(part) + " of #" + std::to_string(p) +
                    " gives no area");
        return areas.size() > first;
    }
    if (type == "IFCDERIVEDPROFILEDEF" || type == "IFCMIRROREDPROFILEDEF") {
        if (!profileAreas(Ref(m_file.argument(p, 2)), areas, depth + 1))
            return false;
        Affine op;
        if (type == "IFCMIRROREDPROFILEDEF")
            op.m[0][0] = -1; // mirrored about its y axis
        else if (!operator2d(Ref(m_file.argument(p, 3)), op))
            return false;
        // Applied after the parent profile has been placed, so nested derivations work from the
        // inside out. Mirroring reverses the direction in which the rings run.
        for (size_t a = first; a < areas.size(); ++a)
            for (auto& ring : areas[a])
                for (P2& q : ring) {
                    const P3 o = apply(op, q[0], q[1]);
                    q = {o[0], o[1]};
                }
        return true;
    }
    ProfileArea rings;
    // Parameterised profiles hold their position in the third attribute, where the other types
    // hold a curve. The flag keeps that curve from being read as a placement.
    bool placed = false;
    if (type == "IFCARBITRARYCLOSEDPROFILEDEF" || type == "IFCARBITRARYPROFILEDEFWITHVOIDS") {
        std::vector<P2> outer;
        if (!curve2d(Ref(m_file.argument(p, 2)), outer, depth + 1))
            return false;
        rings.push_back(outer);
        if (type == "IFCARBITRARYPROFILEDEFWITHVOIDS")
            for (Instance inner : Instances(m_file.argument(p, 3))) {
                // A void whose curve cannot be read is left out, and the profile keeps its outer
                // ring and the remaining voids.
                std::vector<P2> ring;
                if (curve2d(inner, ring, depth + 1))
                    rings.push_back(ring);
            }
    } else if (type == "IFCCENTERLINEPROFILEDEF") {
        std::vector<P2> line, ring;
        double thickness = 0;
        Number(m_file.argument(p, 3), thickness);
        if (!curve2d(Ref(m_file.argument(p, 2)), line, depth + 1) ||
            !thicken(line, thickness, ring)) {
            if (log)
                log("profile #" + std::to_string(p) + " has no centre line to thicken");
            return false;
        }
        rings.push_back(ring);
    } else {
        if (!parameterized(p, type, rings))
            return false;
        placed = true;
    }
    Affine at;
    // A profile without a position stays where it was built; one whose position exists but cannot
    // be read is refused.
    if (placed && m_file.exists(Ref(m_file.argument(p, 2))) &&
        !axis2(Ref(m_file.argument(p, 2)), at))
        return false;
    for (auto& ring : rings) {
        if (placed)
            for (P2& q : ring) {
                const P3 o = apply(at, q[0], q[1]);
                q = {o[0], o[1]};
            }
        // Curves that close on their start repeat that point, so the count below would be too high
        // without this step: a line there and back has three points but encloses nothing.
        closeRing(ring);
    }
    if (rings.empty() || rings[0].size() < 3) {
        if (log)
            log("profile #" + std::to_string(p) + " encloses no area");
        return false;
    }
    areas.push_back(std::move(rings));
    return true;
}

// Builds the 2D transformation of a derived profile: turn, scale, optional mirroring and shift. A
// missing operator counts as success and leaves the default transformation.
bool Tessellator::operator2d(Instance t, Affine& out)
{
    out = Affine();
    if (!m_file.exists(t))
        return true;
    double u1[3] = {1, 0, 0}, axis2v[3] = {0, 1, 0}, origin[3] = {0, 0, 0}, s = 1;
    if (Instance d = Ref(m_file.argument(t, 0)))
        direction(d, u1);
    // The second axis serves only to choose a side; its exact direction is not used, so the axes
    // come out perpendicular even if the file's are not.
    const bool hasAxis2 = direction(Ref(m_file.argument(t, 1)), axis2v);
    point(Ref(m_file.argument(t, 2)), origin);
    Number(m_file.argument(t, 3), s);
    // A uniform operator scales both axes by s. The non-uniform type may give its own factor for
    // y, and keeps s when that is absent.
    double s2 = s;
    if (m_file.typeName(t).find("NONUNIFORM") != std::string::npos)
        Number(m_file.argument(t, 4), s2);
    // Zero scales are refused because they would flatten the profile to a line; negative ones are
    // let through and mirror it.
    const double l = std::hypot(u1[0], u1[1]);
    if (!(l > 0) || !std::isfinite(s) || !std::isfinite(s2) || s == 0 || s2 == 0)
        return false;
    const double x[2] = {u1[0] / l, u1[1] / l};
    double y[2] = {-x[1], x[0]};
    // A second axis against the turned first mirrors the profile.
    if (hasAxis2 && axis2v[0] * y[0] + axis2v[1] * y[1] < 0)
        y[0] = -y[0], y[1] = -y[1];
    // The columns are the images of the x and y axes. A first axis of (0, 1) with scale 2 gives
    // the columns (0, 2) and (-2, 0), a quarter turn to the left at double size.
    out.m[0][0] = s * x[0];
    out.m[1][0] = s * x[1];
    out.m[0][1] = s2 * y[0];
    out.m[1][1] = s2 * y[1];
    out.m[0][3] = origin[0];
    out.m[1][3] = origin[1];
    return true;
}

// Turns a centre line into one closed outline by moving it half the thickness to either side. The
// line is treated as open, so its ends are cut off square.
bool Tessellator::thicken(const std::vector<P2>& lineIn, double thickness, std::vector<P2>& ring)
{
    std::vector<P2> line = lineIn;
    closeRing(line); // repeats out; a closed line keeps its ends apart
    if (!(thickness > 0) || !std::isfinite(thickness))
        return false;
    std::vector<P2> left, right;
    if (!offsetPoints(line, false, thickness / 2, left) ||
        !offsetPoints(line, false, -thickness / 2, right))
        return false;
    // Out along the left side and back along the right, which closes the band at both ends. A line
    // from (0,0) to (10,0) with thickness 2 gives (0,1), (10,1), (10,-1), (0,-1).
    ring = left;
    ring.insert(ring.end(), right.rbegin(), right.rend());
    return true;
}

} // namespace orvista::ifc
