// The line the search expects: a triangular table filled as scores improve inside the window.
// Row d holds, from its index d on, the moves the node at distance d from the root expects to be
// played from it: its best move so far, then the row of that move's child. Every alpha-beta node
// empties its row on entry, so a node that ends early (a table hit, the horizon, a cut-off, a
// repetition) leaves an empty line, and its parent's line ends there. Filling the table reads and
// changes nothing the search decides by.
#pragma once

#include "board/perthread.h"
#include "board/types.h"

// The longest line kept: nodes deeper than this below the root add nothing to it.
constexpr int MAX_LINE_PLIES = 128;

struct LineTableRecord {
    Move moves[MAX_LINE_PLIES][MAX_LINE_PLIES];
    int end[MAX_LINE_PLIES];  // row d holds moves[d][d .. end[d] - 1]
};
// One per search thread.
extern PER_THREAD LineTableRecord LineTable;

// A node at distance d from the root starts with an empty line (nodes outside the table keep none).
inline void emptyLine(int distance) {
    if (unsigned(distance) < unsigned(MAX_LINE_PLIES)) LineTable.end[distance] = distance;
}

// The node at distance d raised alpha with m: its line becomes m and the line of m's child.
inline void takeLine(int distance, Move m) {
    if (unsigned(distance) >= unsigned(MAX_LINE_PLIES)) return;
    Move* row = LineTable.moves[distance];
    row[distance] = m;
    const int child = distance + 1;
    int end = child;
    if (child < MAX_LINE_PLIES) {
        end = LineTable.end[child];
        const Move* childRow = LineTable.moves[child];
        for (int i = child; i < end; i++) row[i] = childRow[i];
    }
    LineTable.end[distance] = end;
}

// A line of moves from some position, for the root's moves and the reports.
struct LineRecord {
    int length;
    Move moves[MAX_LINE_PLIES];
};

// The line of the root move just searched: m, then what its child (distance 1) expects.
inline void takeRootLine(LineRecord& line, Move m) {
    line.moves[0] = m;
    const int end = LineTable.end[1];
    for (int i = 1; i < end; i++) line.moves[i] = LineTable.moves[1][i];
    line.length = end;
}
