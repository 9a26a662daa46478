/*
 * Answers geometric questions about closed planar outlines made of straight and circular edges:
 * bounding box, containment, area, centroid, perimeter and overlap with other shapes. A record
 * stores only its start point; its end is the start of the next record, and the last one wraps to
 * the first. Containment runs through the bounding box, then the boundary, then the parity of
 * crossings along a ray, which is counted on shifted copies so that the caller's edges stay
 * unchanged. The overlap tests build on containment and then compare edges pairwise. The box test
 * leaves its result in the members, so each containment query overwrites them.
 */
#include "QnGePointInDomain.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ge_planar.h"
#include "ge_planar_internal.h"

using namespace ge_planar_detail;

namespace {

// The area divisor used for outlines of (almost) no area.
constexpr float kMinArea = 1e-5f;

// Counter-clockwise span (a1, a2), a2 >= a1, of an arc edge.
void arcSpan(const QnGeDomainEdge* e, const QnGeDomainEdge* next, double& a1, double& a2)
{
    // Direction 0 runs clockwise, so its ends are swapped to give a counter-clockwise span. An arc
    // from 270 to 90 degrees becomes 270 to 450. Equal angles give an empty span, not a full
    // circle, so a circle has to be stored as at least two arcs.
    a1 = ge_get_angle(e->cx, e->cy, e->x, e->y);
    a2 = ge_get_angle(e->cx, e->cy, next->x, next->y);
    if (e->direction == 0)
        std::swap(a1, a2);
    if (a1 > a2)
        a2 += kTwoPi;
}

// The arc's start and end in counter-clockwise order and their polar angles
// from the centre (tf >= ts).
void arcAngles(const QnGeDomainEdge* e, const QnGeDomainEdge* next, const QnGeDomainEdge*& s,
               const QnGeDomainEdge*& f, double& ts, double& tf)
{
    // Works like arcSpan but also hands back the ordered end points, for helpers that take no
    // direction. s and f point into the caller's array and own nothing.
    s = e;
    f = next;
    if (e->direction == 0)
        std::swap(s, f);
    ts = ge_get_line_angle(e->cx, e->cy, s->x, s->y);
    tf = ge_get_line_angle(e->cx, e->cy, f->x, f->y);
    if (ts > tf)
        tf += kTwoPi;
}

const QnGeDomainEdge* nextOf(int i, int count, QnGeDomainEdge* edges)
{
    // With a count of 1 the edge is its own successor.
    return &edges[i + 1 < count ? i + 1 : 0];
}

} // namespace

// The defaults describe a straight edge; direction 1 is counter-clockwise and matters only once
// kind marks an arc.
QnGeDomainEdge::QnGeDomainEdge()
    : reserved(0),
      side(1),
      kind(0),
      x(0.0),
      y(0.0),
      extra1(0.0),
      cx(0.0),
      cy(0.0),
      extra2(0.0),
      direction(1)
{
}

QnGePointInDomain::QnGePointInDomain() : xmin(0.0), ymin(0.0), xmax(0.0), ymax(0.0) {}

void QnGePointInDomain::Swap(double& a, double& b) { std::swap(a, b); }

void QnGePointInDomain::Get_OutLook_One_Edge(QnGeDomainEdge* e, QnGeDomainEdge* next, double& x0,
                                             double& y0, double& x1, double& y1)
{
    x0 = x1 = e->x;
    y0 = y1 = e->y;
    ge_update_outlook_rect(&x0, &y0, &x1, &y1, next->x, next->y);
    // Here anything but kind 1 is straight, while the area, perimeter and overlap code treats
    // anything but 0 as an arc. Only the values 0 and 1 mean the same throughout.
    if (e->kind != 1)
        return;
    const double r = dist2d(e->cx, e->cy, e->x, e->y);
    double a1, a2;
    arcSpan(e, next, a1, a2);
    // An arc can bulge past its end points only at the rightmost, top, leftmost or bottom point of
    // its circle, so those four are added when they lie in the span. A counter-clockwise arc from
    // (1, 0) to (-1, 0) about the origin picks up (0, 1), which raises y1 from 0 to 1.
    const double qs[4] = {0.0, kPi / 2.0, kPi, 1.5 * kPi};
    const double px[4] = {e->cx + r, e->cx, e->cx - r, e->cx};
    const double py[4] = {e->cy, e->cy + r, e->cy, e->cy - r};
    for (int k = 0; k < 4; ++k)
        if (ge_test_angle_in_arc(qs[k], a1, a2, 1e-8))
            ge_update_outlook_rect(&x0, &y0, &x1, &y1, px[k], py[k]);
}

