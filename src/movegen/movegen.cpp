#include "movegen/movegen.h"

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/check.h"
#include "board/makemove.h"
#include "eval/tables.h"
#include "search/ordering.h"

// Ordering keys that are not derived from the tables.
static constexpr int EN_PASSANT_SCORE = 1500;
static constexpr int CASTLING_SCORE = 10000;
static constexpr int KILLER0_SCORE = 32000;
static constexpr int KILLER1_SCORE = 31999;
static constexpr int COUNTER_MOVE_SCORE = 31998;

// Most valuable victim first; a promoting pawn counts as the queen it becomes.
static inline int captureScore(PieceType captured, PieceType placed) {
    return 16 * PieceValue[captured] - PieceValue[placed];
}

// The placement gain of a non-capture, promotion included.
static inline int quietScore(PieceType piece, PieceType placed, Square from, Square to, Colour side) {
    return placementValue(placed, side, to) - placementValue(piece, side, from);
}

static inline bool isLastRank(Colour side, Square s) { return side == WHITE ? s >= 56 : s < 8; }

// Squares a pawn on s may push to: one step onto an empty square and, from its home rank, two
// steps when both squares are empty.
static inline Bitboard pawnPushes(Colour side, Square s, Bitboard occ) {
    if (side == WHITE) {
        Bitboard p = StepTargets[STEP_WHITE_PUSH][s] & ~occ;
        if ((s >> 3) == 1 && p && !(SingleBit[s + 16] & occ)) p |= SingleBit[s + 16];
        return p;
    }
    Bitboard p = StepTargets[STEP_BLACK_PUSH][s] & ~occ;
    if ((s >> 3) == 6 && p && !(SingleBit[s - 16] & occ)) p |= SingleBit[s - 16];
    return p;
}

static inline Bitboard pawnCaptureTargets(Colour side, Square s) {
    return StepTargets[side == WHITE ? STEP_WHITE_CAPTURE : STEP_BLACK_CAPTURE][s];
}

// Where a knight, bishop, rook, queen or king on s goes over occ, own men not removed.
static inline Bitboard pieceTargets(PieceType t, Square s, Bitboard occ) {
    switch (t) {
        case KNIGHT: return StepTargets[STEP_KNIGHT][s];
        case BISHOP: return bishopAttacks(s, occ);
        case ROOK: return rookAttacks(s, occ);
        case QUEEN: return bishopAttacks(s, occ) | rookAttacks(s, occ);
        default: return StepTargets[STEP_KING][s];
    }
}

// Plays m without key work and reports whether the mover's king is then safe; the board is
// restored before returning.
static inline bool leavesKingSafe(Position& pos, PieceMap pieceMap, Move m, Colour side) {
    makeMove(pos, pieceMap, m, side, false, 0);
    const bool safe = !inCheck(pos, side);
    unmakeMove(pos, pieceMap, m, side, false, 0);
    return safe;
}

// En-passant captures of the pawn that lastMove pushed two squares, each kept only when the king is
// safe afterwards (the rank through both pawns may open). Appends from list[n], returns the count.
static inline int addEnPassant(Position& pos, PieceMap pieceMap, Move* list, int n, Colour side,
                               Move lastMove) {
    if (!isDoublePush(lastMove)) return n;
    const Square e = moveTo(lastMove);
    const Bitboard rank = side == WHITE ? RANK_5_MASK : RANK_4_MASK;
    // The pushed pawn must still stand there, on its fourth rank, for the capture to mean anything.
    if (!(SingleBit[e] & rank & pos.sets[!side] & pos.sets[PAWN])) return n;
    Bitboard takers = pos.sets[side] & pos.sets[PAWN] & (SingleBit[e + 1] | SingleBit[e - 1]) & rank;
    const Square to = side == WHITE ? e + 8 : e - 8;
    while (takers) {
        const Square p = popLowestSquare(takers);
        const Move m = withOrderScore(packMove(p, to, e, PAWN, PAWN, PAWN, pos.castleRights),
                                      EN_PASSANT_SCORE);
        if (leavesKingSafe(pos, pieceMap, m, side)) list[n++] = m;
    }
    return n;
}

// Castling, king side then queen side. Besides the right, the empty squares between king and rook
// and a rook on the corner, the king must not be in check and none of the squares from the king's
// neighbour to the rook's corner (b-file included on the queen side) may be attacked.
static inline int addCastling(const Position& pos, const PieceMap pieceMap, Move* list, int n,
                              Colour side) {
    const uint64_t rights = pos.castleRights;
    const uint64_t kingSide = side == WHITE ? CASTLE_WK : CASTLE_BK;
    const uint64_t queenSide = side == WHITE ? CASTLE_WQ : CASTLE_BQ;
    if (!(rights & (kingSide | queenSide))) return n;
    const Square k = lowestSquare(pos.sets[KING] & pos.sets[side]);
    if (k != (side == WHITE ? SQ_E1 : SQ_E8)) return n;
    const Colour other = !side;
    bool checked = false, checkKnown = false;
    if ((rights & kingSide) && pieceMap[k + 1] == EMPTY && pieceMap[k + 2] == EMPTY &&
        pieceMap[k + 3] == ROOK) {
        checked = inCheck(pos, side);
        checkKnown = true;
        if (!checked && !isAttacked(pos, other, k + 1) && !isAttacked(pos, other, k + 2) &&
            !isAttacked(pos, other, k + 3))
            list[n++] = withOrderScore(packMove(k, k + 2, k + 2, KING, KING, EMPTY, rights),
                                       CASTLING_SCORE);
    }
    if ((rights & queenSide) && pieceMap[k - 1] == EMPTY && pieceMap[k - 2] == EMPTY &&
        pieceMap[k - 3] == EMPTY && pieceMap[k - 4] == ROOK) {
        if (!checkKnown) checked = inCheck(pos, side);
        if (!checked && !isAttacked(pos, other, k - 1) && !isAttacked(pos, other, k - 2) &&
            !isAttacked(pos, other, k - 3) && !isAttacked(pos, other, k - 4))
            list[n++] = withOrderScore(packMove(k, k - 2, k - 2, KING, KING, EMPTY, rights),
                                       CASTLING_SCORE);
    }
    return n;
}

