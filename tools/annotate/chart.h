// The chart of a game's evaluation as SVG: white's view over the moves, clipped at +-10 pawns
// (mates at the edge), the marks drawn on it, the players and the result above.
#pragma once

#include <string>
#include <vector>

#include "annotate/annotate.h"

struct ChartPoint {
    double pawns;     // white's view, clipped to -10..10
    Mark mark;        // the mark of the move that led here
    std::string label;  // "12... Nf7"
};

// points[0] is the position before the first analysed move.
std::string chartSvg(const std::string& white, const std::string& black, const std::string& result,
                     const std::vector<ChartPoint>& points);