void QnGePointInDomain::Get_OutLook_Domain(int count, QnGeDomainEdge* edges, double& x0, double& y0,
                                           double& x1, double& y1)
{
    if (count <= 0 || !edges) {
        x0 = y0 = x1 = y1 = 0.0;
        return;
    }
    // Starting from a real vertex rather than from zeros keeps the origin out of the box when the
    // outline lies away from it.
    x0 = x1 = edges[0].x;
    y0 = y1 = edges[0].y;
    for (int i = 0; i < count; ++i) {
        double a, b, c, d;
        Get_OutLook_One_Edge(&edges[i], const_cast<QnGeDomainEdge*>(nextOf(i, count, edges)), a, b,
                             c, d);
        ge_update_outlook_rect(&x0, &y0, &x1, &y1, a, b);
        ge_update_outlook_rect(&x0, &y0, &x1, &y1, c, d);
    }
}

int QnGePointInDomain::Point_In_OutLook_Domain(int count, QnGeDomainEdge* edges, double x, double y,
                                               double tol)
{
    // Refreshes the member box even when the answer is 0. The box is widened by tol below so that
    // a point just outside it can still reach the boundary test.
    Get_OutLook_Domain(count, edges, xmin, ymin, xmax, ymax);
    if (count <= 0)
        return 0;
    return (xmin - tol <= x && x <= xmax + tol && ymin - tol <= y && y <= ymax + tol) ? 1 : 0;
}

int QnGePointInDomain::Point_On_One_Edge(QnGeDomainEdge* e, QnGeDomainEdge* next, double x,
                                         double y, double tol)
{
    if (e->kind == 1) {
        const double r = dist2d(e->cx, e->cy, e->x, e->y);
        const double d = dist2d(e->cx, e->cy, x, y);
        // The point must first lie within tol of the full circle; only then does its polar angle
        // decide whether it is on the arc itself.
        if (std::fabs(r - d) > tol)
            return 0;
        double as = ge_get_angle(e->cx, e->cy, e->x, e->y);
        double ae = ge_get_angle(e->cx, e->cy, next->x, next->y);
        // An arc that ends on the positive x axis may report its end angle as 0 instead of a full
        // turn. From 270 degrees to 0 the end becomes 360, so the span runs forwards. The
        // clockwise case below does the same for the start, which becomes the end after the swap.
        if (e->direction == 1 && as > ae && std::fabs(ae) < 1e-4)
            ae += kTwoPi;
        if (e->direction == 0 && ae > as && std::fabs(as) < 1e-4)
            as += kTwoPi;
        if (e->direction == 0)
            std::swap(as, ae);
        return ge_test_angle_in_arc(ge_get_angle(e->cx, e->cy, x, y), as, ae, 1e-8);
    }
    // The comparison is strict, so with tol 0 a straight edge never reports a hit, whereas the
    // radius check for arcs accepts an exact match.
    return tol > ge_get_min_dist_point_to_line_section(x, y, e->x, e->y, next->x, next->y) ? 1 : 0;
}

int QnGePointInDomain::Point_On_Edge_Domain(int count, QnGeDomainEdge* edges, double x, double y,
                                            double tol)
{
    for (int i = 0; i < count; ++i)
        if (Point_On_One_Edge(&edges[i], const_cast<QnGeDomainEdge*>(nextOf(i, count, edges)), x, y,
                              tol))
            return 1;
    return 0;
}

