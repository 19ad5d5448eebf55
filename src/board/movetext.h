// Moves in coordinate text: e2e4, e7e8q, e1g1 for castling.
#pragma once

#include "board/types.h"

// Builds the move named by text from the men standing on its squares; the castling-rights field
// takes the position's rights. Not tested for legality. Returns 0 when the text does not begin with
// two squares a1..h8; nothing past the end of the text is read.
Move parseMoveText(const char* text, const Position& pos, const PieceMap pieceMap, Colour side);

// Writes the move's text, four or five characters and a terminator, into out.
void moveText(Move m, char out[6]);
