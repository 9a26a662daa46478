/*
 * Builds triangle bodies for layered ground: stacked strata, strata cut by a fault, a lens in a
 * cavity, a bored stratum and borehole segments. `make` seeds one `Random`, hands it to the chosen
 * model's maker and then turns and shifts the finished bodies. The makers share that stream, so an
 * added or moved draw changes the values drawn after it. A slab samples its two contacts on
 * separate grids and stitches the walls from the grids' own border points, which closes the body
 * without duplicate vertices. Neighbouring solids follow the same contact function, but their
 * triangles do not match.
 */
#include "LayeredSolids.h"

#include <algorithm>
#include <cmath>

namespace layeredsolids {

namespace {

constexpr double kPi = 3.14159265358979323846;

// splitmix64: the same numbers on every platform and library.
class Random {
public:
    // Whether the stream is on is stored apart from the state, because the state changes with each
    // draw and could not tell it later.
    explicit Random(std::uint64_t seed) : state_(seed), on_(seed != 0) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform(double lo, double hi)
    {
        // The shift leaves 53 random bits, as many as a double holds exactly, and the last factor
        // is 2^-53, so the fraction lies in [0, 1).
        return lo + (hi - lo) * static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
    }
    // The drawn value for seed 0, else one in [lo, hi].
    double pick(double drawn, double lo, double hi) { return on_ ? uniform(lo, hi) : drawn; }
    // Both ends can be drawn: pick(d, 3, 7) takes a remainder by 5, 0 to 4, and gives 3 to 7. hi
    // must not be below lo, since hi = lo - 1 would divide by zero. With the stream off nothing is
    // drawn and the state stays put. Integer arguments select this overload, doubles the one
    // above.
    int pick(int drawn, int lo, int hi)
    {
        return on_ ? lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1))
                   : drawn;
    }
    bool on() const { return on_; }

private:
    std::uint64_t state_;
    bool on_;
};

// A curved contact z(u, y): a plane with a wave on it.
struct Contact {
    // Slopes are height per unit of plan distance; waveU and waveY are radians per unit, so a
    // wavelength L is stored as 2 pi / L.
    double base = 0, slopeU = 0, slopeY = 0;
    double amplitude = 0, waveU = 0.1, waveY = 0.1, phaseU = 0, phaseY = 0;
    double drop = 0; // moved down by this (a fault's throw)
    double operator()(double u, double y) const
    {
        return base + slopeU * u + slopeY * y +
               amplitude * std::sin(waveU * u + phaseU) * std::cos(waveY * y + phaseY) - drop;
    }
};

// The amplitude given is the seed 0 value; variants take 0.5 to 1.2 times it. For seed 0 the
// phases come from the base height, so that stacked contacts do not wave in step: base 20 gives
// phases 6 and -4, base 0 gives 0 and 0.
Contact randomContact(Random& r, double base, double amplitude)
{
    Contact c;
    c.base = base;
    c.slopeU = 0.02;
    c.slopeY = -0.015;
    c.amplitude = r.pick(amplitude, 0.5 * amplitude, 1.2 * amplitude);
    c.waveU = 2 * kPi / r.pick(70.0, 55.0, 110.0);
    c.waveY = 2 * kPi / r.pick(80.0, 60.0, 120.0);
    c.phaseU = r.pick(0.3 * base, 0.0, 2 * kPi);
    c.phaseY = r.pick(-0.2 * base, 0.0, 2 * kPi);
    return c;
}

// The sample positions of a grid's side: n cells from lo to hi, the inner
// ones moved by up to a third of a cell in random variants.
std::vector<double> axis(Random& r, double lo, double hi, int n)
{
    std::vector<double> v(static_cast<size_t>(n) + 1);
    // n must be at least 1; zero cells would divide by zero here.
    const double step = (hi - lo) / n;
    for (int i = 0; i <= n; ++i)
        v[static_cast<size_t>(i)] = lo + step * i;
    // Two neighbours moved towards each other by a third of a cell each still stand a third apart,
    // so the positions keep rising. `ladder` and the sheets' cells depend on that order.
    if (r.on())
        for (int i = 1; i < n; ++i)
            v[static_cast<size_t>(i)] += r.uniform(-step / 3, step / 3);
    // The ends are set exactly because lo + step * n can miss hi by rounding. The bottom and top
    // grids of a slab must end on the same wall planes, and a tunnel's rings are placed on exactly
    // y0 and y1.
    v.front() = lo;
    v.back() = hi;
    return v;
}