void QnGePointInDomain::Add_OneBian_AfterPosition(CPtrList* list, int kind, double x, double y,
                                                  double cx, double cy, int side, int direction,
                                                  POSITION pos)
{
    // The list stores just the pointer. Find_Cross_Points_H deletes these records together with
    // its own copies.
    QnGeDomainEdge* e = new QnGeDomainEdge();
    e->kind = kind;
    e->x = x;
    e->y = y;
    e->cx = cx;
    e->cy = cy;
    e->side = side;
    e->direction = direction;
    list->InsertAfter(pos, e);
}

void QnGePointInDomain::Break_The_Edge(POSITION pos, QnGeDomainEdge* e, QnGeDomainEdge* next,
                                       CPtrList* list, double t)
{
    // Splits an edge where it crosses y = 0, so the coordinates must already be relative to the
    // query point. The inserted record starts at the crossing and takes over the rest of the edge,
    // while e keeps its start and now ends there.
    const double ys = e->y, ye = next->y;
    if (e->kind != 1) {
        if ((ys > -t && ye > -t) || (ys < t && ye < t) || std::fabs(ys) <= t || std::fabs(ye) <= t)
            return;
        // The ends lie on opposite sides here, so ye - ys cannot be zero. From (1, -1) to (3, 1)
        // the crossing is 1 + 1 * 2 / 2 = 2.
        const double xc = e->x + (0.0 - ys) * (next->x - e->x) / (ye - ys);
        Add_OneBian_AfterPosition(list, 0, xc, 0.0, 0.0, 0.0, 1, e->direction, pos);
        return;
    }

    // A circle meets the axis at two points at most, so if both ends are on it there is no further
    // crossing between them.
    if (std::fabs(ys) <= t && std::fabs(ye) <= t)
        return;
    const double r = dist2d(e->cx, e->cy, e->x, e->y);
    if (e->cy > r + t || e->cy < -r - t)
        return;
    double a1, a2;
    arcSpan(e, next, a1, a2);
    // h is half the chord cut by the axis: r 5 and cy 3 give 4, so the crossings are cx - 4 and cx
    // + 4. The max keeps the root real when the circle misses the axis by no more than t.
    const double h = std::sqrt(std::max(0.0, r * r - e->cy * e->cy));
    double xF = e->cx - h, xS = e->cx + h;
    double aF = ge_get_angle(e->cx, e->cy, xF, 0.0), aS = ge_get_angle(e->cx, e->cy, xS, 0.0);
    // Both angles are lifted to a1 or later, then ordered so that F is the crossing met first when
    // going counter-clockwise from a1. The insertion order and the end-point handling below depend
    // on this.
    if (aF < a1)
        aF += kTwoPi;
    if (aS < a1)
        aS += kTwoPi;
    if (!ge_test_angle_in_arc(aF, a1, aS, 1e-8)) {
        std::swap(xF, xS);
        std::swap(aF, aS);
    }
    int inF = ge_test_angle_in_arc(aF, a1, a2, 1e-8);
    int inS = ge_test_angle_in_arc(aS, a1, a2, 1e-8);
    if (inF && inS) {
        if (std::fabs(ys) > t && std::fabs(ye) > t) {
            // Inserted right after the edge, so the later one goes in first.
            const bool ccw = e->direction != 0;
            const double first = ccw ? xF : xS, second = ccw ? xS : xF;
            Add_OneBian_AfterPosition(list, 1, second, 0.0, e->cx, e->cy, 1, e->direction, pos);
            Add_OneBian_AfterPosition(list, 1, first, 0.0, e->cx, e->cy, 1, e->direction, pos);
        }
        // A crossing at an end of the edge is the end itself: it is not a
        // new vertex. Which crossing that is depends on the arc's direction.
        const bool startIsF = e->direction != 0;
        if (std::fabs(ys) < t) {
            if (startIsF)
                inF = 0;
            else
                inS = 0;
        }
        if (std::fabs(ye) < t) {
            if (startIsF)
                inS = 0;
            else
                inF = 0;
        }
    }
    // Exactly one crossing remains when the ends are on opposite sides, or when one end is on the
    // axis and the arc cuts it once more. If both are still set, the two records have already been
    // inserted.
    if (inF != inS) {
        const double xc = inF ? xF : xS;
        Add_OneBian_AfterPosition(list, 1, xc, 0.0, e->cx, e->cy, 1, e->direction, pos);
    }
}

