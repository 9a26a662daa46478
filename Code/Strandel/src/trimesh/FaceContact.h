// Contacts between triangles and the merging of coincident corners, shared
// by the mesh queries (kernel internal).
#pragma once

#include "StrandelTestSurface.h"
#include "CGeoPoint3d.h"
#include "CGeoTol.h"
#include "CGeoTriangle3d.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

namespace Vask {

// The contact tests worked out both ways and the corner merges are declared
// in the kernel's test surface (StrandelTestSurface.h), which the kernel's
// tests reach them through.

// CGeoVector3d::crossProduct and length as the face tests' inner loops use
// them, worked out in place (the same operations in the same order, so the
// same bits): a zero component of either sign or one that is not a number
// becomes positive zero.
inline double crossComponentOf(double v) { return v == 0.0 || v != v ? 0.0 : v; }
inline CGeoVector3d crossOf(const CGeoVector3d& a, const CGeoVector3d& b)
{
    return CGeoVector3d(crossComponentOf(a.y * b.z - a.z * b.y),
                        crossComponentOf(a.z * b.x - a.x * b.z),
                        crossComponentOf(a.x * b.y - a.y * b.x));
}
inline double lengthOf(const CGeoVector3d& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A triangle's raw normal (B - A) x (C - A), its length and the lengths of
// its edges (edge k from corner k to corner k + 1), worked out once for all
// the points and segments tested against the triangle.
class TriangleEdges {
public:
    // A triangle without area (nothing holds in it).
    TriangleEdges() = default;
    explicit TriangleEdges(const CGeoTriangle3d& t);

    const CGeoVector3d& normal() const { return m_n; }
    double normalLength() const { return m_len; }
    // Whether p, taken to lie in the plane of t (the triangle these were
    // worked out for), lies in t within tol; never for a triangle without
    // area.
    bool holds(const CGeoTriangle3d& t, const CGeoPoint3d& p, double tol) const;

    // Edge k's outward side, for clearOfAnEdge: n x (t[k+1] - t[k]) with n
    // the raw normal, its dot product with p - t[k] being negative outside
    // the edge; the product of the normal's and the edge's lengths; and
    // whether the edge can be used at all (lengths not too short, the third
    // corner clearly inside).
    const CGeoVector3d& inward(unsigned k) const { return m_in[k]; }
    double inwardScale(unsigned k) const { return m_scale[k]; }
    bool usable(unsigned k) const { return m_usable[k]; }
    // The largest magnitude of t's corners' coordinates.
    double largest() const { return m_big; }

private:
    CGeoVector3d m_n;
    double m_len = 0.0;
    double m_el[3] = {0.0, 0.0, 0.0};
    CGeoVector3d m_in[3];
    double m_scale[3] = {0.0, 0.0, 0.0};
    bool m_usable[3] = {false, false, false};
    double m_big = 0.0;
};

// A triangle's TriangleEdges, worked out when first asked for and kept for
// the later questions (most triangles tested are never asked: segments
// seldom come near their planes).
// Faces' TriangleEdges kept by face number in a small table (one for each
// thread), so that a face met again soon after is not worked out anew: a
// slot keeps the last face whose number falls on it. What get answers
// holds until the next get.
class TriangleEdgesTable {
public:
    // A table for faces numbered below `faces`.
    explicit TriangleEdgesTable(size_t faces)
    {
        size_t slots = 16;
        while (slots < faces && slots < 1024)
            slots <<= 1;
        m_slots.resize(slots);
    }

    const TriangleEdges& get(uint32_t face, const CGeoTriangle3d& t)
    {
        Slot& s = m_slots[face & (m_slots.size() - 1)];
        if (s.face != face) {
            new (&s.edges) TriangleEdges(t);
            s.face = face;
        }
        return s.edges;
    }

private:
    struct Slot {
        uint32_t face = UINT32_MAX;
        TriangleEdges edges;
    };
    std::vector<Slot> m_slots;
};

// They are made in place, or taken from a table: most are never asked for,
// and nothing of them is written before.
class TriangleEdgesOnce {
public:
    explicit TriangleEdgesOnce(const CGeoTriangle3d& t) : m_t(t) {}
    // t's edges from `table`, where t is face number `face`: the table's
    // other users must not ask it while these are in use.
    TriangleEdgesOnce(const CGeoTriangle3d& t, TriangleEdgesTable& table, uint32_t face)
        : m_t(t),
          m_table(&table),
          m_face(face)
    {
    }
    TriangleEdgesOnce(const TriangleEdgesOnce&) = delete;
    TriangleEdgesOnce& operator=(const TriangleEdgesOnce&) = delete;

    const TriangleEdges& get()
    {
        if (!m_edges)
            m_edges = m_table ? &m_table->get(m_face, m_t) : new (m_store) TriangleEdges(m_t);
        return *m_edges;
    }

private:
    static_assert(std::is_trivially_destructible<TriangleEdges>::value,
                  "the edges are never destroyed");
    const CGeoTriangle3d& m_t;
    TriangleEdgesTable* m_table = nullptr;
    uint32_t m_face = 0;
    const TriangleEdges* m_edges = nullptr;
    alignas(TriangleEdges) unsigned char m_store[sizeof(TriangleEdges)];
};

// Whether segment p0-p1 lies so far from t that segmentNearPlaneMeetsTriangle,
// given the ends' distances d0 and d1 from t's plane, answers no: beyond
// one of t's edges, or (in t's plane) each end beyond some edge and t
// beyond the segment's line, farther than tol plus a bound on the rounding
// of the tests. False when that cannot be shown cheaply (a segment near t,
// a triangle without area, coordinates beyond 1e40, tol negative). `edges`
// are t's.
bool clearOfAnEdge(const CGeoPoint3d& p0, const CGeoPoint3d& p1, const CGeoTriangle3d& t,
                   const TriangleEdges& edges, double d0, double d1, double tol);
// segmentMeetsTriangle for a segment whose ends lie d0 and d1 from the
// triangle's plane, not both beyond tol on one side; `edges` are t's.
// Segments clearOfAnEdge answers for are answered without the tests.
bool segmentNearPlaneMeetsTriangle(const CGeoPoint3d& p0, const CGeoPoint3d& p1,
                                   const CGeoTriangle3d& t, const TriangleEdges& edges, double d0,
                                   double d1, double tol);
// segmentNearPlaneMeetsTriangle's answer worked out by its tests in full,
// without the quick answer of clearOfAnEdge.
bool segmentNearPlaneMeetsTriangleInFull(const CGeoPoint3d& p0, const CGeoPoint3d& p1,
                                         const CGeoTriangle3d& t, const TriangleEdges& edges,
                                         double d0, double d1, double tol);
// Whether segment p0-p1 meets triangle t within tol (touching counts; a
// segment in the triangle's plane meets it when it enters it). Most
// segments asked about lie clear of the plane: that answer is inline, and
// t's edges are worked out only past it.
inline bool segmentMeetsTriangle(const CGeoPoint3d& p0, const CGeoPoint3d& p1,
                                 const CGeoTriangle3d& t, TriangleEdgesOnce& edges, double tol)
{
    const CGeoVector3d& n = t.normal();
    const double d0 = (p0 - t.A()).dotProduct(n);
    const double d1 = (p1 - t.A()).dotProduct(n);
    if ((d0 > tol && d1 > tol) || (d0 < -tol && d1 < -tol))
        return false;
    return segmentNearPlaneMeetsTriangle(p0, p1, t, edges.get(), d0, d1, tol);
}
inline bool segmentMeetsTriangle(const CGeoPoint3d& p0, const CGeoPoint3d& p1,
                                 const CGeoTriangle3d& t, double tol)
{
    TriangleEdgesOnce edges(t);
    return segmentMeetsTriangle(p0, p1, t, edges, tol);
}
// Whether the two triangles have a point in common within tol: an edge of
// one meets the other (coplanar overlaps count). `ea` and `eb` are the
// triangles' edges.
bool trianglesMeet(const CGeoTriangle3d& a, TriangleEdgesOnce& ea, const CGeoTriangle3d& b,
                   TriangleEdgesOnce& eb, double tol);

} // namespace Vask
