#pragma once
// Joins the contour pieces of one level of a value-coloured mesh (one short
// segment per triangle that touches the level) into contour lines.
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "IsolineResult.h"

namespace lumevar {

// The key of a point: x, y and z with three decimals, no separators.
std::string contourKey(const QnGePoint& p);

class ContourTracer {
public:
    using Line = std::vector<QnGePoint>;

    // Adds the segment, unless a piece starting at the same place (by key)
    // is there already.
    void addPiece(const QnGePoint& start, const QnGePoint& end);
    size_t pieceCount() const { return m_pieces.size(); }

    // Every piece joined with the pieces it shares an end with, in the
    // order the pieces came: a line is start, inner points, end; a joint
    // where the line runs straight on is no inner point. A line starting
    // where an earlier one starts (by key) is handed to the duplicate
    // report and left out.
    std::vector<Line> trace(const std::function<void(const Line&)>& duplicate = nullptr);

private:
    QnGePoint* keep(const QnGePoint& p);
    // The first piece still free with an end at the key, or -1.
    int freePieceAt(const std::string& key) const;
    void extend(isolineResult& line, isolineResult& piece) const;

    std::deque<QnGePoint> m_ends;
    std::vector<isolineResult> m_pieces;
    std::vector<bool> m_taken;
    std::unordered_multimap<std::string, int> m_byEnd;
    std::unordered_map<std::string, int> m_byStart;
};

} // namespace lumevar