void QnGePointInDomain::Find_SegmentPosition(QnGeDomainEdge* e, QnGeDomainEdge* next, double t)
{
    // Classifies an edge as above (1) or below (-1) the axis, or on it (0). Edges must have been
    // through Break_The_Edge first, so that one sample can stand for the whole piece.
    if (e->kind == 1) {
        const double r = dist2d(e->cx, e->cy, e->x, e->y);
        if (e->cy > r + t || e->cy < -r - t) {
            e->side = e->cy > -t ? 1 : -1;
            return;
        }
        double a1, a2;
        arcSpan(e, next, a1, a2);
        // The middle of the arc decides, since its ends may both be on the axis. A span of 270 to
        // 450 degrees has its middle at 360.
        double m = (a1 + a2) / 2.0;
        if (m > kTwoPi)
            m -= kTwoPi;
        e->side = e->cy + r * std::sin(m) > 0.0 ? 1 : -1;
        return;
    }
    const double ys = e->y, ye = next->y;
    // The first match wins. With t 0.001, two ends at y 0 already count as above; with t 0 they
    // reach the third test and give 0. A straight edge that still crosses the axis matches nothing
    // and keeps its old side.
    if (ys > -t && ye > -t)
        e->side = 1;
    else if (ys < t && ye < t)
        e->side = -1;
    else if (std::fabs(ys) <= t && std::fabs(ye) <= t)
        e->side = 0;
    else if (std::fabs(ys) <= t)
        e->side = ye < 0.0 ? -1 : 1;
    else if (std::fabs(ye) <= t)
        e->side = ys < 0.0 ? -1 : 1;
}

int QnGePointInDomain::Find_Cross_Points_H(int count, QnGeDomainEdge* edges, double x, double y,
                                           double tol)
{
    if (count <= 0 || !edges)
        return 0;
    CPtrList list;
    // Remembers where the original edges sit, because Break_The_Edge inserts records between them.
    // Each edge is thus split against its original successor, not against a new piece.
    std::vector<POSITION> originals;
    originals.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The copies are shifted so that the query point becomes the origin and the ray becomes
        // the positive x axis.
        QnGeDomainEdge* c = new QnGeDomainEdge(edges[i]);
        c->x -= x;
        c->y -= y;
        c->cx -= x;
        c->cy -= y;
        originals.push_back(list.AddTail(c));
    }
    for (int i = 0; i < count; ++i) {
        auto* e = static_cast<QnGeDomainEdge*>(list.GetAt(originals[static_cast<size_t>(i)]));
        auto* n = static_cast<QnGeDomainEdge*>(
            list.GetAt(originals[static_cast<size_t>(i + 1 < count ? i + 1 : 0)]));
        Break_The_Edge(originals[static_cast<size_t>(i)], e, n, &list, tol);
    }

    // Sides of every record against its successor, then the on-axis ones go.
    std::vector<QnGeDomainEdge*> recs;
    for (POSITION p = list.GetHeadPosition(); p;)
        recs.push_back(static_cast<QnGeDomainEdge*>(list.GetNext(p)));
    for (size_t i = 0; i < recs.size(); ++i)
        Find_SegmentPosition(recs[i], recs[i + 1 < recs.size() ? i + 1 : 0], tol);
    std::vector<QnGeDomainEdge*> kept;
    for (QnGeDomainEdge* r : recs) {
        if (r->side == 0)
            delete r;
        else
            kept.push_back(r);
    }
    // This empties the list without freeing the records; the remaining ones now belong to kept and
    // are deleted after counting.
    list.RemoveAll();

    int crossings = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        const QnGeDomainEdge* a = kept[i];
        const QnGeDomainEdge* b = kept[i + 1 < kept.size() ? i + 1 : 0];
        // A change of side happens at the start of b, and only those to the right of the query
        // point count. For a square from -1 to 1 around the origin, the sides change at (1, 0) and
        // (-1, 0); only the first counts, giving 1.
        if (a->side != b->side && b->x > 0.0)
            ++crossings;
    }
    for (QnGeDomainEdge* r : kept)
        delete r;
    return crossings;
}

