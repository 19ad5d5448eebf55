// Position setup from a setboard line, and the board diagram.
#pragma once

#include "board/types.h"

// Reads "setboard BOARD SIDE CASTLING EN-PASSANT [HALFMOVES MOVENUMBER]". On success writes the
// position (with its key), the piece map and the side to move and returns true. When the text is
// not a usable position (a missing board or side field, a rank of more or fewer than eight squares,
// not eight ranks, not exactly one king a side, a pawn on the first or last rank, the side not to
// move in check) it returns false and writes nothing. An unrecognised side letter keeps side as
// passed in. The castling field grants each of K, Q, k, q wherever it stands; the en-passant field
// only adds its file's key when a pawn of the side to move can take on that square.
bool setupPosition(const char* line, Position& pos, PieceMap pieceMap, Colour& side);

// The nine-line diagram, each line a comment for xboard; flushes standard output.
void printBoard(const Position& pos, const PieceMap pieceMap);
