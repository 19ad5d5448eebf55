#include "search/search.h"

#include <cstring>

#include "board/bitboard.h"
#include "board/check.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "board/history.h"
#include "search/limits.h"
#include "search/line.h"
#include "movegen/ordering.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/tt.h"

// The static value from the view of side.
static inline Score sideEvaluation(Position& pos, PieceMap pieceMap, Colour side, int sideInCheck) {
    const Score e = evaluate(pos, pieceMap, side, sideInCheck);
    return side == WHITE ? e : Score(-e);
}

// Both sides keep at least three men: the null move and the late-move reduction need material.
static inline bool bothSidesHaveMen(const Position& pos) {
    return popCount(pos.sets[WHITE]) >= 3 && popCount(pos.sets[BLACK]) >= 3;
}

// Whether the man on `from` reaches `to` by the way it moves, on the board as it stands: a
// slider's path is clear, a pawn pushes onto empty squares (two from its own second rank) and
// takes diagonally, and takes en passant only the pawn that lastMove pushed two squares.
static bool moveGoesThere(const Position& pos, Colour side, Move m, Move lastMove) {
    const Square from = moveFrom(m), to = moveTo(m), capsq = moveCaptureSquare(m);
    const Bitboard occ = pos.sets[WHITE] | pos.sets[BLACK];
    const Bitboard target = SingleBit[to];
    switch (movePiece(m)) {
    case KNIGHT: return (StepTargets[STEP_KNIGHT][from] & target) != 0;
    case KING: return (StepTargets[STEP_KING][from] & target) != 0;
    case BISHOP: return (bishopAttacks(from, occ) & target) != 0;
    case ROOK: return (rookAttacks(from, occ) & target) != 0;
    case QUEEN: return ((bishopAttacks(from, occ) | rookAttacks(from, occ)) & target) != 0;
    default: break;
    }
    const int forward = side == WHITE ? 8 : -8;
    const int lastRank = side == WHITE ? 7 : 0;
    const PieceType placed = movePlaced(m);
    if ((to >> 3) == lastRank ? (placed == PAWN || placed == KING) : placed != PAWN) return false;
    if (moveCaptured(m) == EMPTY) {
        if (to == from + forward) return true;
        const int secondRank = side == WHITE ? 1 : 6;
        return to == from + 2 * forward && (from >> 3) == secondRank && !(occ & SingleBit[from + forward]);
    }
    if (!(StepTargets[side == WHITE ? STEP_WHITE_CAPTURE : STEP_BLACK_CAPTURE][from] & target)) return false;
    return capsq == to || (capsq == to - forward && isDoublePush(lastMove) && moveTo(lastMove) == capsq);
}

// A move from the table may come from another position that shares the key, or from an entry
// that another thread was writing. It is played only if it is legal here but for the test of the
// mover's king, which follows the make: the mover's own piece on `from`, the captured piece (or
// nothing) on captureSquare, no own man on `to`, the piece's way there open, and castling only
// as the legal moves list it.
// Whether the legal moves of side list m (castling: the rules are the generator's).
static bool legalMovesList(Position& pos, PieceMap pieceMap, Colour side, Move m, Move lastMove) {
    MoveList legal;
    const int count = generateLegalMoves(pos, pieceMap, legal, side, lastMove);
    for (int i = 0; i < count; i++)
        if ((legal[i] & MOVE_KEY_MASK) == (m & MOVE_KEY_MASK)) return true;
    return false;
}

static bool hashMoveIsPlayable(Position& pos, PieceMap pieceMap, Colour side, Move m, Move lastMove) {
    const Square from = moveFrom(m), to = moveTo(m), capsq = moveCaptureSquare(m);
    const PieceType piece = movePiece(m), placed = movePlaced(m), captured = moveCaptured(m);
    if (piece < PAWN || piece > KING || placed < PAWN || placed > KING) return false;
    if (pieceMap[from] != piece || !(pos.sets[side] & SingleBit[from])) return false;
    // Chess960-layout castling, the king taking its own rook.
    if (piece == KING && capsq == from) return legalMovesList(pos, pieceMap, side, m, lastMove);
    if (pos.sets[side] & SingleBit[to]) return false;
    if (captured == EMPTY) {
        if (pieceMap[to] != EMPTY) return false;
    } else {
        if (captured < PAWN || captured > KING) return false;
        if (pieceMap[capsq] != captured || !(pos.sets[!side] & SingleBit[capsq])) return false;
        if (capsq != to && pieceMap[to] != EMPTY) return false;
    }
    if (piece == KING && (to - from == 2 || from - to == 2)) {
        if (captured != EMPTY || placed != KING) return false;
        return legalMovesList(pos, pieceMap, side, m, lastMove);
    }
    if (piece != PAWN && placed != piece) return false;
    if (piece != PAWN && capsq != to) return false;
    return moveGoesThere(pos, side, m, lastMove);
}