int QnGePointInDomain::Point_Into_Domain(int count, QnGeDomainEdge* edges, double x, double y,
                                         double tol)
{
    // An odd count means inside. Under this rule, an area that the outline winds round twice
    // counts as outside.
    return (Find_Cross_Points_H(count, edges, x, y, tol) & 1) ? 1 : 0;
}

int QnGePointInDomain::Point_In_Domain(int count, QnGeDomainEdge* edges, double x, double y,
                                       double tol)
{
    // The box check rejects distant points cheaply and also handles an empty outline. The boundary
    // is tested before parity so that points within tol of an edge count as inside whatever the
    // ray count says.
    if (!Point_In_OutLook_Domain(count, edges, x, y, tol))
        return 0;
    if (Point_On_Edge_Domain(count, edges, x, y, tol))
        return 1;
    return Point_Into_Domain(count, edges, x, y, tol);
}

void QnGePointInDomain::Get_Tri_Area(QnGeDomainEdge* e, QnGeDomainEdge* next, double x0, double y0,
                                     double& area, double& gx, double& gy)
{
    area = ge_area_tri(x0, y0, e->x, e->y, next->x, next->y);
    gx = (x0 + e->x + next->x) / 3.0;
    gy = (y0 + e->y + next->y) / 3.0;
}

void QnGePointInDomain::Get_Arc_Para(QnGeDomainEdge* e, QnGeDomainEdge* next, double& area,
                                     double& gx, double& gy)
{
    if (e->kind == 0) {
        area = 0.0;
        gx = (e->x + next->x) / 2.0;
        gy = (e->y + next->y) / 2.0;
        return;
    }
    // Handles the sliver between chord and arc, which the triangle from Get_Tri_Area leaves out.
    // The ends are ordered counter-clockwise for the angles, and the sign is put back from
    // direction.
    const QnGeDomainEdge *s, *f;
    double ts, tf;
    arcAngles(e, next, s, f, ts, tf);
    const double r = dist2d(e->cx, e->cy, s->x, s->y);
    const double a = (tf - ts) / 2.0, m = (ts + tf) / 2.0;
    // k is the swept angle minus its sine. A half circle of radius 2 has k = pi, so the area is 4
    // / 2 * pi, about 6.28. Clockwise arcs count as negative and cut material away from a
    // counter-clockwise outline.
    const double k = 2.0 * a - std::sin(2.0 * a);
    area = r * r / 2.0 * k;
    if (e->direction == 0)
        area = -area;
    if (k == 0.0) { // no segment: its (zero) weight sits on the chord
        gx = (e->x + next->x) / 2.0;
        gy = (e->y + next->y) / 2.0;
        return;
    }
    const double sa = std::sin(a);
    // rho is the distance from the circle's centre to the sliver's centroid along the middle
    // direction m. For the half circle of radius 2 it is 8 / (3 * pi), about 0.85.
    const double rho = 4.0 * r * sa * sa * sa / (3.0 * k);
    gx = e->cx + rho * std::cos(m);
    gy = e->cy + rho * std::sin(m);
}

double QnGePointInDomain::Get_Area(int count, QnGeDomainEdge* edges)
{
    // Adds a signed triangle from the origin and a signed arc sliver per edge. Parts outside the
    // outline cancel, so the origin need not lie inside. The unit square with a corner at the
    // origin gives 0 + 0.5 + 0.5 + 0 = 1. The centroids are discarded here.
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        auto* n = const_cast<QnGeDomainEdge*>(nextOf(i, count, edges));
        double at, as, gx, gy;
        Get_Tri_Area(&edges[i], n, 0.0, 0.0, at, gx, gy);
        Get_Arc_Para(&edges[i], n, as, gx, gy);
        sum += at + as;
    }
    return sum;
}

