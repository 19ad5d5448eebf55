#include "eval/eval.h"

#include "board/bitboard.h"
#include "eval/tables.h"
#include "movegen/movegen.h"
#include "search/history.h"

// Without a last move no en-passant reply is counted, and a side in check is never offered
// castling: mate is the absence of any other legal reply.
bool isCheckmate(Position& pos, PieceMap pieceMap, Colour side, int sideInCheck) {
    (void)pieceMap;
    if (!sideInCheck) return false;
    return !hasLegalMove(pos, side);
}

// The value of a man of each colour and type on each square, the enemy-half bonus included:
// everything of the evaluation but the blocked-pawn test, from the man's own side's view.
struct ManValues {
    int16_t v[2][8][64];
};

static constexpr ManValues buildManValues() {
    ManValues t{};
    for (int c = WHITE; c <= BLACK; c++) {
        for (int type = PAWN; type <= KING; type++) {
            for (int s = 0; s < 64; s++) {
                const int i = c == WHITE ? s ^ 63 : s ^ 7;
                const bool enemyHalf = c == WHITE ? s >= 32 : s < 32;
                t.v[c][type][s] = int16_t(PieceValue[type] + PieceSquare[type][i] + SquareBonus[i] +
                                          (enemyHalf ? ENEMY_HALF_BONUS : 0));
            }
        }
    }
    return t;
}

static constexpr ManValues ManValue = buildManValues();

// The placement sum of one colour, from that colour's view.
static inline int colourSum(const Position& pos, Colour c) {
    const Bitboard own = pos.sets[c];
    int sum = 0;
    for (PieceType t = PAWN; t <= KING; ++t) {
        Bitboard men = pos.sets[t] & own;
        while (men) sum += ManValue.v[c][t][popLowestSquare(men)];
    }
    return sum;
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
    const int sum = colourSum(pos, WHITE) - colourSum(pos, BLACK) -
                    BLOCKED_PAWN_PENALTY * (whiteBlocked - blackBlocked);
    return Score(int16_t(uint16_t(sum)));
}
