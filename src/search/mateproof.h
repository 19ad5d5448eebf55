// Exact distances to mate, for what the thinking lines show. The search scores every mate the
// same (MATE_SCORE and the game's ply): it knows that a side mates, not how soon. A small
// full-width search of its own counts the moves: it tries every legal move (underpromotions too),
// takes a third occurrence of a position as a draw as the search does, and answers only what it
// has proved. It works on a copy of the position and writes nothing but the key history above
// the ply it is given: no table, no killer, no node count of the search.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/line.h"

// The longest mate the proofs look for, in moves of the side that mates.
constexpr int MAX_PROOF_MOVES = 16;

struct MateProofRequest {
    const Position* pos;
    const int64_t* pieceMap;
    Colour side;         // to move at pos
    Move lastMove;       // the move that led to pos (en passant)
    int ply;             // the absolute ply of pos: the key history up to ply - 1 is the game's line
    int maxMoves;        // give up beyond this many moves
    uint64_t nodeBudget; // give up after this many positions
    const LineRecord* hint;  // a line from pos expected to be good for both sides, tried first; may be null
    // Above 0: give up once this many seconds have passed since the search began (the search's
    // own budget holds as well).
    double deadline = 0.0;
};

// The fewest moves in which the side to move at pos mates against every defence, proved, with the
// line of such a mate against the longest defence in line (when line is not null and the budget
// lasts; line->length is 0 otherwise). 0 when no mate within maxMoves could be proved, or the
// budget, the time budget of the search or a stop from the input cut the proof short.
int proveMateIn(const MateProofRequest& request, LineRecord* line);

// The side to move at pos is mated: the fewest moves in which the other side mates against the
// longest defence, proved (0 when it is checkmated already), with such a line. -1 when it could
// not be proved, as above.
int proveMatedIn(const MateProofRequest& request, LineRecord* line);
