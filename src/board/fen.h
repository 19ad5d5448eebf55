// Position setup from a setboard line, and the board diagram.
#pragma once

#include "board/types.h"

// Reads "setboard BOARD SIDE CASTLING EN-PASSANT [HALFMOVES MOVENUMBER]". On success writes the
// position (with its key), the piece map and the side to move, and, when lastMove is given, the
// move the en-passant field stands for, and returns true. When the text is not a usable position
// (a missing board or side field, a side other than w or b, a rank of more or fewer than eight
// squares, not eight ranks, not exactly one king a side, a pawn on the first or last rank, the
// side not to move in check) it returns false and writes nothing.
// The castling field may be written as X-FEN (KQkq, with a rook's file letter where another rook
// stands outside it) or as Shredder-FEN (the rooks' file letters, HAha); each right is granted only
// while that king and that rook stand on their first rank, and the position's castling layout
// (board/types.h) is set from where they stand. The en-passant field names the square passed over by the
// double push that led to the position: *lastMove is that push when the pushed pawn stands in
// front of the square and the squares it crossed are empty, else 0. The key is the key with that
// last move, so it holds the file's en-passant key when a pawn of the side to move stands beside.
bool setupPosition(const char* line, Position& pos, PieceMap pieceMap, Colour& side,
                   Move* lastMove = nullptr);

// The nine-line diagram, each line a comment for xboard; flushes standard output.
void printBoard(const Position& pos, const PieceMap pieceMap);
