// The static evaluation and the checkmate test.
#pragma once

#include "board/types.h"
#include "board/values.h"

// True when side, in check (sideInCheck nonzero), has no legal move; false at once otherwise.
// En-passant replies are not known here (no last move).
bool isCheckmate(Position& pos, PieceMap pieceMap, Colour side, int sideInCheck);

// White-positive score: material, placement, the enemy-half bonus and the blocked-pawn penalty.
// With sideInCheck nonzero a mated side gets -(MATE_SCORE + GamePly) from its own view.
Score evaluate(Position& pos, PieceMap pieceMap, Colour side, int sideInCheck);
