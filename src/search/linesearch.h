// How a shown line goes on where the search's own line and the table's moves end: a small
// alpha-beta search of its own from the line's last position, for the depth the line still lacks.
// It works on a copy of the position and reads the transposition table for its first moves and,
// away from its line, for cut-offs; it writes nothing the search decides by: no table entry, no
// killer or counter move, no node count. Only the key history above the ply it is given changes,
// as every search's does.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/line.h"

struct LineSearchRequest {
    const Position* pos;
    const int64_t* pieceMap;
    Colour side;          // to move at pos
    Move lastMove;        // the move that led to pos (en passant)
    int ply;              // the absolute ply of pos: the key history up to ply - 1 holds its past
    int depth;            // the depth the line lacks: the search deepens up to it
    int leastDepth;       // the search goes at least this deep, its node budget spent or not
                          // (within a fixed bound of positions far above any budget)
    uint64_t nodeBudget;  // no deeper iteration starts beyond this many positions
};

// The principal line of the deepest iteration completed, at most room moves, into moves; returns
// its length. A line ends early only where the game does: mate, stalemate or a third occurrence.
int searchLineEnd(const LineSearchRequest& request, Move* moves, int room);