void QnGePointInDomain::Get_Centroid(int count, QnGeDomainEdge* edges, double& gx, double& gy)
{
    double a = 0.0, sx = 0.0, sy = 0.0;
    for (int i = 0; i < count; ++i) {
        auto* n = const_cast<QnGeDomainEdge*>(nextOf(i, count, edges));
        double at, tx, ty, as, ax, ay;
        Get_Tri_Area(&edges[i], n, 0.0, 0.0, at, tx, ty);
        Get_Arc_Para(&edges[i], n, as, ax, ay);
        a += at + as;
        // Each partial centroid is weighted by its signed area, so pieces that cancel in the area
        // cancel here too.
        sx += tx * at + ax * as;
        sy += ty * at + ay * as;
    }
    // Only an outline of (almost) no area is divided by the small constant;
    // a clockwise outline keeps its negative area.
    if (std::fabs(a) < kMinArea)
        a = a < 0.0 ? -static_cast<double>(kMinArea) : static_cast<double>(kMinArea);
    // With a count of 0 the sums are zero and the divisor is the small constant, so the result is
    // (0, 0).
    gx = sx / a;
    gy = sy / a;
}

double QnGePointInDomain::Get_ZhouChang(int count, QnGeDomainEdge* edges)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const QnGeDomainEdge* e = &edges[i];
        const QnGeDomainEdge* n = nextOf(i, count, edges);
        if (e->kind == 0) {
            sum += dist2d(e->x, e->y, n->x, n->y);
            continue;
        }
        const QnGeDomainEdge *s, *f;
        double ts, tf;
        arcAngles(e, n, s, f, ts, tf);
        // The length helper receives no direction, so the ends must be passed in counter-clockwise
        // order; otherwise a clockwise arc would be measured as the rest of its circle.
        sum += ge_get_len_arc(e->cx, e->cy, s->x, s->y, f->x, f->y);
    }
    return sum;
}

int QnGePointInDomain::Test_CrossRegon_Domain_Circle(int count, QnGeDomainEdge* edges, double cx,
                                                     double cy, double r, double tol)
{
    if (count <= 0 || !edges)
        return 0;
    if (Point_In_Domain(count, edges, cx, cy, tol))
        return 1;
    for (int i = 0; i < count; ++i) {
        const double d = dist2d(cx, cy, edges[i].x, edges[i].y);
        // True only for a vertex within tol of the circumference, not for one well inside the
        // circle.
        if (d + tol >= r && r >= d - tol)
            return 1;
    }
    // An outline lying wholly within the circle but away from its centre passes both checks above
    // unnoticed, so that case rests on these edge tests.
    for (int i = 0; i < count; ++i) {
        const QnGeDomainEdge* e = &edges[i];
        const QnGeDomainEdge* n = nextOf(i, count, edges);
        if (e->kind != 0) {
            const QnGeDomainEdge *s, *f;
            double ts, tf;
            arcAngles(e, n, s, f, ts, tf);
            const double ar = dist2d(e->cx, e->cy, s->x, s->y);
            if (ge_test_cross_region_circle_arc(cx, cy, r, e->cx, e->cy, ar, ts, tf, tol))
                return 1;
        } else if (ge_test_cross_region_circle_line_section(cx, cy, r, e->x, e->y, n->x, n->y,
                                                            tol)) {
            return 1;
        }
    }
    return 0;
}

