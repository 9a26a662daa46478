/*
 * Finds the edges that have a triangle on one side only and joins them into polylines. Joining
 * takes three passes: chains grow through vertices where exactly two border edges meet, chains
 * sharing both end vertices are paired into loops, and what is left is joined greedily end to end.
 * Vertices are matched by address, not by position, so two vertices at the same place do not
 * connect. The results collect in m_borders, which getMainBorder fills on demand when it is empty.
 */
#include "CQnMeshQuery.h"

#include "VertexThinning.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;

namespace QmdTriMesh {

namespace {

using Chain = std::vector<MeshVertex*>;

// Orders by x, then y, then z; two different vertices at the same position are equal here, neither
// being less.
bool pointLess(const MeshVertex* a, const MeshVertex* b)
{
    return std::tie(a->x, a->y, a->z) < std::tie(b->x, b->y, b->z);
}

// A closed chain arrives in two forms: with its first vertex repeated at the end when extend or
// the last pass closed it, and without the repeat when two chains were paired.
CGeoPolyline3d toPolyline(const Chain& chain, bool close)
{
    std::vector<CGeoPoint3d> pts;
    pts.reserve(chain.size() + 1);
    for (const MeshVertex* v : chain)
        pts.push_back(v->point());
    CGeoPolyline3d line(pts);
    if (close)
        line.setClosed(true);
    return line;
}

struct Linker {
    // Held by reference, while used and incident hold positions in it, so the list must outlive
    // the linker and keep its order.
    const std::vector<BorderEdge>& edges;
    std::vector<char> used;
    std::unordered_map<const MeshVertex*, std::vector<size_t>> incident;
    // Counts all border edges at a vertex and is not lowered as edges are used, so a branching
    // vertex stays an end throughout.
    std::unordered_map<const MeshVertex*, int> degree;

    explicit Linker(const std::vector<BorderEdge>& e) : edges(e), used(e.size(), 0)
    {
        for (size_t i = 0; i < edges.size(); ++i) {
            incident[edges[i].a].push_back(i);
            incident[edges[i].b].push_back(i);
            ++degree[edges[i].a];
            ++degree[edges[i].b];
        }
    }

    bool isEnd(const MeshVertex* v) const { return degree.at(v) != 2; }

    // The one unused edge at v, or null when there is none or several.
    const MeshVertex* onlyNext(const MeshVertex* v, size_t& which) const
    {
        const MeshVertex* found = nullptr;
        int count = 0;
        for (size_t i : incident.at(v)) {
            if (used[i])
                continue;
            ++count;
            // Written for each unused edge, even when the answer turns out null, so callers may
            // read it only after a non-null result.
            which = i;
            found = edges[i].a == v ? edges[i].b : edges[i].a;
        }
        return count == 1 ? found : nullptr;
    }