// The squares of a node's men whose moves need the check test after they are made: every square
// when the side is in check, else those that may uncover an attack on the king. The king's own
// moves and en-passant captures are always tested.
static inline Bitboard squaresToTest(const Position& pos, Colour side, int sideInCheck) {
    return sideInCheck ? ~Bitboard(0)
                       : uncoveringSquares(pos, side, firstSquare(pos.sets[KING] & pos.sets[side]));
}

// Plays m when it leaves the mover's king safe; otherwise takes it back and answers false.
static inline bool makeIfLegal(Position& pos, PieceMap pieceMap, Move m, Colour side, Move lastMove,
                               Key nodeKey, Bitboard testFrom) {
    makeMove(pos, pieceMap, m, side, true, lastMove);
    const bool mayBeAttacked = (testFrom & SingleBit[moveFrom(m)]) || movePiece(m) == KING ||
                               moveCaptureSquare(m) != moveTo(m);
    if (!mayBeAttacked || !inCheck(pos, side)) return true;
    unmakeMove(pos, pieceMap, m, side, true, nodeKey);
    return false;
}

Score quiesce(Position& pos, PieceMap pieceMap, Colour side, Move lastMove, Score alpha, Score beta,
              int countNodes) {
    const int sideInCheck = inCheck(pos, side);
    if (countNodes) nodeCount++;
    nodesSearched++;

    const Score v = sideEvaluation(pos, pieceMap, side, sideInCheck);
    if (v <= -MATE_SCORE) return v;

    // Stand pat: the side to move may decline every capture, unless it is in check.
    if (!sideInCheck) {
        if (v >= beta) return beta;
        if (v >= alpha) alpha = v;
    }

    MoveList list;
    const int count = generateCaptures(pos, pieceMap, list, side, lastMove);
    if (count == 0) return v;
    if (stopFlag) return 0;

    const Key nodeKey = pos.hashKey;
    const Bitboard testFrom = squaresToTest(pos, side, sideInCheck);
    int searched = 0;
    for (int i = 0; i < count; i++) {
        const Move m = list[i];
        if (!makeIfLegal(pos, pieceMap, m, side, lastMove, nodeKey, testFrom)) continue;
        searched++;
        const Score score = Score(-quiesce(pos, pieceMap, !side, m, Score(-beta), Score(-alpha), countNodes));
        unmakeMove(pos, pieceMap, m, side, true, nodeKey);
        if (score >= beta) return score;
        if (score > alpha) alpha = score;
    }
    return searched ? alpha : v;
}

Move internalIterativeDeepening(Position& pos, PieceMap pieceMap, Colour side, int depth, int ply,
                                Move lastMove, Score alpha, Score beta) {
    MoveList list;
    const int count = generateLegalMoves(pos, pieceMap, list, side, lastMove);
    if (count < 2) return 0;

    const Key nodeKey = pos.hashKey;
    Move best = 0;
    Score a = alpha;
    for (int i = 0; i < count; i++) {
        const Move m = list[i];
        makeMove(pos, pieceMap, m, side, true, lastMove);
        const Score v = Score(-alphaBeta(pos, pieceMap, !side, depth - 1, ply + 1, m, Score(-beta),
                                         Score(-a), 0, 1));
        unmakeMove(pos, pieceMap, m, side, true, nodeKey);
        if (v >= beta) return m;
        if (v > a) {
            a = v;
            best = m;
        }
    }
    return best;
}

bool NullWindowAfterFirstMove = false;

// The state of one alpha-beta node that its move loops share.
struct NodeWindow {
    Score alpha;
    Score beta;
    bool fullWindow;  // the next move is searched with the full window, not first a null window
    Move bestMove;    // the hash move, until a move raises alpha
    int bound;        // the bound its result is stored with
};