// A height grid of one side of a stratum: its sample lines and the
// direction of its cells' diagonals.
struct Grid {
    std::vector<double> us, ys;
    bool otherDiagonal = false;
};

// density multiplies the cell count after it is picked, so it refines a grid without changing
// which count was drawn. For seed 0 the diagonal follows the parity of nu: 9 cells take the other
// diagonal, 8 do not.
Grid randomGrid(Random& r, double u0, double u1, double y0, double y1, int nu, int ny, int density)
{
    Grid g;
    g.us = axis(r, u0, u1, r.pick(nu, 6, 16) * density);
    g.ys = axis(r, y0, y1, r.pick(ny, 5, 14) * density);
    g.otherDiagonal = r.pick(nu % 2, 0, 1) == 1;
    return g;
}

struct Tunnel {
    bool on = false;
    double u = 0, z = 0, radius = 0, phase = 0;
    int sides = 0;
};

// A stratum between two contacts over the plan rectangle [u0, u1] x
// [y0, y1], its bottom and top each sampled on its own grid; with a tunnel
// bored along y.
struct Slab {
    double u0 = 0, u1 = 0, y0 = 0, y1 = 0;
    Contact bottom, top;
    Grid bottomGrid, topGrid;
    Tunnel tunnel;
};

// Appends to a body it does not own, so the body must outlive it. `add` returns the index in the
// whole body, which lets a second shell be added to a body that already has points.
class Builder {
public:
    explicit Builder(Body& body) : b_(body) {}
    int add(double x, double y, double z)
    {
        b_.points.push_back({x, y, z});
        return static_cast<int>(b_.points.size()) - 1;
    }
    void tri(int a, int b, int c, bool flip)
    {
        // Swapping the last two corners reverses the side the triangle faces.
        if (flip)
            b_.triangles.push_back({a, c, b});
        else
            b_.triangles.push_back({a, b, c});
    }

private:
    Body& b_;
};

// Triangles between a bottom and a top chain over the same stretch of a
// wall, each a list of points with their position s along it; counter-
// clockwise in (s, z) unless flipped.
struct Chain {
    // points and s run in parallel, with s rising along the wall.
    std::vector<int> points;
    std::vector<double> s;
};

// Walks both chains at once, each step using up one edge of one chain and joining it to the
// current point of the other. Low positions {0, 5, 10} against high {0, 10} give two triangles on
// the low edges, then one on the high edge: (nl - 1) + (nh - 1) = 3. Every chain edge is used
// once, so the wall meets the sheets edge to edge.
void ladder(Builder& b, const Chain& low, const Chain& high, bool flip)
{
    size_t i = 0, j = 0;
    const size_t nl = low.points.size(), nh = high.points.size();
    while (i + 1 < nl || j + 1 < nh) {
        // The first test must come first: it keeps high.s[j + 1] from being read past the end once
        // the high chain is used up. Ties advance the low chain.
        if (j + 1 == nh || (i + 1 < nl && low.s[i + 1] <= high.s[j + 1])) {
            b.tri(low.points[i], low.points[i + 1], high.points[j], flip);
            ++i;
        } else {
            b.tri(low.points[i], high.points[j + 1], high.points[j], flip);
            ++j;
        }
    }
}

