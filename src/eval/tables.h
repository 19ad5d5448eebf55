// Values of the men by type and square.
#pragma once

#include "board/types.h"

extern const int16_t PieceValue[8];
extern const int16_t PieceSquare[8][64];
extern const int16_t SquareBonus[64];

// The table index of square s for a man of colour c: the tables are printed from the side's far
// rank down to its own back rank.
constexpr int tableIndex(Colour c, Square s) { return c == WHITE ? s ^ 63 : s ^ 7; }

// The three tables summed once for every colour, type and square:
// value[c][t][s] = PieceValue[t] + PieceSquare[t][i] + SquareBonus[i], i = tableIndex(c, s).
struct PlacementTable {
    int16_t value[2][8][64];
};
extern const PlacementTable Placement;

// V(t, s) for a man of type t and colour c on s.
inline int placementValue(PieceType t, Colour c, Square s) { return Placement.value[c][t][s]; }
