// Playing a move on the position and taking it back, in place. Everything unmake needs is in the
// move word (captureSquare, capturedPiece, prevCastleRights) or is held by the caller (the key).
#pragma once

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/types.h"
#include "board/values.h"

// The rights a move from `from` to `to` keeps: a right ends when anything moves from or to its
// king's or its rook's start square, captures included (a rook taken in its corner takes the right
// with it). So a right that is set always has its king and its rook at home, which setup sees to
// as well.
inline uint64_t rightsKeptByMove(const Position& pos, Square from, Square to) {
    return pos.castling.rightsKept[from] & pos.castling.rightsKept[to];
}

// Castling in a Chess960 layout, as the king taking its own rook on rookFrom: both leave their
// squares, then the king lands on the g- or c-file and the rook on the f- or d-file (either may
// land where the other stood, or stay). key holds the turn and en-passant work done so far. Kept
// out of line, as is its unmake: the standard game's make and unmake stay as small as they were.
__attribute__((noinline)) inline void makeChess960Castling(Position& pos, PieceMap pieceMap, Square kingFrom, Square rookFrom,
                                 Colour mover, bool updateKey, Key key) {
    const bool kingSide = rookFrom > kingFrom;
    const Square base = kingFrom & 56;
    const Square kingTo = base + (kingSide ? 6 : 2), rookTo = base + (kingSide ? 5 : 3);
    pos.sets[mover] &= ClearBit[kingFrom] & ClearBit[rookFrom];
    pos.sets[KING] &= ClearBit[kingFrom];
    pos.sets[ROOK] &= ClearBit[rookFrom];
    pieceMap[kingFrom] = EMPTY;
    pieceMap[rookFrom] = EMPTY;
    pos.sets[mover] |= SingleBit[kingTo] | SingleBit[rookTo];
    pos.sets[KING] |= SingleBit[kingTo];
    pos.sets[ROOK] |= SingleBit[rookTo];
    pieceMap[kingTo] = KING;
    pieceMap[rookTo] = ROOK;
    const uint64_t rightsBefore = pos.castleRights;
    pos.castleRights &= rightsKeptByMove(pos, kingFrom, rookFrom);
    if (updateKey) {
        key ^= pieceKey(KING, mover, kingFrom) ^ pieceKey(KING, mover, kingTo) ^
               pieceKey(ROOK, mover, rookFrom) ^ pieceKey(ROOK, mover, rookTo);
        pos.manValueSum[mover] += manValue(KING, mover, kingTo) - manValue(KING, mover, kingFrom) +
                                  manValue(ROOK, mover, rookTo) - manValue(ROOK, mover, rookFrom);
        if (pos.castleRights != rightsBefore) key ^= castleKeys(rightsBefore ^ pos.castleRights);
        if (mover == BLACK) key ^= Random64[RANDOM_TURN];
        pos.hashKey = key;
    }
}

// Takes back makeChess960Castling.
__attribute__((noinline)) inline void unmakeChess960Castling(Position& pos, PieceMap pieceMap, Move m, Colour mover,
                                   bool restoreKey, Key savedKey) {
    const Square kingFrom = moveFrom(m), rookFrom = moveTo(m);
    const bool kingSide = rookFrom > kingFrom;
    const Square base = kingFrom & 56;
    const Square kingTo = base + (kingSide ? 6 : 2), rookTo = base + (kingSide ? 5 : 3);
    pos.sets[mover] &= ClearBit[kingTo] & ClearBit[rookTo];
    pos.sets[KING] &= ClearBit[kingTo];
    pos.sets[ROOK] &= ClearBit[rookTo];
    pieceMap[kingTo] = EMPTY;
    pieceMap[rookTo] = EMPTY;
    pos.sets[mover] |= SingleBit[kingFrom] | SingleBit[rookFrom];
    pos.sets[KING] |= SingleBit[kingFrom];
    pos.sets[ROOK] |= SingleBit[rookFrom];
    pieceMap[kingFrom] = KING;
    pieceMap[rookFrom] = ROOK;
    pos.castleRights = movePrevCastleRights(m);
    if (restoreKey) {
        pos.hashKey = savedKey;
        pos.manValueSum[mover] -= manValue(KING, mover, kingTo) - manValue(KING, mover, kingFrom) +
                                  manValue(ROOK, mover, rookTo) - manValue(ROOK, mover, rookFrom);
    }
}