// A wall at y = const between the bottom and top chains (s = u) with a
// round hole about (cu, cz): the outer loop and the hole's loop zipped by
// their angles about the hole's centre (the wall is star-shaped about it).
void holedWall(Builder& b, const Body& body, const Chain& low, const Chain& high,
               const std::vector<int>& hole, double cu, double cz, bool flip)
{
    // The low chain forwards and the high chain backwards make one loop, counter-clockwise in (u,
    // z). The hole's points must run the same way round.
    std::vector<int> outer(low.points);
    for (size_t k = high.points.size(); k-- > 0;)
        outer.push_back(high.points[k]);
    auto angle = [&](int p) {
        const Point& q = body.points[static_cast<size_t>(p)];
        return std::atan2(q.z - cz, q.x - cu);
    };
    const size_t n = outer.size(), m = hole.size();
    // Starting at the outer point of least angle makes the loop's angles rise from there, as the
    // zip below needs.
    size_t first = 0;
    for (size_t k = 1; k < n; ++k)
        if (angle(outer[k]) < angle(outer[first]))
            first = k;
    // Angles unwrapped from the outer loop's first point on.
    const double a0 = angle(outer[first]);
    // Brings an angle into [a0, a0 + 2 pi). With a0 = -3.0, a hole point at -3.1 becomes about
    // 3.18 and so comes at the end of the turn, not before its start.
    auto unwrap = [&](double a) {
        while (a < a0)
            a += 2 * kPi;
        while (a >= a0 + 2 * kPi)
            a -= 2 * kPi;
        return a;
    };
    // One entry more than there are points: the last repeats the first point a full turn later, so
    // that i + 1 and j + 1 stay valid up to the closing triangle.
    std::vector<int> o(n + 1), h(m + 1);
    std::vector<double> oa(n + 1), ha(m + 1);
    for (size_t k = 0; k < n; ++k) {
        o[k] = outer[(first + k) % n];
        oa[k] = k == 0 ? a0 : unwrap(angle(o[k]));
    }
    o[n] = o[0];
    oa[n] = a0 + 2 * kPi;
    size_t hf = 0;
    for (size_t k = 1; k < m; ++k)
        if (unwrap(angle(hole[k])) < unwrap(angle(hole[hf])))
            hf = k;
    for (size_t k = 0; k < m; ++k) {
        h[k] = hole[(hf + k) % m];
        ha[k] = unwrap(angle(h[k]));
        // The zip compares the next angles of the two loops, so the hole's angles must not fall
        // from one point to the next.
        if (k > 0 && ha[k] < ha[k - 1])
            ha[k] += 2 * kPi;
    }
    h[m] = h[0];
    ha[m] = ha[0] + 2 * kPi;
    // Merges by angle as `ladder` does by position, taking the loop whose next point comes first.
    // Each edge of either loop gets one triangle, n + m in all: the tunnel model for seed 0 and
    // density 1 has 10 + 13 outer points and 20 hole points, hence 43 triangles.
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (j == m || (i < n && oa[i + 1] <= ha[j + 1])) {
            b.tri(o[i], o[i + 1], h[j], flip);
            ++i;
        } else {
            b.tri(o[i], h[j + 1], h[j], flip);
            ++j;
        }
    }
}

Body slab(const std::string& name, const Slab& s)
{
    Body body;
    body.name = name;
    Builder b(body);
    // Top and bottom grids.
    auto sheet = [&](const Grid& g, const Contact& c, bool top) {
        // Taken before the points are added, so that the second sheet's indices start after the
        // first's.
        const int base = static_cast<int>(body.points.size());
        const int nu = static_cast<int>(g.us.size());
        // y is the outer loop, so the point in column i and row j has index base + j * nu + i; the
        // cells below and `row` both count on this.
        for (double y : g.ys)
            for (double u : g.us)
                b.add(u, y, c(u, y));
        for (int j = 0; j + 1 < static_cast<int>(g.ys.size()); ++j)
            for (int i = 0; i + 1 < nu; ++i) {
                // The corners run counter-clockwise seen from above, so an unflipped triangle
                // faces up and the bottom sheet flips. With base 0 and nu = 10, the cell i = 2, j
                // = 1 has a = 12, p = 13, q = 23, d = 22.
                const int a = base + j * nu + i, p = a + 1, q = a + nu + 1, d = a + nu;
                if (g.otherDiagonal) {
                    b.tri(a, p, d, !top);
                    b.tri(p, q, d, !top);
                } else {
                    b.tri(a, p, q, !top);
                    b.tri(a, q, d, !top);
                }
            }
        return base;
    };
    // Both sheets must exist before any wall, because the walls only refer to their border points.
    const int bottomBase = sheet(s.bottomGrid, s.bottom, false);
    const int topBase = sheet(s.topGrid, s.top, true);
    auto row = [&](const Grid& g, int base, bool alongU, bool last) {
        // Collects one border of a sheet: along u at the first or last y, or along y at the first
        // or last u. The positions rise because the grid's sample lines do.
        Chain c;
        const int nu = static_cast<int>(g.us.size()), ny = static_cast<int>(g.ys.size());
        if (alongU) {
            const int j = last ? ny - 1 : 0;
            for (int i = 0; i < nu; ++i) {
                c.points.push_back(base + j * nu + i);
                c.s.push_back(g.us[static_cast<size_t>(i)]);
            }
        } else {
            const int i = last ? nu - 1 : 0;
            for (int j = 0; j < ny; ++j) {
                c.points.push_back(base + j * nu + i);
                c.s.push_back(g.ys[static_cast<size_t>(j)]);
            }
        }
        return c;
    };
    // Walls: counter-clockwise in (u, z) faces -y, in (y, z) faces +u.
    ladder(b, row(s.bottomGrid, bottomBase, false, false), row(s.topGrid, topBase, false, false),
           true);
    ladder(b, row(s.bottomGrid, bottomBase, false, true), row(s.topGrid, topBase, false, true),
           false);
    if (!s.tunnel.on) {
        ladder(b, row(s.bottomGrid, bottomBase, true, false), row(s.topGrid, topBase, true, false),
               false);
        ladder(b, row(s.bottomGrid, bottomBase, true, true), row(s.topGrid, topBase, true, true),
               true);
        return body;
    }
    const Tunnel& t = s.tunnel;
    // The rings share their angles, so each side of the bore is a flat strip parallel to y. The
    // angle rises with k, which gives the counter-clockwise order `holedWall` needs. Adding these
    // points after the sheets leaves the sheets' indices unchanged.
    std::vector<int> front, back;
    for (int k = 0; k < t.sides; ++k) {
        const double a = t.phase + 2 * kPi * k / t.sides;
        const double u = t.u + t.radius * std::cos(a), z = t.z + t.radius * std::sin(a);
        front.push_back(b.add(u, s.y0, z));
        back.push_back(b.add(u, s.y1, z));
    }
    holedWall(b, body, row(s.bottomGrid, bottomBase, true, false),
              row(s.topGrid, topBase, true, false), front, t.u, t.z, false);
    holedWall(b, body, row(s.bottomGrid, bottomBase, true, true),
              row(s.topGrid, topBase, true, true), back, t.u, t.z, true);
    // The tunnel's wall faces its axis.
    for (int k = 0; k < t.sides; ++k) {
        const int n = (k + 1) % t.sides;
        // Runs the front ring's edge from k to n, where the front wall ran it from n to k; the
        // back ring is matched in the same way. Each ring edge thus has two faces in opposite
        // directions, as a closed body needs.
        b.tri(front[static_cast<size_t>(k)], front[static_cast<size_t>(n)],
              back[static_cast<size_t>(k)], false);
        b.tri(front[static_cast<size_t>(n)], back[static_cast<size_t>(n)],
              back[static_cast<size_t>(k)], false);
    }
    return body;
}

