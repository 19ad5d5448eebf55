// Move generation: the exact legal list, and the search's pseudo-legal captures and quiet moves.
// Every list is written from index 0 into a caller's MoveList, scored and sorted best first.
#pragma once

#include "board/types.h"

// Every legal move of side (promotions to a queen only; castling also needs every square from the
// king to its rook unattacked, board/castling.h). lastMove offers en passant; 0 for none.
// The board is only read. Returns the count.
int generateLegalMoves(Position& pos, PieceMap pieceMap, Move* list, Colour side, Move lastMove);

// All captures of side, capturing queen promotions and legal en-passant captures included.
// Only en passant is tested for legality.
int generateCaptures(Position& pos, PieceMap pieceMap, Move* list, Colour side, Move lastMove);

// All non-captures of side, push promotions (to a queen) and castling included, keyed by the
// killers of ply and the counter move to lastMove. Not tested for legality except castling.
int generateQuietMoves(const Position& pos, const PieceMap pieceMap, Move* list, Colour side,
                       Move lastMove, int ply);

// True when generateLegalMoves with no last move would list at least one move; stops at the first.
bool hasLegalMove(const Position& pos, Colour side);

// Every legal move of side by the rules of chess: the engine's moves, under-promotions added, and
// castling whenever the king is not in check and passes over and lands on no attacked square.
// Not sorted, no ordering keys. The board is only read. Returns the count.
int generateChessMoves(Position& pos, PieceMap pieceMap, Move* list, Colour side, Move lastMove);