    // Adds at most one edge at each end per round and stops at vertices whose degree is not 2. For
    // a square 1-2-3-4 started as [1,2], the rounds give [4,1,2], [4,1,2,3] and then [3,4,1,2,3],
    // where the new head meets the tail and closes the chain.
    void extend(Chain& chain, bool& closed)
    {
        closed = chain.front() == chain.back();
        if (closed)
            return;
        while (true) {
            MeshVertex* head = chain.front();
            MeshVertex* tail = chain.back();
            if (isEnd(head) && isEnd(tail))
                return;
            bool grew = false;
            size_t which = 0;
            if (!isEnd(head)) {
                if (const MeshVertex* n = onlyNext(head, which)) {
                    used[which] = 1;
                    chain.insert(chain.begin(), const_cast<MeshVertex*>(n));
                    grew = true;
                    if (n == tail) {
                        closed = true;
                        return;
                    }
                }
            }
            // The head may just have moved, and the closing test for the tail must compare with
            // the new one.
            head = chain.front();
            if (!isEnd(tail)) {
                if (const MeshVertex* n = onlyNext(tail, which)) {
                    used[which] = 1;
                    chain.push_back(const_cast<MeshVertex*>(n));
                    grew = true;
                    if (n == head) {
                        closed = true;
                        return;
                    }
                }
            }
            if (!grew)
                return;
        }
    }
};

} // namespace

// The store is not owned, so only the pointer is dropped.
CQnMeshQuery::~CQnMeshQuery() { m_store = nullptr; }

void CQnMeshQuery::collectBorderEdges(std::vector<BorderEdge>& out) const
{
    if (!m_store)
        return;
    for (const MeshTriangle* t : m_store->triangles())
        for (const MeshEdge* e : t->e)
            if (e && (!e->t0 || !e->t1))
                out.push_back(BorderEdge{e->end0, e->end1});
}

bool CQnMeshQuery::linkBorderEdges(const std::vector<BorderEdge>& input,
                                   std::vector<CGeoPolyline3d>& out)
{
    if (input.empty())
        return false;
    // A copy, because the ends are swapped and the list is sorted while the caller's list is
    // const.
    std::vector<BorderEdge> edges = input;
    for (BorderEdge& e : edges)
        if (e.a->x > e.b->x)
            std::swap(e.a, e.b);
    // By the first end's x, an edge sharing its first end by the other end's
    // x (an exact order; ties between different vertices by position).
    std::sort(edges.begin(), edges.end(), [](const BorderEdge& l, const BorderEdge& r) {
        if (l.a != r.a) {
            if (l.a->x != r.a->x)
                return l.a->x < r.a->x;
            if (pointLess(l.a, r.a) || pointLess(r.a, l.a))
                return pointLess(l.a, r.a);
            // Different vertices at one position are told apart by address, so that edges starting
            // at the same vertex still stand together.
            return std::less<const MeshVertex*>()(l.a, r.a);
        }
        if (l.b->x != r.b->x)
            return l.b->x < r.b->x;
        return pointLess(l.b, r.b);
    });

    // Built only after the sort, since it records edges by their position in the list.
    Linker link(edges);
    std::vector<Chain> open;
    for (size_t i = 0; i < edges.size(); ++i) {
        if (link.used[i])
            continue;
        Chain chain{edges[i].a, edges[i].b};
        link.used[i] = 1;
        bool closed = false;
        link.extend(chain, closed);
        if (closed)
            out.push_back(toPolyline(chain, true));
        else
            open.push_back(std::move(chain));
    }

    // Pairing chains that join the same two end vertices.
    long i = static_cast<long>(open.size()) - 1;
    // Runs from the last chain down, comparing each with all those below it. With a = P,Q,R and b
    // = P,S,R the loop becomes P,Q,R,S: the inner part of b is added backwards when both run the
    // same way, forwards otherwise.
    while (i >= 1) {
        bool matched = false;
        for (long j = i - 1; j >= 0; --j) {
            Chain& a = open[static_cast<size_t>(i)];
            const Chain& b = open[static_cast<size_t>(j)];
            const bool same = a.front() == b.front() && a.back() == b.back();
            const bool reversed = a.front() == b.back() && a.back() == b.front();
            if (!same && !reversed)
                continue;
            if (b.size() > 2) {
                if (same)
                    a.insert(a.end(), b.rbegin() + 1, b.rend() - 1);
                else
                    a.insert(a.end(), b.begin() + 1, b.end() - 1);
            }
            out.push_back(toPolyline(a, true));
            // The higher position goes first, so that j still names the right chain.
            open.erase(open.begin() + i);
            open.erase(open.begin() + j);
            // Two chains are gone from i and below, so the next one to examine has moved: with i =
            // 5 and j = 2, the old chain 4 now stands at 3.
            i = std::min(i - 2, static_cast<long>(open.size()) - 1);
            matched = true;
            break;
        }
        if (!matched)
            --i;
    }

    if (open.size() == 1) {
        out.push_back(toPolyline(open[0], false));
        return true;
    }
    if (open.empty())
        return true;
    // Sorting by end positions settles which chain starts a path and which candidate is tried
    // first at a branch.
    std::sort(open.begin(), open.end(), [](const Chain& l, const Chain& r) {
        if (l.front() != r.front())
            return pointLess(l.front(), r.front());
        return pointLess(l.back(), r.back());
    });
    std::vector<char> usedChain(open.size(), 0);
    for (size_t s = 0; s < open.size(); ++s) {
        if (usedChain[s])
            continue;
        Chain path = open[s];
        usedChain[s] = 1;
        bool closed = false;
        bool frontMay = true, backMay = true;
        // An end that finds no partner in a full sweep is given up for good: it has not moved, and
        // chains only ever leave the unused set.
        while ((frontMay || backMay) && !closed) {
            bool frontGrew = false, backGrew = false;
            for (size_t k = 0; k < open.size() && !closed; ++k) {
                if (usedChain[k])
                    continue;
                const Chain& c = open[k];
                bool taken = false;
                if (frontMay && !frontGrew) {
                    if (c.front() == path.front()) {
                        // The shared vertex is left out of the inserted part: path B,C with c =
                        // B,A becomes A,B,C.
                        path.insert(path.begin(), c.rbegin(), c.rend() - 1);
                        taken = true;
                    } else if (c.back() == path.front()) {
                        path.insert(path.begin(), c.begin(), c.end() - 1);
                        taken = true;
                    }
                    if (taken) {
                        usedChain[k] = 1;
                        frontGrew = true;
                        if (path.front() == path.back())
                            closed = true;
                    }
                }
                if (!taken && !closed && backMay && !backGrew) {
                    if (c.front() == path.back()) {
                        path.insert(path.end(), c.begin() + 1, c.end());
                        taken = true;
                    } else if (c.back() == path.back()) {
                        path.insert(path.end(), c.rbegin() + 1, c.rend());
                        taken = true;
                    }
                    if (taken) {
                        usedChain[k] = 1;
                        backGrew = true;
                        if (path.front() == path.back())
                            closed = true;
                    }
                }
                if (frontGrew && backGrew)
                    break;
            }
            frontMay = frontGrew;
            backMay = backGrew;
        }
        out.push_back(toPolyline(path, closed));
    }
    return true;
}

void CQnMeshQuery::buildBorders()
{
    std::vector<BorderEdge> edges;
    collectBorderEdges(edges);
    if (edges.empty())
        return;
    // Borders from earlier calls stay as they are; only those appended now are normalised.
    const size_t first = m_borders.size();
    linkBorderEdges(edges, m_borders);
    for (size_t k = m_borders.size(); k > first; --k)
        normaliseClosedBorder(m_borders[k - 1]);
}

bool CQnMeshQuery::getMainBorder(CGeoPolyline3d& out)
{
    if (m_borders.empty())
        buildBorders();
    if (m_borders.empty())
        return false;
    size_t best = 0;
    // The strict comparison keeps the first of equally long borders.
    for (size_t k = 1; k < m_borders.size(); ++k)
        if (m_borders[k].controlPoints().size() > m_borders[best].controlPoints().size())
            best = k;
    // The caller may have passed a stored border itself, which then needs no copy.
    if (&out != &m_borders[best])
        out = m_borders[best];
    // The result is marked closed even when the chosen border was linked as an open chain.
    out.setClosed(true);
    return true;
}

} // namespace QmdTriMesh
