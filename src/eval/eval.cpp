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

// The squares of a1's colour.
constexpr Bitboard DARK_SQUARES = 0xAA55AA55AA55AA55ULL;

bool lacksMatingMaterial(const Position& pos) {
    if (pos.sets[PAWN] | pos.sets[ROOK] | pos.sets[QUEEN]) return false;
    const Bitboard minors = pos.sets[KNIGHT] | pos.sets[BISHOP];
    if ((minors & (minors - 1)) == 0) return true;  // at most one minor piece on the board
    if (pos.sets[KNIGHT]) return false;
    return (pos.sets[BISHOP] & DARK_SQUARES) == 0 || (pos.sets[BISHOP] & ~DARK_SQUARES) == 0;
}

Score evaluate(Position& pos, PieceMap pieceMap, Colour side, int sideInCheck) {
    if (sideInCheck && isCheckmate(pos, pieceMap, side, sideInCheck)) {
        const int mate = MATE_SCORE + GamePly;
        return Score(side == BLACK ? mate : -mate);
    }
    // Neither side can mate: a draw, however the men stand. One test of three sets in all
    // positions with a pawn, rook or queen.
    if (lacksMatingMaterial(pos)) return 0;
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