// Plays m for mover. castlingAnyLayout false is for a caller that knows the position has the
// standard layout (no Chess960-layout castling can come), which skips that test. With updateKey, hashKey becomes the key of the new position (the other side
// to move, last move m) and both manValueSum entries follow the men; lastMove is the move that led
// to the current position. Without it the key, the sums and lastMove are ignored (a trial or a
// node count that will unmake the move the same way).
template <bool castlingAnyLayout = true>
inline void makeMove(Position& pos, PieceMap pieceMap, Move m, Colour mover, bool updateKey,
                     Move lastMove) {
    const Square from = moveFrom(m), to = moveTo(m), capsq = moveCaptureSquare(m);
    const PieceType piece = movePiece(m), placed = movePlaced(m), captured = moveCaptured(m);
    const Colour other = !mover;
    Key key = pos.hashKey;

    const uint64_t rightsBefore = pos.castleRights;
    if (updateKey) {
        if (mover == WHITE) key ^= Random64[RANDOM_TURN];
        if (isDoublePush(lastMove) && enPassantKeyApplies(pos, mover, lastMove))
            key ^= Random64[RANDOM_EN_PASSANT + (moveTo(lastMove) & 7)];
    }

    // The masks are read once: the stores below could otherwise alias them.
    const Bitboard toBit = SingleBit[to], fromClear = ClearBit[from];

    if (piece == KING) {
        // Chess960-layout castling first: its rook may stand two squares from the king.
        if (castlingAnyLayout && capsq == from) {
            makeChess960Castling(pos, pieceMap, from, to, mover, updateKey, key);
            return;
        }
        Square rookFrom = -1, rookTo = -1;
        if (to - from == 2) {
            rookFrom = from + 3;
            rookTo = to - 1;
        } else if (from - to == 2) {
            rookFrom = from - 4;
            rookTo = to + 1;
        }
        if (rookFrom >= 0) {
            const Bitboard rookFromClear = ClearBit[rookFrom], rookToBit = SingleBit[rookTo];
            pos.sets[mover] &= rookFromClear;
            pos.sets[ROOK] &= rookFromClear;
            pieceMap[rookFrom] = EMPTY;
            pos.sets[mover] |= rookToBit;
            pos.sets[ROOK] |= rookToBit;
            pieceMap[rookTo] = ROOK;
            if (updateKey) {
                key ^= pieceKey(ROOK, mover, rookFrom) ^ pieceKey(ROOK, mover, rookTo);
                pos.manValueSum[mover] += manValue(ROOK, mover, rookTo) - manValue(ROOK, mover, rookFrom);
            }
        }
    }

    if (captured >= PAWN && captured <= KING) {
        if (updateKey) pos.manValueSum[other] -= manValue(captured, other, capsq);
        const Bitboard capClear = ClearBit[capsq];
        pieceMap[capsq] = EMPTY;
        pos.sets[other] &= capClear;
        pos.sets[captured] &= capClear;
    }

    pos.sets[mover] = (pos.sets[mover] | toBit) & fromClear;
    pos.sets[placed] |= toBit;
    pos.sets[piece] &= fromClear;
    pieceMap[to] = placed;
    pieceMap[from] = EMPTY;

    pos.castleRights &= rightsKeptByMove(pos, from, to);

    if (updateKey) {
        pos.manValueSum[mover] += manValue(placed, mover, to) - manValue(piece, mover, from);
        key ^= pieceKey(piece, mover, from);
        if (captured >= PAWN && captured <= KING) key ^= pieceKey(captured, other, capsq);
        key ^= pieceKey(placed, mover, to);
        // The castling keys are additive: only the rights that changed flip the key.
        if (pos.castleRights != rightsBefore) key ^= castleKeys(rightsBefore ^ pos.castleRights);
        if (mover == BLACK) key ^= Random64[RANDOM_TURN];
        if (piece == PAWN && (to - from == 16 || from - to == 16)) {
            const Bitboard rank = mover == WHITE ? RANK_4_MASK : RANK_5_MASK;
            // Index 64 (the empty set) stands in for a neighbour off the board's ends.
            const Bitboard beside =
                (SingleBit[to > 0 ? to - 1 : 64] | SingleBit[to < 63 ? to + 1 : 64]) & rank;
            if (beside & pos.sets[other] & pos.sets[PAWN]) key ^= Random64[RANDOM_EN_PASSANT + (to & 7)];
        }
        pos.hashKey = key;
    }
}

// Takes back m, which must be the move last made by mover (castlingAnyLayout as for makeMove).
// With restoreKey, hashKey := savedKey and
// the manValueSum entries are taken back too: restoreKey must match the make's updateKey.
template <bool castlingAnyLayout = true>
inline void unmakeMove(Position& pos, PieceMap pieceMap, Move m, Colour mover, bool restoreKey,
                       Key savedKey) {
    const Square from = moveFrom(m), to = moveTo(m), capsq = moveCaptureSquare(m);
    const PieceType piece = movePiece(m), placed = movePlaced(m), captured = moveCaptured(m);

    // The masks are read once: the stores below could otherwise alias them.
    const Bitboard toClear = ClearBit[to], fromBit = SingleBit[from];

    if (piece == KING) {
        // Chess960-layout castling first: its rook may stand two squares from the king.
        if (castlingAnyLayout && capsq == from) {
            unmakeChess960Castling(pos, pieceMap, m, mover, restoreKey, savedKey);
            return;
        }
        Square rookFrom = -1, rookTo = -1;
        if (to - from == 2) {
            rookFrom = from + 3;
            rookTo = to - 1;
        } else if (from - to == 2) {
            rookFrom = from - 4;
            rookTo = to + 1;
        }
        if (rookFrom >= 0) {
            const Bitboard rookToClear = ClearBit[rookTo], rookFromBit = SingleBit[rookFrom];
            pos.sets[mover] &= rookToClear;
            pos.sets[ROOK] &= rookToClear;
            pieceMap[rookTo] = EMPTY;
            pos.sets[mover] |= rookFromBit;
            pos.sets[ROOK] |= rookFromBit;
            pieceMap[rookFrom] = ROOK;
            if (restoreKey)
                pos.manValueSum[mover] -= manValue(ROOK, mover, rookTo) - manValue(ROOK, mover, rookFrom);
        }
    }

    pos.sets[mover] &= toClear;
    pos.sets[placed] &= toClear;
    pieceMap[to] = EMPTY;

    if (captured >= PAWN && captured <= KING) {
        const Bitboard capBit = SingleBit[capsq];
        pieceMap[capsq] = captured;
        pos.sets[!mover] |= capBit;
        pos.sets[captured] |= capBit;
        if (restoreKey) pos.manValueSum[!mover] += manValue(captured, !mover, capsq);
    }

    pos.sets[mover] |= fromBit;
    pos.sets[piece] |= fromBit;
    pieceMap[from] = piece;

    pos.castleRights = movePrevCastleRights(m);
    if (restoreKey) {
        pos.hashKey = savedKey;
        pos.manValueSum[mover] -= manValue(placed, mover, to) - manValue(piece, mover, from);
    }
}
