#include "board/keys.h"

#include "board/bitboard.h"

Key castleKeys(uint64_t rights) {
    Key key = 0;
    for (int i = 0; i < 4; ++i)
        if (rights & (uint64_t(1) << i)) key ^= Random64[RANDOM_CASTLE + i];
    return key;
}

bool enPassantKeyApplies(const Position& pos, Colour side, Move lastMove) {
    if (!isDoublePush(lastMove)) return false;
    const Square to = moveTo(lastMove);
    // Index 64 is the empty set: a destination on the board's first or last square has one
    // neighbour only. The rank mask keeps the a- and h-files from meeting across the edge.
    const Bitboard beside = (SingleBit[to > 0 ? to - 1 : 64] | SingleBit[to < 63 ? to + 1 : 64]) &
                            (side == WHITE ? RANK_5_MASK : RANK_4_MASK);
    return (beside & pos.sets[side] & pos.sets[PAWN]) != 0;
}

Key computeKey(const Position& pos, Colour side, Move lastMove) {
    Key key = 0;
    for (Colour c = WHITE; c <= BLACK; ++c) {
        for (PieceType t = PAWN; t <= KING; ++t) {
            Bitboard men = pos.sets[t] & pos.sets[c];
            while (men) key ^= pieceKey(t, c, popLowestSquare(men));
        }
    }
    key ^= castleKeys(pos.castleRights);
    if (enPassantKeyApplies(pos, side, lastMove))
        key ^= Random64[RANDOM_EN_PASSANT + (moveTo(lastMove) & 7)];
    if (side == WHITE) key ^= Random64[RANDOM_TURN];
    return key;
}

void nullMoveKey(Position& pos, Colour side, Move lastMove) {
    pos.hashKey ^= Random64[RANDOM_TURN];
    if (enPassantKeyApplies(pos, side, lastMove))
        pos.hashKey ^= Random64[RANDOM_EN_PASSANT + (moveTo(lastMove) & 7)];
}
