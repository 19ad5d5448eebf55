// The rules of chess, for the moves the engine is given rather than the ones it searches: the
// interface's moves, and the moves of the files the tools read (under-promotions, castling with
// the rook attacked).
#pragma once

#include "board/types.h"

constexpr Square NO_SQUARE = -1;

// The square passed over by lastMove when it was a double pawn push, else NO_SQUARE: the square
// on which the side now to move may take en passant.
Square enPassantTarget(Move lastMove);

// The move that text names for side when it is legal in pos by the rules of chess, else 0.
// text is four characters naming two squares a1..h8, and for a pawn reaching the last rank a fifth
// naming the new piece (q, r, b, n or capitals; a queen when it is left out). Castling is named
// as O-O or O-O-O (0-0, 0-0-0), as the king's two-square step from its start square (e1g1, e1c1),
// and in a Chess960 layout or game (chess960Game) as the king taking its own rook (e1h1,
// b1a1). epSquare is the square on
// which side may take en passant, NO_SQUARE for none. Castling is allowed whenever the king is not
// in check and does not pass over or land on an attacked square. Nothing past the end of text is
// read; pos and pieceMap are unchanged on return.
Move legalMoveFromText(const char* text, Position& pos, PieceMap pieceMap, Colour side,
                       Square epSquare, bool chess960Game = false);

// The move from `from` to `to` (promotion the new piece for a pawn reaching the last rank, EMPTY
// for a queen there and for any other move) when it is legal in pos by the rules of chess, else 0.
Move legalMove(Square from, Square to, PieceType promotion, Position& pos, PieceMap pieceMap,
               Colour side, Square epSquare);

// Every move legal for side in pos by the rules of chess, under-promotions included, into list;
// returns the count. In order of origin square, then destination, then queen, rook, bishop,
// knight; castling last, king side first. pos and pieceMap are unchanged on return.
int generateRuleMoves(Position& pos, PieceMap pieceMap, Move* list, Colour side, Square epSquare);