// A move whose score v beat alpha: it becomes the node's best, the node's result exact, and its
// line the line of the node at distance from the root.
static inline void raiseAlpha(NodeWindow& w, Score v, Move m, int distance) {
    w.alpha = v;
    w.bestMove = m;
    w.fullWindow = false;
    w.bound = BOUND_EXACT;
    takeLine(distance, m);
}

// Principal-variation search of one child: the full window for the first move and after a
// probe failed high, otherwise a null window around alpha first.
static inline Score searchChild(Position& pos, PieceMap pieceMap, Colour side, int childDepth,
                                int ply, Move m, NodeWindow& w, int countNodes, int allowNull) {
    if (w.fullWindow)
        return Score(-alphaBeta(pos, pieceMap, !side, childDepth, ply + 1, m, Score(-w.beta),
                                Score(-w.alpha), countNodes, allowNull));
    Score v = Score(-alphaBeta(pos, pieceMap, !side, childDepth, ply + 1, m, Score(-w.alpha - 1),
                               Score(-w.alpha), countNodes, allowNull));
    if (v > w.alpha) {
        w.fullWindow = true;
        v = Score(-alphaBeta(pos, pieceMap, !side, childDepth, ply + 1, m, Score(-w.beta),
                             Score(-w.alpha), countNodes, allowNull));
    }
    return v;
}

// After a move's search: with NullWindowAfterFirstMove the next move starts on a null window,
// whether or not this one raised alpha.
static inline void closeWindow(NodeWindow& w) {
    if (NullWindowAfterFirstMove) w.fullWindow = false;
}

// A beta cut-off by m with score v: a quiet move is remembered as the counter to the move that led
// here and offered to the killers of this ply; the node is stored as a lower bound.
static inline void storeCutoff(Key nodeKey, Move m, Move lastMove, Score v, int ply, int depth) {
    if (!isCapture(m)) {
        CounterMoveTable[moveFrom(lastMove)][moveTo(lastMove)] = m & MOVE_KEY_MASK;
        updateKillers(m, v, ply);
    }
    storeHash(nodeKey, m, v, BOUND_LOWER, depth);
}

// The alpha-beta calls of every search, which pace the front end's look at its input.
static PER_THREAD uint32_t alphaBetaCalls = 0;