template <Colour side>
static int generateLegal(Position& pos, PieceMap pieceMap, Move* list, Move lastMove) {
    const Bitboard own = pos.sets[side], enemy = pos.sets[!side], occ = own | enemy;
    const uint64_t rights = pos.castleRights;
    int n = 0;

    for (PieceType t = PAWN; t <= KING; ++t) {
        Bitboard men = pos.sets[t] & own;
        while (men) {
            const Square s = popLowestSquare(men);
            const Bitboard targets = t == PAWN
                                         ? pawnPushes(side, s, occ) | (pawnCaptureTargets(side, s) & enemy)
                                         : pieceTargets(t, s, occ);
            Bitboard dests = targets & ~own;
            while (dests) {
                const Square d = popLowestSquare(dests);
                const PieceType captured = PieceType(pieceMap[d]);
                const PieceType placed = t == PAWN && isLastRank(side, d) ? QUEEN : t;
                const int score = captured == EMPTY ? quietScore(t, placed, s, d, side)
                                                    : captureScore(captured, placed);
                const Move m = withOrderScore(packMove(s, d, d, t, placed, captured, rights), score);
                if (leavesKingSafe(pos, pieceMap, m, side)) list[n++] = m;
            }
        }
    }

    n = addEnPassant(pos, pieceMap, list, n, side, lastMove);
    n = addCastling(pos, pieceMap, list, n, side);
    sortMoves(list, n);
    return n;
}

template <Colour side>
static int generateCapturesFor(Position& pos, PieceMap pieceMap, Move* list, Move lastMove) {
    const Bitboard own = pos.sets[side], enemy = pos.sets[!side], occ = own | enemy;
    const uint64_t rights = pos.castleRights;
    int n = 0;

    for (PieceType t = PAWN; t <= KING; ++t) {
        Bitboard men = pos.sets[t] & own;
        while (men) {
            const Square s = popLowestSquare(men);
            Bitboard dests = (t == PAWN ? pawnCaptureTargets(side, s) : pieceTargets(t, s, occ)) & enemy;
            while (dests) {
                const Square d = popLowestSquare(dests);
                const PieceType captured = PieceType(pieceMap[d]);
                const PieceType placed = t == PAWN && isLastRank(side, d) ? QUEEN : t;
                list[n++] = withOrderScore(packMove(s, d, d, t, placed, captured, rights),
                                           captureScore(captured, placed));
            }
        }
    }

    n = addEnPassant(pos, pieceMap, list, n, side, lastMove);
    sortMoves(list, n);
    return n;
}

template <Colour side>
static int generateQuietFor(const Position& pos, const PieceMap pieceMap, Move* list, Move lastMove,
                            int ply) {
    const Bitboard own = pos.sets[side], enemy = pos.sets[!side], occ = own | enemy;
    const uint64_t rights = pos.castleRights;
    // Empty killer slots and an empty counter-move entry are 0, which no move matches.
    Move killer0 = 0, killer1 = 0;
    if (ply >= 0 && ply < KILLER_ROWS) {
        killer0 = KillerTable[ply][0] & MOVE_KEY_MASK;
        killer1 = KillerTable[ply][1] & MOVE_KEY_MASK;
    }
    const Move counter = CounterMoveTable[moveFrom(lastMove)][moveTo(lastMove)] & MOVE_KEY_MASK;
    int n = 0;

    for (PieceType t = PAWN; t <= KING; ++t) {
        Bitboard men = pos.sets[t] & own;
        while (men) {
            const Square s = popLowestSquare(men);
            Bitboard dests = (t == PAWN ? pawnPushes(side, s, occ) : pieceTargets(t, s, occ)) & ~occ;
            while (dests) {
                const Square d = popLowestSquare(dests);
                const PieceType placed = t == PAWN && isLastRank(side, d) ? QUEEN : t;
                const Move m = packMove(s, d, d, t, placed, EMPTY, rights);
                const Move key = m & MOVE_KEY_MASK;
                const int score = key == killer0   ? KILLER0_SCORE
                                  : key == killer1 ? KILLER1_SCORE
                                  : key == counter ? COUNTER_MOVE_SCORE
                                                   : quietScore(t, placed, s, d, side);
                list[n++] = withOrderScore(m, score);
            }
        }
    }

    n = addCastling(pos, pieceMap, list, n, side);
    sortMoves(list, n);
    return n;
}

int generateLegalMoves(Position& pos, PieceMap pieceMap, Move* list, Colour side, Move lastMove) {
    return side == WHITE ? generateLegal<WHITE>(pos, pieceMap, list, lastMove)
                         : generateLegal<BLACK>(pos, pieceMap, list, lastMove);
}

int generateCaptures(Position& pos, PieceMap pieceMap, Move* list, Colour side, Move lastMove) {
    return side == WHITE ? generateCapturesFor<WHITE>(pos, pieceMap, list, lastMove)
                         : generateCapturesFor<BLACK>(pos, pieceMap, list, lastMove);
}

int generateQuietMoves(const Position& pos, const PieceMap pieceMap, Move* list, Colour side,
                       Move lastMove, int ply) {
    return side == WHITE ? generateQuietFor<WHITE>(pos, pieceMap, list, lastMove, ply)
                         : generateQuietFor<BLACK>(pos, pieceMap, list, lastMove, ply);
}
