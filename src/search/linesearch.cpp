#include "search/linesearch.h"

#include <cstring>

#include "board/check.h"
#include "board/history.h"
#include "board/makemove.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "search/tt.h"

// Its lines are short: a deeper node than this below the start only resolves captures.
constexpr int LINE_SEARCH_PLIES = 64;

struct LineSearchState {
    Position pos;
    PieceMap pieceMap;
    uint64_t nodes;
    uint64_t budget;  // once the least depth is done
    bool mayStop;     // the least depth is done: the budget holds
    bool cutShort;
    int startPly;
    // The triangular line table of this search, and the line of its last iteration, tried first.
    Move lines[LINE_SEARCH_PLIES][LINE_SEARCH_PLIES];
    int lineEnd[LINE_SEARCH_PLIES];
    Move previous[LINE_SEARCH_PLIES];
    int previousLength;
};

static LineSearchState LS;

// A search past its least depth stops at twice its budget, and one still short of it at this
// many positions (a few hundredths of a second), with the line of the depth it completed.
constexpr uint64_t LINE_SEARCH_HARD_LIMIT = 250000;

static bool countPosition() {
    ++LS.nodes;
    if ((LS.mayStop && LS.nodes > 2 * LS.budget) || LS.nodes > LINE_SEARCH_HARD_LIMIT) LS.cutShort = true;
    return !LS.cutShort;
}

static inline Score sideValue(Colour side, int sideInCheck) {
    const Score e = evaluate(LS.pos, LS.pieceMap, side, sideInCheck);
    return side == WHITE ? e : Score(-e);
}

static Score lineQuiesce(Colour side, Move lastMove, Score alpha, Score beta) {
    if (!countPosition()) return 0;
    const int sideInCheck = inCheck(LS.pos, side);
    const Score v = sideValue(side, sideInCheck);
    if (v <= -MATE_SCORE) return v;
    if (!sideInCheck) {
        if (v >= beta) return beta;
        if (v > alpha) alpha = v;
    }
    MoveList list;
    const int count = generateCaptures(LS.pos, LS.pieceMap, list, side, lastMove);
    const Key key = LS.pos.hashKey;
    int searched = 0;
    for (int i = 0; i < count; i++) {
        const Move m = list[i];
        makeMove(LS.pos, LS.pieceMap, m, side, true, lastMove);
        if (inCheck(LS.pos, side)) {
            unmakeMove(LS.pos, LS.pieceMap, m, side, true, key);
            continue;
        }
        searched++;
        const Score s = Score(-lineQuiesce(!side, m, Score(-beta), Score(-alpha)));
        unmakeMove(LS.pos, LS.pieceMap, m, side, true, key);
        if (LS.cutShort) return 0;
        if (s >= beta) return s;
        if (s > alpha) alpha = s;
    }
    return searched ? alpha : v;
}

// Puts the move with m's identifying bits at index at, keeping the others in order.
static void bringForward(Move* list, int count, Move m, int at) {
    if (!(m & MOVE_KEY_MASK)) return;
    for (int i = at; i < count; i++) {
        if ((list[i] & MOVE_KEY_MASK) == (m & MOVE_KEY_MASK)) {
            const Move found = list[i];
            std::memmove(list + at + 1, list + at, size_t(i - at) * sizeof(Move));
            list[at] = found;
            return;
        }
    }
}

