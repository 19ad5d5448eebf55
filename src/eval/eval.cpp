#include "eval/eval.h"

#include "board/bitboard.h"
#include "board/values.h"
#include "movegen/movegen.h"
#include "board/history.h"

// Without a last move no en-passant reply is counted, and a side in check is never offered
// castling: mate is the absence of any other legal reply.
bool isCheckmate(Position& pos, PieceMap pieceMap, Colour side, int sideInCheck) {
    (void)pieceMap;
    if (!sideInCheck) return false;
    return !hasLegalMove(pos, side);
}

Score evaluate(Position& pos, PieceMap pieceMap, Colour side, int sideInCheck) {
    if (sideInCheck && isCheckmate(pos, pieceMap, side, sideInCheck)) {
        const int mate = MATE_SCORE + GamePly;
        return Score(side == BLACK ? mate : -mate);
    }
    // A pawn is blocked by any pawn, or by an enemy man, on the square ahead; a pawn on its last
    // rank has no square ahead (the shift drops it).
    const Bitboard whitePawns = pos.sets[PAWN] & pos.sets[WHITE];
    const Bitboard blackPawns = pos.sets[PAWN] & pos.sets[BLACK];
    const int whiteBlocked = popCount((whitePawns << 8) & (pos.sets[PAWN] | pos.sets[BLACK]));
    const int blackBlocked = popCount((blackPawns >> 8) & (pos.sets[PAWN] | pos.sets[WHITE]));
    // Material, placement and the enemy-half bonus are kept by make and unmake.
    const int sum = pos.manValueSum[WHITE] - pos.manValueSum[BLACK] -
                    BLOCKED_PAWN_PENALTY * (whiteBlocked - blackBlocked);
    return Score(int16_t(uint16_t(sum)));
}