// A lens about (cx, cy, cz) over the plan ellipse with half axes (a, bb):
// half its thickness is rim / 2 + bulge (1 - rho^2) at the ellipse's
// relative radius rho; `rings` rings of `sectors` points from `phase` on.
// Appended to `body`, facing outward or (for a cavity) inward.
void lens(Body& body, double cx, double cy, double cz, double a, double bb, double bulge,
          double rim, int rings, int sectors, double phase, bool inward)
{
    // rings must be at least 1, since the innermost ring and the rim are both read below.
    Builder b(body);
    // The thickness does not reach zero at the edge, so the upper and lower rims stay separate
    // points. With bulge 1.2 and rim 0.01 the half thickness is 1.205 at the centre and 0.005 at
    // rho = 1.
    auto half = [&](double rho) { return rim / 2 + bulge * (1 - rho * rho); };
    const int top = b.add(cx, cy, cz + half(0)), bottom = b.add(cx, cy, cz - half(0));
    std::vector<std::vector<int>> up(static_cast<size_t>(rings)), down(static_cast<size_t>(rings));
    for (int k = 1; k <= rings; ++k) {
        const double rho = static_cast<double>(k) / rings;
        for (int i = 0; i < sectors; ++i) {
            const double t = phase + 2 * kPi * i / sectors;
            const double x = cx + a * rho * std::cos(t), y = cy + bb * rho * std::sin(t);
            up[static_cast<size_t>(k - 1)].push_back(b.add(x, y, cz + half(rho)));
            down[static_cast<size_t>(k - 1)].push_back(b.add(x, y, cz - half(rho)));
        }
    }
    for (int i = 0; i < sectors; ++i) {
        const size_t p = static_cast<size_t>(i), q = static_cast<size_t>((i + 1) % sectors);
        // The centre points close the innermost ring with a fan, as a quad there would have no
        // width. The loop after it fills the bands between rings and does nothing when there is a
        // single ring.
        b.tri(top, up[0][p], up[0][q], inward);
        b.tri(bottom, down[0][q], down[0][p], inward);
        for (size_t k = 0; k + 1 < static_cast<size_t>(rings); ++k) {
            b.tri(up[k][p], up[k + 1][p], up[k + 1][q], inward);
            b.tri(up[k][p], up[k + 1][q], up[k][q], inward);
            b.tri(down[k][p], down[k + 1][q], down[k + 1][p], inward);
            b.tri(down[k][p], down[k][q], down[k + 1][q], inward);
        }
        // The outermost rings are joined by a thin upright band, which closes the shell.
        const auto& ru = up.back();
        const auto& rd = down.back();
        b.tri(rd[p], rd[q], ru[q], inward);
        b.tri(rd[p], ru[q], ru[p], inward);
    }
}

