// Leaf counts of the legal move tree, the self-test of generation and make/unmake.
#pragma once

#include "board/types.h"

// The number of positions reached at targetDepth from a node at depth, side to move, reached by
// lastMove (0 at the root: no en passant there). The board is restored on return.
uint64_t perft(Position& pos, PieceMap pieceMap, Colour side, int depth, int targetDepth,
               Move lastMove);

// The number of positions depth plies below pos by the rules of chess (generateChessMoves): the
// counts that published tables give. The board is restored on return.
uint64_t perftByRules(Position& pos, PieceMap pieceMap, Colour side, int depth, Move lastMove);
