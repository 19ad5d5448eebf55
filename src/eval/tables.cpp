#include "eval/tables.h"

// Material by piece type; the colour indices 0 and 1 and the king are worth nothing.
constexpr int16_t PieceValue[8] = {0, 0, 100, 400, 400, 600, 1200, 0};

// Placement by type, read at tableIndex(colour, square): row 0 is the side's far rank, row 7 its
// own back rank. The colour slices and the king slice are zero.
constexpr int16_t PieceSquare[8][64] = {
    {0},
    {0},
    // PAWN
    {
          0,   0,   0,   0,   0,   0,   0,   0,
         50,  50,  50,  50,  50,  50,  50,  50,
         30,  30,  30,  30,  30,  30,  30,  30,
          5,   5,   5,  10,  10,   5,   5,   5,
          3,   3,   3,   8,   8,   3,   3,   3,
          2,   2,   2,   2,   2,   2,   2,   2,
          0,   0,   0,  -5,  -5,   0,   0,   0,
          0,   0,   0,   0,   0,   0,   0,   0,
    },
    // KNIGHT
    {
        -50, -40, -30, -30, -30, -30, -40, -50,
        -40, -20,   0,   0,   0,   0, -20, -40,
        -30,   0,  10,  15,  15,  10,   0, -30,
        -30,   5,  15,  20,  20,  15,   5, -30,
        -30,   0,  15,  20,  20,  15,   0, -30,
        -30,   5,  10,  15,  15,  10,   5, -30,
        -40, -20,   0,   5,   5,   0, -20, -40,
        -50, -40, -30, -30, -30, -30, -40, -50,
    },
    // BISHOP
    {
        -20, -10, -10, -10, -10, -10, -10, -20,
        -10,   0,   0,   0,   0,   0,   0, -10,
        -10,   0,   5,  10,  10,   5,   0, -10,
        -10,   5,   5,  10,  10,   5,   5, -10,
        -10,   0,  10,  10,  10,  10,   0, -10,
        -10,  10,  10,  10,  10,  10,  10, -10,
        -10,   5,   0,   0,   0,   0,   5, -10,
        -20, -10, -10, -10, -10, -10, -10, -20,
    },
    // ROOK
    {
          0,   0,   0,   0,   0,   0,   0,   0,
          5,  10,  10,  10,  10,  10,  10,   5,
         -5,   0,   0,   0,   0,   0,   0,  -5,
         -5,   0,   0,   0,   0,   0,   0,  -5,
         -5,   0,   0,   0,   0,   0,   0,  -5,
         -5,   0,   0,   0,   0,   0,   0,  -5,
         -5,   0,   0,   0,   0,   0,   0,  -5,
          0,   0,   0,   5,   5,   0,   0,   0,
    },
    // QUEEN
    {
        -20, -10, -10,  -5,  -5, -10, -10, -20,
        -10,   0,   0,   0,   0,   0,   0, -10,
        -10,   0,   5,   5,   5,   5,   0, -10,
         -5,   0,   5,   5,   5,   5,   0,  -5,
         -5,   0,   5,   5,   5,   5,   0,  -5,
        -10,   0,   5,   5,   5,   5,   0, -10,
        -10,   0,   0,   0,   0,   0,   0, -10,
        -20, -10, -10,  -5,  -5, -10, -10, -20,
    },
    // KING
    {0},
};

// Added for every man, the king included, at the same index.
constexpr int16_t SquareBonus[64] = {
    0, 0,  5,  5,  5,  5, 0, 0,
    5, 0,  5,  5,  5,  5, 0, 5,
    0, 0, 10,  5,  5, 10, 0, 0,
    0, 5,  5, 10, 10,  5, 5, 0,
    0, 5,  5, 10, 10,  5, 5, 0,
    0, 0, 10,  5,  5, 10, 0, 0,
    0, 0,  5,  5,  5,  5, 0, 0,
    0, 0,  5,  5,  5,  5, 0, 0,
};

static constexpr PlacementTable buildPlacementTable() {
    PlacementTable table{};
    for (Colour c = WHITE; c <= BLACK; ++c)
        for (PieceType t = 0; t < 8; ++t)
            for (Square s = 0; s < 64; ++s) {
                const int i = tableIndex(c, s);
                table.value[c][t][s] = int16_t(PieceValue[t] + PieceSquare[t][i] + SquareBonus[i]);
            }
    return table;
}

// Built by the compiler, so nothing needs initialising at start-up.
constexpr PlacementTable Placement = buildPlacementTable();
