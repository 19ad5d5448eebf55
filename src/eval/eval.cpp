#include "eval/eval.h"

#include "board/bitboard.h"
#include "driver/game.h"
#include "eval/tables.h"
#include "movegen/movegen.h"

// Without a last move no en-passant reply is offered, and a side in check is never offered
// castling, so the list holds exactly the other legal replies.
bool isCheckmate(Position& pos, PieceMap pieceMap, Colour side, int sideInCheck) {
    if (!sideInCheck) return false;
    MoveList list;
    return generateLegalMoves(pos, pieceMap, list, side, 0) == 0;
}

// The sum over the men of one colour, from that colour's point of view.
static int colourSum(const Position& pos, Colour c) {
    const Bitboard own = pos.sets[c];
    const Bitboard blockers = pos.sets[PAWN] | pos.sets[!c];
    int sum = 0;
    for (PieceType t = PAWN; t <= KING; ++t) {
        Bitboard men = pos.sets[t] & own;
        while (men) {
            const Square s = popLowestSquare(men);
            int term = placementValue(t, c, s);
            if (c == WHITE ? s >= 32 : s < 32) term += ENEMY_HALF_BONUS;
            if (t == PAWN) {
                // A pawn on its last rank has nothing ahead of it.
                if (c == WHITE ? s < 56 : s >= 8) {
                    const Square ahead = c == WHITE ? s + 8 : s - 8;
                    if (blockers & SingleBit[ahead]) term -= BLOCKED_PAWN_PENALTY;
                }
            }
            sum += term;
        }
    }
    return sum;
}

Score evaluate(Position& pos, PieceMap pieceMap, Colour side, int sideInCheck) {
    if (sideInCheck && isCheckmate(pos, pieceMap, side, sideInCheck)) {
        const int mate = MATE_SCORE + GamePly;
        return Score(side == BLACK ? mate : -mate);
    }
    return Score(int16_t(uint16_t(colourSum(pos, WHITE) - colourSum(pos, BLACK))));
}
