// The static evaluation and the checkmate test.
#pragma once

#include "board/types.h"
#include "board/values.h"

// True when side, in check (sideInCheck nonzero), has no legal move; false at once otherwise.
// En-passant replies are not known here (no last move).
bool isCheckmate(Position& pos, PieceMap pieceMap, Colour side, int sideInCheck);

// Whether no sequence of moves can mate either side: kings alone, a king and one knight or bishop
// against a bare king, or kings and bishops only, every bishop on squares of one colour.
bool lacksMatingMaterial(const Position& pos);

// White-positive score: material, placement, the enemy-half bonus and the blocked-pawn penalty.
// With sideInCheck nonzero a mated side gets -(MATE_SCORE + GamePly) from its own view. A
// position without mating material scores 0, as a stalemate does: the game is drawn.
Score evaluate(Position& pos, PieceMap pieceMap, Colour side, int sideInCheck);