// onLine: the path so far is the last iteration's line, whose move here goes first.
static Score lineSearch(Colour side, int depth, int distance, Move lastMove, Score alpha, Score beta,
                        bool onLine) {
    LS.lineEnd[distance] = distance;
    if (!countPosition()) return 0;
    const int ply = LS.startPly + distance;
    const Key key = LS.pos.hashKey;
    if (ply >= HISTORY_SIZE || distance >= LINE_SEARCH_PLIES - 1)
        return lineQuiesce(side, lastMove, alpha, beta);
    HashHistory[ply] = key;
    int occurrences = 0;
    for (int i = ply; i >= 0; i -= 2) occurrences += HashHistory[i] == key;
    if (occurrences >= 3) return 0;

    const int sideInCheck = inCheck(LS.pos, side);
    if (sideInCheck) depth++;
    if (depth < 1) return lineQuiesce(side, lastMove, alpha, beta);

    const bool pvNode = beta - alpha > 1;
    Move tableMove = 0;
    if (const TTEntry* e = probeHash(key)) {
        // Away from the line the table's bounds end a node; on it every move is searched, so
        // that the line runs to the full depth.
        if (!pvNode && e->depth >= depth) {
            if (e->bound != BOUND_UPPER && e->score >= beta) return e->score;
            if (e->bound != BOUND_LOWER && e->score <= alpha) return e->score;
        }
        tableMove = e->move;
    }

    MoveList list;
    const int count = generateLegalMoves(LS.pos, LS.pieceMap, list, side, lastMove);
    if (count == 0) return sideInCheck ? Score(-(MATE_SCORE + GamePly)) : Score(0);
    const Move lineMove = onLine && distance < LS.previousLength ? LS.previous[distance] : 0;
    bringForward(list, count, tableMove, 0);
    bringForward(list, count, lineMove, 0);

    for (int i = 0; i < count; i++) {
        const Move m = list[i];
        const bool childOnLine = onLine && lineMove && (m & MOVE_KEY_MASK) == (lineMove & MOVE_KEY_MASK);
        makeMove(LS.pos, LS.pieceMap, m, side, true, lastMove);
        Score v;
        if (i == 0) {
            v = Score(-lineSearch(!side, depth - 1, distance + 1, m, Score(-beta), Score(-alpha), childOnLine));
        } else {
            v = Score(-lineSearch(!side, depth - 1, distance + 1, m, Score(-alpha - 1), Score(-alpha), false));
            if (v > alpha && v < beta && !LS.cutShort)
                v = Score(-lineSearch(!side, depth - 1, distance + 1, m, Score(-beta), Score(-alpha), false));
        }
        unmakeMove(LS.pos, LS.pieceMap, m, side, true, key);
        if (LS.cutShort) return 0;
        if (v >= beta) return v;
        if (v > alpha) {
            alpha = v;
            Move* row = LS.lines[distance];
            row[distance] = m & MOVE_BODY_MASK;
            const int end = LS.lineEnd[distance + 1];
            for (int k = distance + 1; k < end; k++) row[k] = LS.lines[distance + 1][k];
            LS.lineEnd[distance] = end;
        }
    }
    return alpha;
}

int searchLineEnd(const LineSearchRequest& r, Move* moves, int room) {
    LS.pos = *r.pos;
    std::memcpy(LS.pieceMap, r.pieceMap, sizeof LS.pieceMap);
    LS.nodes = 0;
    LS.budget = r.nodeBudget;
    LS.mayStop = false;
    LS.cutShort = false;
    LS.startPly = r.ply;
    LS.previousLength = 0;
    const int deepest = r.depth < LINE_SEARCH_PLIES - 1 ? r.depth : LINE_SEARCH_PLIES - 1;
    for (int d = 1; d <= deepest; d++) {
        LS.mayStop = d > r.leastDepth;
        if (LS.mayStop && LS.nodes > LS.budget) break;
        lineSearch(r.side, d, 0, r.lastMove, Score(-INFINITY_SCORE), Score(INFINITY_SCORE), true);
        if (LS.cutShort) break;
        LS.previousLength = LS.lineEnd[0];
        std::memcpy(LS.previous, LS.lines[0], sizeof(Move) * size_t(LS.previousLength));
    }
    const int length = LS.previousLength < room ? LS.previousLength : room;
    std::memcpy(moves, LS.previous, sizeof(Move) * size_t(length > 0 ? length : 0));
    return length > 0 ? length : 0;
}
