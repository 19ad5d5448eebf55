#include "movegen/movegen.h"

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/castling.h"
#include "board/check.h"
#include "board/makemove.h"
#include "board/values.h"
#include "movegen/ordering.h"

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

static inline bool isLastRank(Colour side, Square s) { return side == WHITE ? s >= 56 : s < 8; }

// Squares a pawn on s may push to: one step onto an empty square and, from its home rank, two
// steps when both squares are empty.
template <Colour side>
static inline Bitboard pawnPushes(Square s, Bitboard occ) {
    if (side == WHITE) {
        Bitboard p = StepTargets[STEP_WHITE_PUSH][s] & ~occ;
        if ((s >> 3) == 1 && p && !(SingleBit[s + 16] & occ)) p |= SingleBit[s + 16];
        return p;
    }
    Bitboard p = StepTargets[STEP_BLACK_PUSH][s] & ~occ;
    if ((s >> 3) == 6 && p && !(SingleBit[s - 16] & occ)) p |= SingleBit[s - 16];
    return p;
}

template <Colour side>
static inline Bitboard pawnCaptureTargets(Square s) {
    return StepTargets[side == WHITE ? STEP_WHITE_CAPTURE : STEP_BLACK_CAPTURE][s];
}

// Where a knight, bishop, rook, queen or king on s goes over occ, own men not removed.
template <PieceType t>
static inline Bitboard pieceTargets(Square s, Bitboard occ) {
    if (t == KNIGHT) return StepTargets[STEP_KNIGHT][s];
    if (t == BISHOP) return bishopAttacks(s, occ);
    if (t == ROOK) return rookAttacks(s, occ);
    if (t == QUEEN) return bishopAttacks(s, occ) | rookAttacks(s, occ);
    return StepTargets[STEP_KING][s];
}

static inline Square kingSquare(const Position& pos, Colour side) {
    return lowestSquare(pos.sets[KING] & pos.sets[side]);
}

// The legality trial: is the king (standing on `king` once the move is made) attacked after the man
// on from has gone to `to` and the man on capsq, if any, has been taken? The board is not changed:
// the attack test is asked about the occupancy and the attackers the move would leave. For a
// non-capture capsq is `to`, which holds no enemy, so the same masks serve.
static inline bool leavesKingSafe(const Position& pos, Colour side, Square king, Square from,
                                  Square to, Square capsq) {
    const Bitboard capClear = ClearBit[capsq];
    const Bitboard occ = ((pos.sets[WHITE] | pos.sets[BLACK]) & ClearBit[from] & capClear) | SingleBit[to];
    return !squareAttackedOver(pos, occ, pos.sets[!side] & capClear, !side, king);
}

// En-passant captures of the pawn that lastMove pushed two squares, each kept only when the king is
// safe afterwards (the rank through both pawns may open). Appends from list[n], returns the count.
static inline int addEnPassant(const Position& pos, Move* list, int n, Colour side, Move lastMove) {
    if (!isDoublePush(lastMove)) return n;
    const Square e = moveTo(lastMove);
    const Bitboard rank = side == WHITE ? RANK_5_MASK : RANK_4_MASK;
    // The pushed pawn must still stand there, on its fourth rank, for the capture to mean anything.
    if (!(SingleBit[e] & rank & pos.sets[!side] & pos.sets[PAWN])) return n;
    Bitboard takers =
        pos.sets[side] & pos.sets[PAWN] & (SingleBit[e + 1] | SingleBit[e - 1]) & rank;
    const Square to = side == WHITE ? e + 8 : e - 8;
    while (takers) {
        const Square p = popLowestSquare(takers);
        if (leavesKingSafe(pos, side, kingSquare(pos, side), p, to, e))
            list[n++] = withOrderScore(packMove(p, to, e, PAWN, PAWN, PAWN, pos.castleRights),
                                       EN_PASSANT_SCORE);
    }
    return n;
}

// Castling in a Chess960 layout, king side then queen side, by the engine's rule (castlingIsAllowed).
// Out of line, so that the flattened standard walks stay as they were.
__attribute__((noinline)) static int addChess960Castling(const Position& pos, Move* list, int n, Colour side) {
    for (int r = castlingRight(side, true); r <= castlingRight(side, false); ++r)
        if ((pos.castleRights & castlingRightBit(r)) && castlingIsAllowed(pos, r, CASTLING_BY_ENGINE))
            list[n++] = withOrderScore(castlingMove(pos, r), CASTLING_SCORE);
    return n;
}

