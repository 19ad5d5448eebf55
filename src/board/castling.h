// Castling in every layout: the standard array's and Chess960's. A right r is 0..3 (CASTLE_WK,
// CASTLE_WQ, CASTLE_BK, CASTLE_BQ); its king and rook start where the position's layout says.
#pragma once

#include "board/bitboard.h"
#include "board/check.h"
#include "board/types.h"

inline uint64_t castlingRightBit(int r) { return uint64_t(1) << r; }

// The right index of a colour's king-side or queen-side castling.
inline int castlingRight(Colour side, bool kingSide) { return 2 * side + (kingSide ? 0 : 1); }

// Where the king and the rook of right r stand once castled: g1/f1, c1/d1, g8/f8, c8/d8.
inline Square castlingKingTo(int r) { return (r >= 2 ? 56 : 0) + ((r & 1) ? 2 : 6); }
inline Square castlingRookTo(int r) { return (r >= 2 ? 56 : 0) + ((r & 1) ? 3 : 5); }

// Whether m is castling: the king two squares along its rank (the standard layout's form) or the
// king taking its own rook (a Chess960 layout's, captureSquare = from).
inline bool isCastlingMove(Move m) {
    if (movePiece(m) != KING) return false;
    const int d = moveTo(m) - moveFrom(m);
    return d == 2 || d == -2 || moveCaptureSquare(m) == moveFrom(m);
}

// The right that the castling move m uses.
inline int castlingRightOfMove(Move m) {
    return castlingRight(moveFrom(m) >= 56 ? BLACK : WHITE, moveTo(m) > moveFrom(m));
}

// The move word of castling by right r in pos: the king two squares in the standard layout, the
// king taking its rook in a Chess960 one. Not tested for legality.
inline Move castlingMove(const Position& pos, int r) {
    const Square k = pos.castling.kingFrom[r >> 1];
    if (!pos.castling.chess960) {
        const Square to = (r & 1) ? k - 2 : k + 2;
        return packMove(k, to, to, KING, KING, EMPTY, pos.castleRights);
    }
    return packMove(k, pos.castling.rookFrom[r], k, KING, KING, EMPTY, pos.castleRights);
}

// Which squares castling wants unattacked: those of the rules of chess (the king's square, the
// squares it passes over and its destination), or the engine's own stricter set (those and
// every square from the king to the rook).
enum CastlingSafety { CASTLING_BY_RULES, CASTLING_BY_ENGINE };

// Whether right r, which pos holds, may be used now: its king and rook on their start squares,
// every square they pass over or land on empty but for them, and the squares of `safety`
// unattacked. Attacks are seen as if king and rook had already left their squares, so that an
// attack along the rank that the castling rook now blocks counts.
inline bool castlingIsAllowed(const Position& pos, int r, CastlingSafety safety) {
    const Colour side = r >> 1;
    const Square k = pos.castling.kingFrom[side], rook = pos.castling.rookFrom[r];
    if (k < 0 || rook < 0) return false;
    const Bitboard own = pos.sets[side];
    if (!(own & pos.sets[KING] & SingleBit[k]) || !(own & pos.sets[ROOK] & SingleBit[rook]))
        return false;
    const Bitboard occ = (pos.sets[WHITE] | pos.sets[BLACK]) & ClearBit[k] & ClearBit[rook];
    if (occ & pos.castling.mustBeEmpty[r]) return false;
    Bitboard safe = safety == CASTLING_BY_ENGINE ? pos.castling.engineSafe[r] : pos.castling.kingPath[r];
    while (safe)
        if (squareAttackedOver(pos, occ, pos.sets[!side], !side, popLowestSquare(safe))) return false;
    return true;
}
