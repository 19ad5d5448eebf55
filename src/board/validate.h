// The expensive invariant check of the board, for tests and debug builds.
#pragma once

#include "board/types.h"

// True when the colour sets are disjoint, the type sets are disjoint and cover exactly the men,
// the piece map agrees with the sets square by square, castleRights uses only its low 4 bits and
// every castling right has its king and its rook on their home squares.
bool boardIsConsistent(const Position& pos, const PieceMap pieceMap);

// True when both running man-value sums equal their count from scratch (they are kept by setup and
// by make and unmake with key work only).
bool manValueSumsAreExact(const Position& pos);

// The rights among rights whose king and rook both stand on their home squares: the others cannot
// be used, and a move keeps a right only as long as both stay there.
uint64_t rightsWithMenAtHome(uint64_t rights, const Position& pos);