// A prism of `sides` sides about the axis from `from` along the unit
// vector `dir` for `length`, its ends square to the axis.
Body prism(const std::string& name, const Point& from, const Point& dir, double length,
           double radius, int sides, double phase)
{
    Body body;
    body.name = name;
    Builder b(body);
    // A frame square to the axis.
    Point e1 = std::fabs(dir.x) < 0.9 ? Point{0, -dir.z, dir.y} : Point{dir.z, 0, -dir.x};
    // Dividing by l1 is sound for a unit dir because e1 is its cross product with an axis it is
    // not close to. Below 0.9 in x the length is sqrt(1 - x^2), more than 0.43; otherwise y is
    // small and the length is at least about 0.9.
    const double l1 = std::sqrt(e1.x * e1.x + e1.y * e1.y + e1.z * e1.z);
    e1 = {e1.x / l1, e1.y / l1, e1.z / l1};
    const Point e2{dir.y * e1.z - dir.z * e1.y, dir.z * e1.x - dir.x * e1.z,
                   dir.x * e1.y - dir.y * e1.x};
    // t is the distance along the axis, c and s the cosine and sine of the angle round it; c = s =
    // 0 gives the axis point itself.
    auto at = [&](double t, double c, double s) {
        return Point{from.x + t * dir.x + radius * (c * e1.x + s * e2.x),
                     from.y + t * dir.y + radius * (c * e1.y + s * e2.y),
                     from.z + t * dir.z + radius * (c * e1.z + s * e2.z)};
    };
    const Point ct = at(0, 0, 0), cb = at(length, 0, 0);
    const int top = b.add(ct.x, ct.y, ct.z), bottom = b.add(cb.x, cb.y, cb.z);
    std::vector<int> rt, rb;
    for (int i = 0; i < sides; ++i) {
        const double a = phase + 2 * kPi * i / sides;
        const Point p = at(0, std::cos(a), std::sin(a)), q = at(length, std::cos(a), std::sin(a));
        rt.push_back(b.add(p.x, p.y, p.z));
        rb.push_back(b.add(q.x, q.y, q.z));
    }
    for (int i = 0; i < sides; ++i) {
        const size_t p = static_cast<size_t>(i), q = static_cast<size_t>((i + 1) % sides);
        b.tri(top, rt[q], rt[p], false);
        b.tri(rt[p], rt[q], rb[p], false);
        b.tri(rt[q], rb[q], rb[p], false);
        b.tri(bottom, rb[p], rb[q], false);
    }
    // Reversing each triangle negates the signed volume, so the prism ends up facing outward.
    if (volume(body) < 0)
        for (Triangle& t : body.triangles)
            std::swap(t[1], t[2]);
    return body;
}

// The three strata's four contacts, from the lowest up.
std::vector<Contact> strataContacts(Random& r)
{
    // The contacts share their slopes, so the tilt cancels between neighbours and only the waves
    // can bring them together. The tightest case, 20 over 12.5 with amplitudes at 1.2 times 1.8
    // and 1.2, leaves 7.5 - 2.16 - 1.44 = 3.9, so no stratum pinches out. Wider ranges need this
    // sum again.
    const double bases[4] = {0.0, r.pick(11.0, 10.5, 12.5), r.pick(20.0, 20.0, 22.5),
                             r.pick(32.0, 31.0, 34.0)};
    const double amplitudes[4] = {1.5, 1.2, 1.8, 1.0};
    std::vector<Contact> c;
    for (int k = 0; k < 4; ++k)
        c.push_back(randomContact(r, bases[k], amplitudes[k]));
    return c;
}

// Each stratum's bottom and top grid, none alike: {nu, ny} as drawn.
constexpr int kGrids[3][2][2] = {{{9, 7}, {11, 8}}, {{8, 10}, {13, 9}}, {{10, 7}, {7, 6}}};

Model strata(Random& r, int density)
{
    Model m;
    const std::vector<Contact> c = strataContacts(r);
    for (int k = 0; k < 3; ++k) {
        Slab s;
        s.u0 = 0;
        s.u1 = 120;
        s.y0 = 0;
        s.y1 = 90;
        // Contact k + 1 is the top of this stratum and the bottom of the next. Sampled on two
        // grids, the two faces can overlap or part slightly between sample points.
        s.bottom = c[static_cast<size_t>(k)];
        s.top = c[static_cast<size_t>(k) + 1];
        s.bottomGrid =
            randomGrid(r, s.u0, s.u1, s.y0, s.y1, kGrids[k][0][0], kGrids[k][0][1], density);
        s.topGrid =
            randomGrid(r, s.u0, s.u1, s.y0, s.y1, kGrids[k][1][0], kGrids[k][1][1], density);
        m.solids.push_back(slab("stratum " + std::to_string(k + 1), s));
        if (k > 0)
            m.touching.push_back({k - 1, k});
    }
    return m;
}