// Castling, king side then queen side; a Chess960 layout's by addChess960Castling. In the standard
// layout, besides the right, the empty squares between king and rook and a rook on the corner, the
// king must not be in check and none of the squares from the king's neighbour to the rook's corner
// (b-file included on the queen side) may be attacked.
static inline int addCastling(const Position& pos, const PieceMap pieceMap, Move* list, int n,
                              Colour side) {
    const uint64_t rights = pos.castleRights;
    const uint64_t kingSide = side == WHITE ? CASTLE_WK : CASTLE_BK;
    const uint64_t queenSide = side == WHITE ? CASTLE_WQ : CASTLE_BQ;
    if (!(rights & (kingSide | queenSide))) return n;
    if (pos.castling.chess960) return addChess960Castling(pos, list, n, side);
    const Square k = kingSquare(pos, side);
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

// The three kinds of list built by the piece walk below.
enum ListKind { LEGAL_LIST, CAPTURE_LIST, QUIET_LIST };

// What the walk needs besides the board: the sets at the start, the rights written into every move
// and, for quiet lists, the words that earn killer and counter-move keys.
struct WalkContext {
    Bitboard own, enemy, occ;
    Square king;
    // Legal lists only: the men whose moves need the trial (all of them in check, else the king
    // and the men pinned to it); every other move cannot expose the king.
    Bitboard needTrial;
    uint64_t rights;
    Move killer0, killer1, counter;
};

// Appends the moves of side's men of type t, lowest origin first, each man's destinations lowest
// first. Legal lists keep a move only when the trial leaves the king safe.
template <ListKind kind, Colour side, PieceType t>
static inline int addMovesOfType(const Position& pos, const int64_t* pieceMap, Move* list, int n,
                                 const WalkContext c) {
    Bitboard men = pos.sets[t] & c.own;
    while (men) {
        const Square s = popLowestSquare(men);
        // The placement value the man gives up, the same for all its quiet moves.
        const int fromValue = kind == CAPTURE_LIST ? 0 : placementValue(t, side, s);
        Bitboard dests;
        if (t == PAWN) {
            dests = kind == CAPTURE_LIST ? pawnCaptureTargets<side>(s) & c.enemy
                    : kind == QUIET_LIST
                        ? pawnPushes<side>(s, c.occ)
                        : pawnPushes<side>(s, c.occ) | (pawnCaptureTargets<side>(s) & c.enemy);
        } else {
            const Bitboard targets = pieceTargets<t>(s, c.occ);
            dests = kind == CAPTURE_LIST ? targets & c.enemy
                    : kind == QUIET_LIST ? targets & ~c.occ
                                         : targets & ~c.own;
        }
        while (dests) {
            const Square d = popLowestSquare(dests);
            const PieceType captured =
                kind == QUIET_LIST ? PieceType(EMPTY) : PieceType(pieceMap[d]);
            const PieceType placed = t == PAWN && isLastRank(side, d) ? PieceType(QUEEN) : t;
            const Move m = packMove(s, d, d, t, placed, captured, c.rights);
            int score;
            if (kind == QUIET_LIST) {
                const Move key = m & MOVE_KEY_MASK;
                score = key == c.killer0   ? KILLER0_SCORE
                        : key == c.killer1 ? KILLER1_SCORE
                        : key == c.counter ? COUNTER_MOVE_SCORE
                                           : placementValue(placed, side, d) - fromValue;
            } else if (kind == CAPTURE_LIST || captured != EMPTY) {
                score = captureScore(captured, placed);
            } else {
                score = placementValue(placed, side, d) - fromValue;
            }
            const Move scored = withOrderScore(m, score);
            if (kind != LEGAL_LIST || !(c.needTrial & SingleBit[s]) ||
                leavesKingSafe(pos, side, t == KING ? d : c.king, s, d, d))
                list[n++] = scored;
        }
    }
    return n;
}

template <ListKind kind, Colour side>
static inline int addAllMoves(const Position& pos, const int64_t* pieceMap, Move* list,
                              const WalkContext& c) {
    int n = addMovesOfType<kind, side, PAWN>(pos, pieceMap, list, 0, c);
    n = addMovesOfType<kind, side, KNIGHT>(pos, pieceMap, list, n, c);
    n = addMovesOfType<kind, side, BISHOP>(pos, pieceMap, list, n, c);
    n = addMovesOfType<kind, side, ROOK>(pos, pieceMap, list, n, c);
    n = addMovesOfType<kind, side, QUEEN>(pos, pieceMap, list, n, c);
    return addMovesOfType<kind, side, KING>(pos, pieceMap, list, n, c);
}

template <Colour side>
static WalkContext startWalk(const Position& pos) {
    WalkContext c{};
    c.own = pos.sets[side];
    c.enemy = pos.sets[!side];
    c.occ = c.own | c.enemy;
    c.king = kingSquare(pos, side);
    c.rights = pos.castleRights;
    return c;
}

// Own men that stand between the king and an enemy slider on its line, found by looking through the
// own men next to the king: whatever enemy slider appears behind one of them pins it.
static inline Bitboard pinnedMen(const Position& pos, const WalkContext& c) {
    const Bitboard rookLike = (pos.sets[ROOK] | pos.sets[QUEEN]) & c.enemy;
    const Bitboard bishopLike = (pos.sets[BISHOP] | pos.sets[QUEEN]) & c.enemy;
    Bitboard pinned = 0;
    const Bitboard rookView = rookAttacks(c.king, c.occ);
    Bitboard pinners = rookAttacks(c.king, c.occ & ~(rookView & c.own)) & ~rookView & rookLike;
    while (pinners) pinned |= rookAttacks(popLowestSquare(pinners), c.occ) & rookView & c.own;
    const Bitboard bishopView = bishopAttacks(c.king, c.occ);
    pinners = bishopAttacks(c.king, c.occ & ~(bishopView & c.own)) & ~bishopView & bishopLike;
    while (pinners) pinned |= bishopAttacks(popLowestSquare(pinners), c.occ) & bishopView & c.own;
    return pinned;
}

// The walks are flattened so that the trial and the attack test are inlined into them.
#define VORNIX_FLATTEN __attribute__((flatten))

template <Colour side>
VORNIX_FLATTEN static int generateLegal(Position& pos, PieceMap pieceMap, Move* list,
                                        Move lastMove) {
    WalkContext c = startWalk<side>(pos);
    const bool checked = squareAttackedBy(pos, c.enemy, !side, c.king);
    c.needTrial = checked ? c.own : (pinnedMen(pos, c) | (pos.sets[KING] & c.own));
    int n = addAllMoves<LEGAL_LIST, side>(pos, pieceMap, list, c);
    n = addEnPassant(pos, list, n, side, lastMove);
    n = addCastling(pos, pieceMap, list, n, side);
    if (n > 1) sortMoves(list, n);
    return n;
}

template <Colour side>
VORNIX_FLATTEN static int generateCapturesFor(Position& pos, PieceMap pieceMap, Move* list,
                                              Move lastMove) {
    const WalkContext c = startWalk<side>(pos);
    int n = addAllMoves<CAPTURE_LIST, side>(pos, pieceMap, list, c);
    n = addEnPassant(pos, list, n, side, lastMove);
    if (n > 1) sortMoves(list, n);
    return n;
}

// The quiet walk neither makes nor unmakes; the board is only read.
template <Colour side>
VORNIX_FLATTEN static int generateQuietFor(const Position& pos, const PieceMap pieceMap, Move* list,
                                           Move lastMove, int ply) {
    WalkContext c = startWalk<side>(pos);
    // Empty killer slots and an empty counter-move entry are 0, which no move matches.
    if (ply >= 0 && ply < KILLER_ROWS) {
        c.killer0 = KillerTable[ply][0] & MOVE_KEY_MASK;
        c.killer1 = KillerTable[ply][1] & MOVE_KEY_MASK;
    }
    c.counter = CounterMoveTable[moveFrom(lastMove)][moveTo(lastMove)] & MOVE_KEY_MASK;
    int n = addAllMoves<QUIET_LIST, side>(pos, pieceMap, list, c);
    n = addCastling(pos, pieceMap, list, n, side);
    if (n > 1) sortMoves(list, n);
    return n;
}

// The men of the other side that attack side's king.
template <Colour side>
static inline Bitboard checkersOf(const Position& pos, const WalkContext& c) {
    const Bitboard rookLike = pos.sets[ROOK] | pos.sets[QUEEN];
    const Bitboard bishopLike = pos.sets[BISHOP] | pos.sets[QUEEN];
    const int pawnRow = side == WHITE ? STEP_BLACK_CAPTURE : STEP_WHITE_CAPTURE;
    return c.enemy & ((rookAttacks(c.king, c.occ) & rookLike) | (bishopAttacks(c.king, c.occ) & bishopLike) |
                      (StepSources[STEP_KNIGHT][c.king] & pos.sets[KNIGHT]) |
                      (StepSources[pawnRow][c.king] & pos.sets[PAWN]));
}

// Where a man other than the king may go: anywhere not own when the king is not attacked; against
// a single checker its square and, for a slider, the squares between it and the king; nowhere in
// double check.
static inline Bitboard evasionTargets(const WalkContext& c, Bitboard checkers) {
    if (!checkers) return ~c.own;
    if (checkers & (checkers - 1)) return 0;
    const Square q = lowestSquare(checkers);
    const Bitboard rookView = rookAttacks(c.king, c.occ), bishopView = bishopAttacks(c.king, c.occ);
    if (rookView & checkers) return checkers | (rookView & rookAttacks(q, c.occ));
    if (bishopView & checkers) return checkers | (bishopView & bishopAttacks(q, c.occ));
    return checkers;
}

static bool anyChess960Castling(const Position& pos, Colour side) {
    Move list[2];
    return addChess960Castling(pos, list, 0, side) > 0;
}

// True at the first move of side's men of type t (other than the king) that is legal, looking only
// at destinations in targets.
template <Colour side, PieceType t>
static inline bool anyMoveOfType(const Position& pos, const WalkContext& c, Bitboard targets,
                                 Bitboard needTrial) {
    Bitboard men = pos.sets[t] & c.own;
    while (men) {
        const Square s = popLowestSquare(men);
        Bitboard dests = t == PAWN ? pawnPushes<side>(s, c.occ) | (pawnCaptureTargets<side>(s) & c.enemy)
                                   : pieceTargets<t>(s, c.occ) & ~c.own;
        dests &= targets;
        if (dests && !(needTrial & SingleBit[s])) return true;
        while (dests) {
            const Square d = popLowestSquare(dests);
            if (leavesKingSafe(pos, side, c.king, s, d, d)) return true;
        }
    }
    return false;
}

// Whether generateLegal would list any move, with no last move: en passant is then never offered,
// and castling in the standard layout only with a king step beside it that is legal too (in a
// Chess960 layout the king may castle without moving, so castling is tried last). King steps are
// tried first, since most checks are answered by one.
template <Colour side>
VORNIX_FLATTEN static bool hasLegalMoveFor(const Position& pos) {
    const WalkContext c = startWalk<side>(pos);
    Bitboard steps = StepTargets[STEP_KING][c.king] & ~c.own;
    while (steps) {
        const Square d = popLowestSquare(steps);
        if (leavesKingSafe(pos, side, d, c.king, d, d)) return true;
    }
    const Bitboard checkers = checkersOf<side>(pos, c);
    const Bitboard targets = evasionTargets(c, checkers);
    if (!targets) return false;
    const Bitboard needTrial = checkers ? c.own : pinnedMen(pos, c);
    return anyMoveOfType<side, PAWN>(pos, c, targets, needTrial) ||
           anyMoveOfType<side, KNIGHT>(pos, c, targets, needTrial) ||
           anyMoveOfType<side, BISHOP>(pos, c, targets, needTrial) ||
           anyMoveOfType<side, ROOK>(pos, c, targets, needTrial) ||
           anyMoveOfType<side, QUEEN>(pos, c, targets, needTrial) ||
           (pos.castling.chess960 && !checkers && anyChess960Castling(pos, side));
}

bool hasLegalMove(const Position& pos, Colour side) {
    return side == WHITE ? hasLegalMoveFor<WHITE>(pos) : hasLegalMoveFor<BLACK>(pos);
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

int generateChessMoves(Position& pos, PieceMap pieceMap, Move* list, Colour side, Move lastMove) {
    MoveList engine;
    const int count = generateLegalMoves(pos, pieceMap, engine, side, lastMove);
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const Move m = engine[i] & MOVE_BODY_MASK;
        if (isCastlingMove(m)) continue;
        list[n++] = m;
        if (movePiece(m) == PAWN && movePlaced(m) == QUEEN) {
            const Move pawnMove = m & ~(Move(15) << 22);
            static const PieceType Under[3] = {ROOK, BISHOP, KNIGHT};
            for (PieceType p : Under) list[n++] = pawnMove | (Move(p) << 22);
        }
    }
    for (int r = castlingRight(side, true); r <= castlingRight(side, false); ++r)
        if ((pos.castleRights & castlingRightBit(r)) && castlingIsAllowed(pos, r, CASTLING_BY_RULES))
            list[n++] = castlingMove(pos, r);
    return n;
}