int QnGePointInDomain::Test_CrossRegon_Domain_Rect(int count, QnGeDomainEdge* edges, double* xs,
                                                   double* ys, double tol)
{
    if (count <= 0 || !edges)
        return 0;
    // Corners in the outline and vertices in the rectangle cover one shape containing the other.
    // The edge pairs below are still needed for shapes that cross like a plus sign, with no corner
    // inside the other.
    for (int k = 0; k < 4; ++k)
        if (Point_In_Domain(count, edges, xs[k], ys[k], tol))
            return 1;
    for (int i = 0; i < count; ++i)
        if (ge_test_point_in_tu_polygon(edges[i].x, edges[i].y, 4, xs, ys, tol))
            return 1;
    for (int i = 0; i < count; ++i) {
        const QnGeDomainEdge* e = &edges[i];
        const QnGeDomainEdge* n = nextOf(i, count, edges);
        for (int k = 0; k < 4; ++k) {
            // Wraps 3 back to 0 to close the rectangle, so xs and ys must list the corners in
            // order around it.
            const int k2 = (k + 1) & 3;
            if (e->kind != 0) {
                const QnGeDomainEdge *s, *f;
                double ts, tf;
                arcAngles(e, n, s, f, ts, tf);
                const double ar = dist2d(e->cx, e->cy, s->x, s->y);
                if (ge_test_cross_region_line_section_arc(xs[k], ys[k], xs[k2], ys[k2], e->cx,
                                                          e->cy, ar, ts, tf, tol))
                    return 1;
            } else if (ge_test_cross_region_line_section_line_section(
                           xs[k], ys[k], xs[k2], ys[k2], e->x, e->y, n->x, n->y, tol)) {
                return 1;
            }
        }
    }
    return 0;
}

int QnGePointInDomain::Test_CrossRegon_Domain_Domain(int count, QnGeDomainEdge* edges, int count2,
                                                     QnGeDomainEdge* edges2, double tol)
{
    if (count <= 0 || !edges || count2 <= 0 || !edges2)
        return 0;
    // Checking both directions finds an outline nested in the other whichever is larger. These
    // calls replace the member box, which afterwards belongs to the outline tested last.
    for (int i = 0; i < count2; ++i)
        if (Point_In_Domain(count, edges, edges2[i].x, edges2[i].y, tol))
            return 1;
    for (int i = 0; i < count; ++i)
        if (Point_In_Domain(count2, edges2, edges[i].x, edges[i].y, tol))
            return 1;
    for (int i = 0; i < count; ++i) {
        const QnGeDomainEdge* a = &edges[i];
        const QnGeDomainEdge* an = nextOf(i, count, edges);
        // The arc data of a is worked out once and reused against all edges of the second outline;
        // for a straight edge the zeros are not read.
        double as = 0, af = 0, ar = 0;
        if (a->kind != 0) {
            const QnGeDomainEdge *s, *f;
            arcAngles(a, an, s, f, as, af);
            ar = dist2d(a->cx, a->cy, s->x, s->y);
        }
        for (int j = 0; j < count2; ++j) {
            const QnGeDomainEdge* b = &edges2[j];
            const QnGeDomainEdge* bn = nextOf(j, count2, edges2);
            int hit;
            if (b->kind != 0) {
                const QnGeDomainEdge *s, *f;
                double bs, bf;
                arcAngles(b, bn, s, f, bs, bf);
                const double br = dist2d(b->cx, b->cy, s->x, s->y);
                // The mixed helper takes the straight edge first and the arc second, so the
                // operands trade places depending on which outline supplies the arc.
                hit = a->kind != 0 ? ge_test_cross_region_arc_arc(a->cx, a->cy, ar, as, af, b->cx,
                                                                  b->cy, br, bs, bf, tol)
                                   : ge_test_cross_region_line_section_arc(
                                         a->x, a->y, an->x, an->y, b->cx, b->cy, br, bs, bf, tol);
            } else {
                hit = a->kind != 0 ? ge_test_cross_region_line_section_arc(
                                         b->x, b->y, bn->x, bn->y, a->cx, a->cy, ar, as, af, tol)
                                   : ge_test_cross_region_line_section_line_section(
                                         a->x, a->y, an->x, an->y, b->x, b->y, bn->x, bn->y, tol);
            }
            if (hit)
                return 1;
        }
    }
    return 0;
}
