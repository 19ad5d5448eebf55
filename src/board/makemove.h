// Playing a move on the position and taking it back, in place. Everything unmake needs is in the
// move word (captureSquare, capturedPiece, prevCastleRights) or is held by the caller (the key).
#pragma once

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/types.h"

// Rights kept when the mover's king or rook leaves its home square, by square; 15 elsewhere.
inline uint64_t rightsKeptAfterLeaving(Colour mover, PieceType piece, Square from) {
    if (mover == WHITE) {
        if (piece == ROOK) return from == SQ_A1 ? 13 : from == SQ_H1 ? 14 : 15;
        if (piece == KING) return from == SQ_E1 ? 12 : 15;
    } else {
        if (piece == ROOK) return from == SQ_A8 ? 7 : from == SQ_H8 ? 11 : 15;
        if (piece == KING) return from == SQ_E8 ? 3 : 15;
    }
    return 15;
}

// Plays m for mover. With updateKey, hashKey becomes the key of the new position (the other side
// to move, last move m); lastMove is the move that led to the current position. Without it the
// key and lastMove are ignored.
inline void makeMove(Position& pos, PieceMap pieceMap, Move m, Colour mover, bool updateKey,
                     Move lastMove) {
    const Square from = moveFrom(m), to = moveTo(m), capsq = moveCaptureSquare(m);
    const PieceType piece = movePiece(m), placed = movePlaced(m), captured = moveCaptured(m);
    const Colour other = !mover;
    Key key = pos.hashKey;

    if (updateKey) {
        key ^= castleKeys(pos.castleRights);
        if (mover == WHITE) key ^= Random64[RANDOM_TURN];
        if (enPassantKeyApplies(pos, mover, lastMove))
            key ^= Random64[RANDOM_EN_PASSANT + (moveTo(lastMove) & 7)];
    }

    if (piece == KING) {
        Square rookFrom = -1, rookTo = -1;
        if (to - from == 2) {
            rookFrom = from + 3;
            rookTo = to - 1;
        } else if (from - to == 2) {
            rookFrom = from - 4;
            rookTo = to + 1;
        }
        if (rookFrom >= 0) {
            pos.sets[mover] &= ClearBit[rookFrom];
            pos.sets[ROOK] &= ClearBit[rookFrom];
            pieceMap[rookFrom] = EMPTY;
            pos.sets[mover] |= SingleBit[rookTo];
            pos.sets[ROOK] |= SingleBit[rookTo];
            pieceMap[rookTo] = ROOK;
            if (updateKey) key ^= pieceKey(ROOK, mover, rookFrom) ^ pieceKey(ROOK, mover, rookTo);
        }
    }

    if (captured >= PAWN && captured <= KING) {
        pieceMap[capsq] = EMPTY;
        pos.sets[other] &= ClearBit[capsq];
        pos.sets[captured] &= ClearBit[capsq];
    }

    pieceMap[to] = placed;
    pieceMap[from] = EMPTY;
    pos.sets[mover] |= SingleBit[to];
    pos.sets[placed] |= SingleBit[to];
    pos.sets[mover] &= ClearBit[from];
    pos.sets[piece] &= ClearBit[from];

    pos.castleRights &= rightsKeptAfterLeaving(mover, piece, from);

    if (updateKey) {
        key ^= pieceKey(piece, mover, from);
        if (captured >= PAWN && captured <= KING) key ^= pieceKey(captured, other, capsq);
        key ^= pieceKey(placed, mover, to);
        key ^= castleKeys(pos.castleRights);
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

// Takes back m, which must be the move last made by mover. With restoreKey, hashKey := savedKey.
inline void unmakeMove(Position& pos, PieceMap pieceMap, Move m, Colour mover, bool restoreKey,
                       Key savedKey) {
    const Square from = moveFrom(m), to = moveTo(m), capsq = moveCaptureSquare(m);
    const PieceType piece = movePiece(m), placed = movePlaced(m), captured = moveCaptured(m);

    if (piece == KING) {
        Square rookFrom = -1, rookTo = -1;
        if (to - from == 2) {
            rookFrom = from + 3;
            rookTo = to - 1;
        } else if (from - to == 2) {
            rookFrom = from - 4;
            rookTo = to + 1;
        }
        if (rookFrom >= 0) {
            pos.sets[mover] &= ClearBit[rookTo];
            pos.sets[ROOK] &= ClearBit[rookTo];
            pieceMap[rookTo] = EMPTY;
            pos.sets[mover] |= SingleBit[rookFrom];
            pos.sets[ROOK] |= SingleBit[rookFrom];
            pieceMap[rookFrom] = ROOK;
        }
    }

    pieceMap[to] = EMPTY;
    pos.sets[mover] &= ClearBit[to];
    pos.sets[placed] &= ClearBit[to];

    if (captured >= PAWN && captured <= KING) {
        pieceMap[capsq] = captured;
        pos.sets[!mover] |= SingleBit[capsq];
        pos.sets[captured] |= SingleBit[capsq];
    }

    pieceMap[from] = piece;
    pos.sets[mover] |= SingleBit[from];
    pos.sets[piece] |= SingleBit[from];

    pos.castleRights = movePrevCastleRights(m);
    if (restoreKey) pos.hashKey = savedKey;
}