// Works in a frame where the fault is the upright plane u = fault, so each half stratum is an
// ordinary slab over a rectangle. Only at the end are all bodies sheared to the dip.
Model faultBlocks(Random& r, int density)
{
    Model m;
    const std::vector<Contact> c = strataContacts(r);
    const double fault = r.pick(55.0, 45.0, 70.0);
    const double dip = r.pick(60.0, 50.0, 75.0) * kPi / 180;
    const double throwDown = r.pick(3.5, 2.0, 4.0);
    const double shear = std::cos(dip) / std::sin(dip);
    // The height at which the lean moves nothing. At a dip of 60 degrees the shear is about 0.577,
    // so a point at z = 26 moves 5.77 in x.
    const double zMid = 16;
    // Solids 2k (footwall) and 2k + 1 (hanging wall) of stratum k + 1.
    for (int k = 0; k < 3; ++k) {
        for (int side = 0; side < 2; ++side) {
            const bool hanging = side == 1;
            Slab s;
            s.u0 = hanging ? 0 : fault;
            s.u1 = hanging ? fault : 120;
            s.y0 = 0;
            s.y1 = 90;
            s.bottom = c[static_cast<size_t>(k)];
            s.top = c[static_cast<size_t>(k) + 1];
            if (hanging)
                s.bottom.drop = s.top.drop = throwDown;
            // Gives the two sides different grids for seed 0: stratum 1's bottom gets 9 / 2 + 1 =
            // 5 cells along u in the footwall and 6 in the hanging wall. In random variants the
            // counts are drawn and these values go unused.
            const int shrink = hanging ? 2 : 1;
            s.bottomGrid =
                randomGrid(r, s.u0, s.u1, s.y0, s.y1, std::max(3, kGrids[k][0][0] / 2 + shrink),
                           kGrids[k][0][1], density);
            s.topGrid =
                randomGrid(r, s.u0, s.u1, s.y0, s.y1, std::max(3, kGrids[k][1][0] / 2 + 2 - shrink),
                           kGrids[k][1][1] + shrink - 1, density);
            m.solids.push_back(slab(
                "stratum " + std::to_string(k + 1) + (hanging ? " hanging wall" : " footwall"), s));
        }
        // The hanging wall sits lower by the throw, so its stratum k also faces the footwall's
        // stratum k - 1 across the fault, hence {f - 2, h}. For k = 1 the pairs are {2, 3}, {0,
        // 2}, {1, 3} and {0, 3}.
        const int f = 2 * k, h = 2 * k + 1;
        m.touching.push_back({f, h});
        if (k > 0) {
            m.touching.push_back({f - 2, f});
            m.touching.push_back({h - 2, h});
            m.touching.push_back({f - 2, h});
        }
    }
    // The fault surface on its own grid.
    Body surface;
    surface.name = "fault";
    {
        Builder b(surface);
        const std::vector<double> ys = axis(r, 0, 90, 9 * density);
        // The range runs past the strata below and above, so the sheet cuts right through them:
        // with a throw of 3.5 it spans -9.5 to 42.
        const std::vector<double> zs = axis(r, -throwDown - 6, 42, 8 * density);
        const int ny = static_cast<int>(ys.size());
        for (double z : zs)
            for (double y : ys)
                b.add(fault, y, z);
        for (int j = 0; j + 1 < static_cast<int>(zs.size()); ++j)
            for (int i = 0; i + 1 < ny; ++i) {
                // An open sheet, not a closed body; its triangles face +u, towards the footwall.
                const int a = j * ny + i;
                b.tri(a, a + 1, a + ny + 1, false);
                b.tri(a, a + ny + 1, a + ny, false);
            }
    }
    m.surfaces.push_back(surface);
    // The fault plane u = fault leans over by the dip: x = u + cot(dip) z.
    auto lean = [&](Body& body) {
        for (Point& p : body.points)
            p.x += shear * (p.z - zMid);
    };
    for (Body& body : m.solids)
        lean(body);
    // The copy held by the model must be leaned; `surface` itself is no longer used after the
    // push.
    lean(m.surfaces.front());
    // The loop adds {2, 3} before {0, 2}, so the pairs need sorting to come out in ascending
    // order.
    std::sort(m.touching.begin(), m.touching.end());
    return m;
}

