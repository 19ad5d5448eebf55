// Polyglot Zobrist keys.
#pragma once

#include "board/types.h"

// The 781 keys of the Polyglot book format, in their published order.
extern const uint64_t Random64[781];

constexpr int RANDOM_CASTLE = 768;      // + 0..3 for CASTLE_WK, CASTLE_WQ, CASTLE_BK, CASTLE_BQ
constexpr int RANDOM_EN_PASSANT = 772;  // + file
constexpr int RANDOM_TURN = 780;        // present when white is to move

// Polyglot piece number: black pawn 0, white pawn 1, ..., black king 10, white king 11.
inline int polyglotKind(PieceType type, Colour colour) {
    return 2 * (type - PAWN) + (colour == WHITE ? 1 : 0);
}

inline Key pieceKey(PieceType type, Colour colour, Square s) {
    return Random64[64 * polyglotKind(type, colour) + s];
}

// XOR of the castling keys of every right set in rights.
Key castleKeys(uint64_t rights);

// True when lastMove is a double pawn push and a pawn of side (the side now to move) stands beside
// its destination on the same rank: the position's key then holds that file's en-passant key.
bool enPassantKeyApplies(const Position& pos, Colour side, Move lastMove);

// The full key of the position with side to move and last move lastMove. Does not store it.
Key computeKey(const Position& pos, Colour side, Move lastMove);

// Turns hashKey into the key of the same placement with the other side to move and no en-passant
// possibility (a passed move). The caller keeps the old key and writes it back.
void nullMoveKey(Position& pos, Colour side, Move lastMove);
