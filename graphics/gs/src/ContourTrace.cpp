/*
 * Joins loose line pieces into polylines by matching their ends as rounded text. addPiece stores
 * the pieces and indexes them by end key; trace then starts from each untaken piece in insertion
 * order and lets extend grow it until no free piece touches either end. trace never resets the
 * taken marks, so a later call skips pieces already used.
 */
#include "ContourTrace.h"

#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "vyplat/Locale.h"

namespace lumevar {

namespace {

QnGeVector between(const QnGePoint& from, const QnGePoint& to)
{
    return QnGeVector(to.x - from.x, to.y - from.y, to.z - from.z);
}

// True when b continues a in the same direction (no turn, no reversal).
bool runsStraightOn(const QnGeVector& a, const QnGeVector& b)
{
    const double la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    const double lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    if (la == 0 || lb == 0)
        return true; // a zero stretch adds no corner
    const double cx = a.y * b.z - a.z * b.y, cy = a.z * b.x - a.x * b.z, cz = a.x * b.y - a.y * b.x;
    const double dot = a.x * b.x + a.y * b.y + a.z * b.z;
    // The cross product's length over la * lb is the sine of the angle, so the tolerance does not
    // depend on length; the positive dot product rules out a reversal.
    return dot > 0 && std::sqrt(cx * cx + cy * cy + cz * cz) <= 1e-9 * la * lb;
}

// Must follow every change of an end, because matching reads the texts and not the points.
void rekey(isolineResult& line)
{
    line.firstText = contourKey(*line.firstEnd);
    line.secondText = contourKey(*line.secondEnd);
    const QnGePoint& before =
        line.points.isEmpty() ? *line.firstEnd : line.points[line.points.length() - 1];
    line.direction = between(before, *line.secondEnd);
}

} // namespace

std::string contourKey(const QnGePoint& p)
{
    char text[96];
    // Exactly three decimals per number keep the joined text unambiguous without separators: (1,
    // 2, 3) gives "1.0002.0003.000". Points that round alike count as one.
    vyplat::c_snprintf(text, sizeof text, "%.3f%.3f%.3f", p.x, p.y, p.z);
    return text;
}

// Pieces hold the returned pointers, so m_ends must not move its elements when it grows.
QnGePoint* ContourTracer::keep(const QnGePoint& p)
{
    m_ends.push_back(p);
    return &m_ends.back();
}

void ContourTracer::addPiece(const QnGePoint& start, const QnGePoint& end)
{
    const std::string startKey = contourKey(start);
    // The first piece from a start key wins; a later one is dropped even if its end differs.
    if (m_byStart.count(startKey))
        return;
    isolineResult piece;
    piece.firstEnd = keep(start);
    piece.secondEnd = keep(end);
    rekey(piece);
    piece.secondInteger = 1;
    const int index = static_cast<int>(m_pieces.size());
    m_byStart.emplace(startKey, index);
    m_byEnd.emplace(piece.firstText, index);
    if (piece.secondText != piece.firstText)
        m_byEnd.emplace(piece.secondText, index);
    m_pieces.push_back(std::move(piece));
    m_taken.push_back(false);
}

// Picks the lowest free index, so junctions resolve by insertion order; -1 when none is free.
int ContourTracer::freePieceAt(const std::string& key) const
{
    int found = -1;
    const auto range = m_byEnd.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        if (!m_taken[it->second] && (found < 0 || it->second < found))
            found = it->second;
    return found;
}

void ContourTracer::extend(isolineResult& line, isolineResult& piece) const
{
    // Which end of the line the piece meets, and its far end.
    const bool atEnd = piece.firstText == line.secondText || piece.secondText == line.secondText;
    const std::string& shared = atEnd ? line.secondText : line.firstText;
    // Pieces may run either way: line A-B meeting piece C-B shares B, so the far end is the
    // piece's first end, C.
    QnGePoint* far = piece.firstText == shared ? piece.secondEnd : piece.firstEnd;
    if (atEnd) {
        const QnGePoint& before =
            line.points.isEmpty() ? *line.firstEnd : line.points[line.points.length() - 1];
        // The old end is stored only as a corner. From (0,0,0)-(1,0,0), going on to (2,0,0) stores
        // nothing, while turning to (1,1,0) stores (1,0,0).
        if (!runsStraightOn(between(before, *line.secondEnd), between(*line.secondEnd, *far)))
            line.points.append(*line.secondEnd);
        line.secondEnd = far;
    } else {
        const QnGePoint& after = line.points.isEmpty() ? *line.secondEnd : line.points[0];
        if (!runsStraightOn(between(after, *line.firstEnd), between(*line.firstEnd, *far)))
            line.points.insertAt(0, *line.firstEnd);
        line.firstEnd = far;
    }
    rekey(line);
}

std::vector<ContourTracer::Line>
ContourTracer::trace(const std::function<void(const Line&)>& duplicate)
{
    std::vector<Line> lines;
    std::unordered_set<std::string> starts;
    for (size_t first = 0; first < m_pieces.size(); ++first) {
        if (m_taken[first])
            continue;
        m_taken[first] = true;
        isolineResult line = m_pieces[first];
        for (;;) {
            int next = freePieceAt(line.secondText);
            if (next < 0)
                next = freePieceAt(line.firstText);
            if (next < 0)
                break;
            // Marking before extending means each round uses up one piece, so closed loops end
            // too, with matching first and last points.
            m_taken[static_cast<size_t>(next)] = true;
            extend(line, m_pieces[static_cast<size_t>(next)]);
        }
        Line points;
        points.reserve(static_cast<size_t>(line.points.length()) + 2);
        points.push_back(*line.firstEnd);
        for (int i = 0; i < line.points.length(); ++i)
            points.push_back(line.points[i]);
        points.push_back(*line.secondEnd);
        if (!starts.insert(line.firstText).second) {
            if (duplicate)
                duplicate(points);
            continue;
        }
        lines.push_back(std::move(points));
    }
    return lines;
}

} // namespace lumevar
