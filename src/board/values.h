// Values of the men by type and square: the evaluation's material and placement tables. They live
// with the board because the board keeps each side's sum of them up to date as the men move.
#pragma once

#include "board/bitboard.h"
#include "board/types.h"

// Material by piece type; the colour indices 0 and 1 and the king are worth nothing.
inline constexpr int16_t PieceValue[8] = {0, 0, 100, 400, 400, 600, 1200, 0};

// Placement by type, read at tableIndex(colour, square): row 0 is the side's far rank, row 7 its
// own back rank. The colour slices and the king slice are zero.
inline constexpr int16_t PieceSquare[8][64] = {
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
inline constexpr int16_t SquareBonus[64] = {
    0, 0,  5,  5,  5,  5, 0, 0,
    5, 0,  5,  5,  5,  5, 0, 5,
    0, 0, 10,  5,  5, 10, 0, 0,
    0, 5,  5, 10, 10,  5, 5, 0,
    0, 5,  5, 10, 10,  5, 5, 0,
    0, 0, 10,  5,  5, 10, 0, 0,
    0, 0,  5,  5,  5,  5, 0, 0,
    0, 0,  5,  5,  5,  5, 0, 0,
};

// The table index of square s for a man of colour c: the tables are printed from the side's far
// rank down to its own back rank.
constexpr int tableIndex(Colour c, Square s) { return c == WHITE ? s ^ 63 : s ^ 7; }

// The three tables summed once for every colour, type and square:
// value[c][t][s] = PieceValue[t] + PieceSquare[t][i] + SquareBonus[i], i = tableIndex(c, s).
struct PlacementTable {
    int16_t value[2][8][64];
};

constexpr PlacementTable buildPlacementTable() {
    PlacementTable table{};
    for (Colour c = WHITE; c <= BLACK; ++c)
        for (PieceType t = 0; t < 8; ++t)
            for (Square s = 0; s < 64; ++s) {
                const int i = tableIndex(c, s);
                table.value[c][t][s] = int16_t(PieceValue[t] + PieceSquare[t][i] + SquareBonus[i]);
            }
    return table;
}

// Built by the compiler: nothing to initialise at start-up.
inline constexpr PlacementTable Placement = buildPlacementTable();

// V(t, s) for a man of type t and colour c on s.
inline int placementValue(PieceType t, Colour c, Square s) { return Placement.value[c][t][s]; }

constexpr int ENEMY_HALF_BONUS = 10;
constexpr int BLOCKED_PAWN_PENALTY = 10;

// What a man of colour c and type t on s adds to the evaluation from c's own view: its placement
// value, plus ENEMY_HALF_BONUS on the opponent's half of the board. Of the evaluation only the
// blocked-pawn test lies outside it.
struct ManValueTable {
    int16_t value[2][8][64];
};

constexpr ManValueTable buildManValueTable() {
    ManValueTable table{};
    for (Colour c = WHITE; c <= BLACK; ++c)
        for (PieceType t = 0; t < 8; ++t)
            for (Square s = 0; s < 64; ++s) {
                const bool enemyHalf = c == WHITE ? s >= 32 : s < 32;
                table.value[c][t][s] =
                    int16_t(Placement.value[c][t][s] + (enemyHalf ? ENEMY_HALF_BONUS : 0));
            }
    return table;
}

inline constexpr ManValueTable ManValue = buildManValueTable();

inline int manValue(PieceType t, Colour c, Square s) { return ManValue.value[c][t][s]; }

// The man values of all of colour c's men, counted from scratch: what Position::manValueSum[c]
// holds once set up, and keeps through makeMove and unmakeMove with key work.
inline int32_t computeManValueSum(const Position& pos, Colour c) {
    int32_t sum = 0;
    for (PieceType t = PAWN; t <= KING; ++t) {
        Bitboard men = pos.sets[t] & pos.sets[c];
        while (men) sum += manValue(t, c, popLowestSquare(men));
    }
    return sum;
}