// A stratum of its own over [0, u1] x [0, y1]: its bottom and top contacts
// (base height and wave height each) and grids ({nu, ny} of the bottom's,
// then of the top's).
Slab lone(Random& r, double u1, double y1, std::array<double, 2> bottom, std::array<double, 2> top,
          std::array<int, 4> grids, int density)
{
    // u0 and y0 keep their default 0 and the tunnel stays off unless the caller sets it.
    Slab s;
    s.u1 = u1;
    s.y1 = y1;
    s.bottom = randomContact(r, bottom[0], bottom[1]);
    s.top = randomContact(r, top[0], top[1]);
    s.bottomGrid = randomGrid(r, 0, u1, 0, y1, grids[0], grids[1], density);
    s.topGrid = randomGrid(r, 0, u1, 0, y1, grids[2], grids[3], density);
    return s;
}

Model lensInCavity(Random& r, int density)
{
    Model m;
    Body host = slab("host", lone(r, 60, 50, {0, 1.0}, {20, 1.5}, {8, 7, 10, 6}, density));
    const double cx = r.pick(30.0, 26.0, 34.0), cy = r.pick(25.0, 22.0, 28.0);
    const double cz = r.pick(10.0, 8.5, 11.5);
    const double a = r.pick(12.0, 9.0, 15.0), bb = r.pick(8.0, 6.0, 10.0);
    const double bulge = r.pick(1.2, 0.6, 2.0), rim = 0.01;
    // The cavity and the lens share centre, axes, bulge and rim and differ only in rings, sectors
    // and phase, so they follow one surface with unlike triangles. The ranges keep the cavity
    // within the host: along x it stays between 26 - 15 = 11 and 34 + 15 = 49 of 60. Facing
    // inward, it takes its volume off the host's.
    lens(host, cx, cy, cz, a, bb, bulge, rim, r.pick(5, 3, 7) * density,
         r.pick(36, 20, 44) * density, r.pick(0.07, 0.0, 0.3), true);
    Body body;
    body.name = "lens";
    lens(body, cx, cy, cz, a, bb, bulge, rim, r.pick(6, 3, 7) * density,
         r.pick(28, 20, 44) * density, r.pick(0.0, 0.0, 0.3), false);
    m.solids.push_back(std::move(host));
    m.solids.push_back(std::move(body));
    m.touching.push_back({0, 1});
    return m;
}

Model tunnel(Random& r, int density)
{
    Model m;
    Slab s = lone(r, 50, 70, {0, 1.2}, {24, 1.5}, {9, 8, 12, 7}, density);
    // Changing the contacts here is in time, since the grids hold plan positions only and heights
    // are first computed in `slab`.
    s.bottom.slopeU = s.top.slopeU = 0.01;
    s.tunnel.on = true;
    // `holedWall` needs the whole ring inside the wall. The ranges give u from 16 to 34 of 50 and
    // z from 5 to 17, while the bottom stays below 2 and the top above 21.
    s.tunnel.u = r.pick(25.0, 20.0, 30.0);
    s.tunnel.z = r.pick(11.0, 9.0, 13.0);
    s.tunnel.radius = r.pick(3.0, 2.0, 4.0);
    s.tunnel.sides = r.pick(20, 12, 32) * density;
    s.tunnel.phase = r.pick(0.1, 0.0, 1.0);
    m.solids.push_back(slab("stratum", s));
    return m;
}

Model boreholes(Random& r, int density)
{
    Model m;
    const double incline = r.pick(12.0, 0.0, 25.0) * kPi / 180;
    const double azimuth = r.pick(40.0, 0.0, 360.0) * kPi / 180;
    // A unit vector, as `prism` requires; the incline is measured from the vertical, so 0 points
    // straight down.
    const Point dir{std::sin(incline) * std::cos(azimuth), std::sin(incline) * std::sin(azimuth),
                    -std::cos(incline)};
    const Point collar{r.pick(30.0, 20.0, 40.0), r.pick(40.0, 30.0, 50.0), 40};
    const int segments = r.pick(4, 3, 6);
    const double radius = r.pick(0.5, 0.3, 0.8);
    // Distance drilled so far, so each segment starts where the last one ended. For seed 0 the
    // lengths 3, 4.5, 6 and 7.5 start at 0, 3, 7.5 and 13.5.
    double depth = 0;
    for (int k = 0; k < segments; ++k) {
        const double length = r.pick(3.0 + 1.5 * k, 1.0, 9.0);
        const Point from{collar.x + depth * dir.x, collar.y + depth * dir.y,
                         collar.z + depth * dir.z};
        // Neighbours meet in the same plane across the axis, but for seed 0 with 12 and 16 sides
        // in turn and a turned phase, so their end faces overlap without sharing corners.
        m.solids.push_back(prism("segment " + std::to_string(k + 1), from, dir, length, radius,
                                 r.pick(12 + 4 * (k % 2), 6, 24) * density,
                                 r.pick(0.2 * k, 0.0, 1.0)));
        if (k > 0)
            m.touching.push_back({k - 1, k});
        depth += length;
    }
    return m;
}