Score alphaBeta(Position& pos, PieceMap pieceMap, Colour side, int depth, int ply, Move lastMove,
                Score alpha, Score beta, int countNodes, int allowNull) {
    const bool pvNode = beta - alpha > 1;
    const int origDepth = depth;
    const Key nodeKey = pos.hashKey;
    int legalMoves = 0;
    // The line from here is empty until a move raises alpha; the deepest node is the iteration's
    // selective depth.
    const int distance = ply - GamePly;
    emptyLine(distance);
    if (ply > deepestPly) deepestPly = ply;

    // A stopped search unwinds at once: no node searches on, not even the ones that internal
    // iterative deepening and the null move open (without this, a search stopped by the front end
    // deep in an iteration would go on opening those, ply after ply, all but forever).
    if (stopFlag) return 0;

    if (searchThreadNumber == 0) {
        // Time: the clock is read at every node, so a spent budget is noticed at once; so is a
        // node budget, past the iterations it spares. The budget counts every node searched, those
        // of internal deepening too, as the lines show them. The main search alone reads them, and
        // its stop reaches every thread.
        if (timeBudgetSpent() || (SearchLimits.nodeLimit && nodesSearched >= SearchLimits.nodeLimit &&
                                  SearchProgress.depth > SearchLimits.iterationsBeforeNodeLimit)) {
            stopFlag = 1;
            return 0;
        }
        // Input: every so many nodes, counted or not, the front end may look at what has arrived
        // and stop the search.
        if ((++alphaBetaCalls & (SEARCH_POLL_INTERVAL - 1)) == 0 && SearchHooks.pollInput) {
            SearchHooks.pollInput();
            if (stopFlag) return 0;
        }
    } else if ((++alphaBetaCalls & (SEARCH_POLL_INTERVAL - 1)) == 0) {
        // A helper shows its count as often, for the main search's reports.
        publishHelperNodes();
    }

    // The key history ends here: no deeper node can be recorded, so resolve captures only.
    if (ply >= HISTORY_SIZE) return quiesce(pos, pieceMap, side, lastMove, alpha, beta, countNodes);

    // Repetition: the third occurrence of the position with the same side to move is a draw.
    // The walk is counted without a branch per entry: almost every key is met only once.
    HashHistory[ply] = nodeKey;
    int occurrences = 0;
    for (int i = ply; i >= 0; i -= 2) occurrences += HashHistory[i] == nodeKey;
    if (occurrences >= 3) return 0;

    // Extensions: a side in check, or the reply to a queen promotion, looks one ply deeper.
    const int nodeInCheck = inCheck(pos, side);
    if (nodeInCheck)
        depth++;
    else if (movePiece(lastMove) == PAWN && movePlaced(lastMove) == QUEEN)
        depth++;

    if (depth < 1) return quiesce(pos, pieceMap, side, lastMove, alpha, beta, countNodes);

    if (countNodes) nodeCount++;
    nodesSearched++;

    // Futility and razoring: near the leaves, a position far below the window is not searched.
    if (!nodeInCheck && depth == origDepth && depth <= 3) {
        const int margin = sideEvaluation(pos, pieceMap, side, 0) + FUTILITY_MARGIN;
        if (depth == 1 && margin < alpha) return alpha;
        if (alpha == beta - 1 && margin < beta) {
            const Score q = quiesce(pos, pieceMap, side, lastMove, alpha, beta, countNodes);
            if (q < beta) return q;
        }
    }

    // Transposition table: a deep enough entry narrows the window; a lower or exact bound
    // supplies the move to try first.
    Move hashMove = 0;
    if (const TTEntry* e = probeHash(nodeKey)) {
        if (e->depth >= depth) {
            if (e->bound == BOUND_LOWER) {
                if (e->score > alpha) alpha = e->score;
            } else if (e->bound == BOUND_EXACT) {
                if (e->score > alpha) alpha = e->score;
                if (e->score < beta) beta = e->score;
            } else if (e->score < beta) {
                beta = e->score;
            }
            if (alpha >= beta) return alpha;
        }
        if ((e->bound == BOUND_EXACT || e->bound == BOUND_LOWER) && (e->move & MOVE_KEY_MASK))
            hashMove = e->move & MOVE_KEY_MASK;
    }
    // A move the board cannot carry is no move: the node goes on as without one.
    if (hashMove && !hashMoveIsPlayable(pos, pieceMap, side, hashMove, lastMove)) hashMove = 0;

    // Null move: if passing still holds beta at reduced depth, the node is very likely a cut;
    // a shallow verification search guards against zugzwang.
    if (lastMove != 0 && allowNull && !pvNode && depth > 2 && !nodeInCheck && bothSidesHaveMen(pos) &&
        beta < MATE_SCORE) {
        const int reduction = depth > 6 ? 4 : 3;
        nullMoveKey(pos, side, lastMove);
        const int nullDepth = depth - reduction - 1 > 1 ? depth - reduction - 1 : 1;
        const Score v = Score(-alphaBeta(pos, pieceMap, !side, nullDepth, ply + 1, 0, Score(-beta),
                                         Score(-beta + 1), countNodes, 1));
        pos.hashKey = nodeKey;
        if (v >= beta) {
            const Score w = alphaBeta(pos, pieceMap, side, depth - 6 > 1 ? depth - 6 : 1, ply, lastMove,
                                      alpha, beta, countNodes, 0);
            if (w >= beta) return w;
        }
    }

    // Internal iterative deepening: without a move from the table, a shallower search finds one.
    if (hashMove == 0 && depth > 3) {
        const Move m = internalIterativeDeepening(pos, pieceMap, side, depth - 2, ply, lastMove, alpha, beta);
        if (m) hashMove = m & MOVE_KEY_MASK;
    }

    NodeWindow w = {alpha, beta, true, 0, BOUND_UPPER};
    const Bitboard testFrom = squaresToTest(pos, side, nodeInCheck);

    // The hash move first, before any list is generated.
    if (hashMove) {
        const Move m = withPrevCastleRights(hashMove, pos.castleRights);
        w.bestMove = m;
        if (makeIfLegal(pos, pieceMap, m, side, lastMove, nodeKey, testFrom)) {
            legalMoves = 1;
            const Score v = Score(-alphaBeta(pos, pieceMap, !side, depth - 1, ply + 1, m, Score(-w.beta),
                                             Score(-w.alpha), countNodes, allowNull));
            unmakeMove(pos, pieceMap, m, side, true, nodeKey);
            if (v >= w.beta) {
                storeCutoff(nodeKey, m, lastMove, v, ply, depth);
                return v;
            }
            if (v > w.alpha) raiseAlpha(w, v, m, distance);
            closeWindow(w);
        }
    }

    // Captures, most valuable victim first.
    MoveList captures;
    const int captureCount = generateCaptures(pos, pieceMap, captures, side, lastMove);
    for (int i = 0; i < captureCount; i++) {
        if (stopFlag) return 0;
        const Move m = captures[i];
        if ((m & MOVE_KEY_MASK) == (w.bestMove & MOVE_KEY_MASK)) continue;
        if (!makeIfLegal(pos, pieceMap, m, side, lastMove, nodeKey, testFrom)) continue;
        legalMoves++;
        if (depth > 1) prefetchHash(pos.hashKey);
        const Score v = searchChild(pos, pieceMap, side, depth - 1, ply, m, w, countNodes, allowNull);
        unmakeMove(pos, pieceMap, m, side, true, nodeKey);
        if (v >= w.beta) {
            storeCutoff(nodeKey, m, lastMove, v, ply, depth);
            return v;
        }
        if (v > w.alpha) raiseAlpha(w, v, m, distance);
        closeWindow(w);
    }

    // Quiet moves: killers, the counter move and castling first, then by placement gain.
    MoveList quiets;
    const int quietCount = generateQuietMoves(pos, pieceMap, quiets, side, lastMove, ply);
    const bool mayReduce = !pvNode && !nodeInCheck && ply - GamePly >= 3 && depth <= 3 && depth == origDepth;
    for (int i = 0; i < quietCount; i++) {
        if (stopFlag) return 0;
        const Move m = quiets[i];
        if ((m & MOVE_KEY_MASK) == (w.bestMove & MOVE_KEY_MASK)) continue;
        if (!makeIfLegal(pos, pieceMap, m, side, lastMove, nodeKey, testFrom)) continue;
        legalMoves++;

        // Late quiet moves near the leaves are searched shallower, unless they give check.
        const bool reduced = mayReduce && bothSidesHaveMen(pos) && !inCheck(pos, !side);
        const int childDepth = !reduced ? depth - 1 : depth == 1 ? -1 : depth - 3;
        if (childDepth >= 1) prefetchHash(pos.hashKey);
        Score v = searchChild(pos, pieceMap, side, childDepth, ply, m, w, countNodes, allowNull);
        if (reduced && v > w.alpha)
            v = Score(-alphaBeta(pos, pieceMap, !side, origDepth - 1, ply + 1, m, Score(-w.beta),
                                 Score(-w.alpha), countNodes, allowNull));
        unmakeMove(pos, pieceMap, m, side, true, nodeKey);
        if (v >= w.beta) {
            storeCutoff(nodeKey, m, lastMove, v, ply, depth);
            return v;
        }
        if (v > w.alpha) raiseAlpha(w, v, m, distance);
        closeWindow(w);
    }

    // No legal move: checkmate or stalemate.
    if (legalMoves == 0) return nodeInCheck ? Score(-(MATE_SCORE + GamePly)) : Score(0);

    storeHash(nodeKey, w.bestMove, w.alpha, w.bound, depth);
    return w.alpha;
}

void resetSearchState() {
    // The helpers stop first: one that has not yet seen the last search's stop would otherwise
    // find stopFlag cleared and search on to its depth limit.
    setSearchThreads(1);
    stopFlag = 0;
    nodeCount = 0;
    searchStartClock = 0;
    elapsedSeconds = 0.0;
    SearchLimits = START_SEARCH_LIMITS;
    SearchHooks = SearchHooksRecord{nullptr, nullptr, nullptr};
    RootReport = RootReportRecord{};
    SearchProgress = SearchProgressRecord{};
    alphaBetaCalls = 0;
    std::memset(KillerTable, 0, sizeof KillerTable);
    std::memset(CounterMoveTable, 0, sizeof CounterMoveTable);
    resetStrength();
}
