// Moves in coordinate text: e2e4, e7e8q, e1g1 for castling (or, as the front end chooses, the king
// taking its own rook, e1h1, or O-O and O-O-O).
#pragma once

#include "board/types.h"

// Builds the move named by text from the men standing on its squares; the castling-rights field
// takes the position's rights. Not tested for legality. Returns 0 when the text does not begin with
// two squares a1..h8; nothing past the end of the text is read.
Move parseMoveText(const char* text, const Position& pos, const PieceMap pieceMap, Colour side);

// How moveText writes castling, set by the front end for the game it plays:
//   CASTLING_AS_KING_MOVE   the king's move: e1g1 in the standard layout; in a Chess960 layout,
//                           where that step could be an ordinary king move, the king taking its rook
//   CASTLING_AS_ROOK_CAPTURE  always the king taking its own rook: e1h1, b1a1 (UCI's Chess960 form)
//   CASTLING_AS_O_O         O-O and O-O-O (xboard's Chess960 form)
enum CastlingTextForm { CASTLING_AS_KING_MOVE, CASTLING_AS_ROOK_CAPTURE, CASTLING_AS_O_O };
extern CastlingTextForm CastlingText;

// Writes the move's text, three to five characters and a terminator, into out.
void moveText(Move m, char out[6]);