void place(Body& body, const Options& o, double cx, double cy)
{
    const double a = o.turnDegrees * kPi / 180, c = std::cos(a), s = std::sin(a);
    const double dx = o.survey ? kSurveyX : 0, dy = o.survey ? kSurveyY : 0;
    // Without a turn or shift the points are left untouched, since taking the centre off and
    // adding it back could change their last bits.
    if (o.turnDegrees == 0 && !o.survey)
        return;
    for (Point& p : body.points) {
        const double x = p.x - cx, y = p.y - cy;
        p.x = cx + c * x - s * y + dx;
        p.y = cy + s * x + c * y + dy;
    }
}

} // namespace

// Gives the first solid of that name, or null when there is none. The pointer refers into `solids`
// and is lost when that vector reallocates or the model goes away.
const Body* Model::solid(const std::string& name) const
{
    for (const Body& b : solids)
        if (b.name == name)
            return &b;
    return nullptr;
}

const char* nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Strata:
        return "strata";
    case Kind::FaultBlocks:
        return "fault-blocks";
    case Kind::LensInCavity:
        return "lens-in-cavity";
    case Kind::Tunnel:
        return "tunnel";
    case Kind::Boreholes:
        return "boreholes";
    }
    return "";
}

// With Kind values from 0 to 4, seed 1 starts the streams at 9 to 13 and seed 2 at 17 to 21, so
// the factor 8 keeps seeds and kinds apart. Seed 0 is passed on as 0, which gives the drawn model.
Model make(Kind kind, const Options& options)
{
    // Each kind draws from its own stream, so that a seed's variant of one
    // model does not change when another model changes.
    Random r(options.seed == 0 ? 0 : options.seed * 8 + static_cast<std::uint64_t>(kind) + 1);
    // A density below 1 would leave grids without cells.
    const int density = std::max(1, options.density);
    // Each model's maker and its plan centre, in the order of Kind.
    static const struct {
        Model (*make)(Random&, int);
        double cx, cy;
    } kinds[] = {{strata, 60, 45},
                 {faultBlocks, 60, 45},
                 {lensInCavity, 30, 25},
                 {tunnel, 25, 35},
                 {boreholes, 30, 40}};
    // The index is not checked, so a new Kind needs its entry here at the same position, and a
    // case in `nameOf`.
    const auto& k = kinds[static_cast<size_t>(kind)];
    Model m = k.make(r, density);
    const double cx = k.cx, cy = k.cy;
    // Solids and surfaces turn about the same centre, so the fault stays in place between its
    // blocks.
    for (Body& b : m.solids)
        place(b, options, cx, cy);
    for (Body& b : m.surfaces)
        place(b, options, cx, cy);
    return m;
}

// Sums the signed tetrahedra from one reference point to each triangle. The result is the enclosed
// volume only for a closed body with consistent facing, and is negative when it faces inward.
double volume(const Body& body)
{
    if (body.points.empty())
        return 0;
    // A reference point on the body keeps the products small when the body lies far from the
    // origin, where large terms would cancel with a loss of digits.
    const Point& o = body.points.front();
    double sum = 0;
    for (const Triangle& t : body.triangles) {
        const Point& p = body.points[static_cast<size_t>(t[0])];
        const Point& q = body.points[static_cast<size_t>(t[1])];
        const Point& s = body.points[static_cast<size_t>(t[2])];
        const double ax = p.x - o.x, ay = p.y - o.y, az = p.z - o.z;
        const double bx = q.x - o.x, by = q.y - o.y, bz = q.z - o.z;
        const double cx = s.x - o.x, cy = s.y - o.y, cz = s.z - o.z;
        // The determinant is six times a tetrahedron's volume. From o = (0, 0, 0) the triangle (1,
        // 0, 0), (0, 1, 0), (0, 0, 1) adds 1, which becomes 1/6; triangles containing o add
        // nothing.
        sum += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
    }
    return sum / 6;
}

} // namespace layeredsolids
