// Attack and step tables, built once at start-up and read-only afterwards.
#pragma once

#include "board/types.h"

// Step kinds: 0 none, 1 white pawn push, 2 white pawn captures, 3 black pawn push,
// 4 black pawn captures, 5 knight, 6 king.
constexpr int STEP_KINDS = 7;
constexpr int STEP_WHITE_PUSH = 1;
constexpr int STEP_WHITE_CAPTURE = 2;
constexpr int STEP_BLACK_PUSH = 3;
constexpr int STEP_BLACK_CAPTURE = 4;
constexpr int STEP_KNIGHT = 5;
constexpr int STEP_KING = 6;

// StepTargets[k][s]: squares reached from s by the steps of kind k.
// StepSources[k][s]: squares from which the steps of kind k reach s.
extern Bitboard StepTargets[STEP_KINDS][64];
extern Bitboard StepSources[STEP_KINDS][64];

constexpr int ROOK_TABLE_SIZE = 102400;
constexpr int BISHOP_TABLE_SIZE = 5248;

extern Bitboard RookMask[64];
extern Bitboard BishopMask[64];
extern const uint64_t RookMagic[64];
extern const uint64_t BishopMagic[64];
extern int RookShift[64];
extern int BishopShift[64];
extern int RookOffset[64];
extern int BishopOffset[64];
extern Bitboard RookAttacks[ROOK_TABLE_SIZE];
extern Bitboard BishopAttacks[BISHOP_TABLE_SIZE];

// The rook's and the bishop's lines from each square on the empty board.
extern Bitboard RookLines[64];
extern Bitboard BishopLines[64];

// Fills SingleBit and ClearBit, then the rook tables, then the bishop tables, then the lines.
void initBoardTables();

// Fills StepTargets and StepSources.
void initStepTables();

// Slider attacks from s over the occupancy: every square up to and including the first blocker
// in each direction, whatever its colour.
inline Bitboard rookAttacks(Square s, Bitboard occupancy) {
    return RookAttacks[RookOffset[s] + (((occupancy & RookMask[s]) * RookMagic[s]) >> RookShift[s])];
}

inline Bitboard bishopAttacks(Square s, Bitboard occupancy) {
    return BishopAttacks[BishopOffset[s] +
                         (((occupancy & BishopMask[s]) * BishopMagic[s]) >> BishopShift[s])];
}

// Ray-walking references for the magic lookups: slow, obviously right, for tests and table building.
Bitboard rookAttacksSlow(Square s, Bitboard occupancy);
Bitboard bishopAttacksSlow(Square s, Bitboard occupancy);
