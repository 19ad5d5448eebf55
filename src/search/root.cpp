#include <algorithm>
#include <cstdio>

#include "board/makemove.h"
#include "board/movetext.h"
#include "board/target.h"
#include "book/book.h"
#include "movegen/movegen.h"
#include "board/history.h"
#include "search/limits.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/tt.h"

static void refreshElapsed() {
    elapsedSeconds = double(clockMilliseconds() - searchStartClock) / 1000.0;
}

void printXboardThinkingLine(ThinkingKind kind, int depth, int score, long centiseconds,
                             uint32_t nodes, Move move) {
    if (kind == THINKING_HEADER) {
        std::printf("depth score time nodes move\n");
        return;
    }
    char text[6];
    moveText(move, text);
    std::printf("%i %i %li %lu %s\n", depth, score, centiseconds, static_cast<unsigned long>(nodes),
                text);
    std::fflush(stdout);
}

// One thinking line, through the front end's printer when it installed one, else in the xboard
// form.
static void printThinkingLine(ThinkingKind kind, int depth, int score, Move m) {
    const long centiseconds = secondsToReportInteger(elapsedSeconds * 100.0);
    if (SearchHooks.thinking) {
        SearchHooks.thinking(kind, depth, score, centiseconds, nodeCount, m);
        return;
    }
    printXboardThinkingLine(kind, depth, score, centiseconds, nodeCount, m);
}

// The move the table holds for the position with key, 0 for none.
static Move tableMove(Key key) {
    const TTEntry* e = probeHash(key);
    return e ? e->move : 0;
}

// The root move with the same identifying bits as m, or -1.
static int findRootMove(const Move* list, int count, Move m) {
    for (int i = 0; i < count; i++) {
        if ((list[i] & MOVE_KEY_MASK) == (m & MOVE_KEY_MASK)) return i;
    }
    return -1;
}

Move rootSearch(Position& pos, PieceMap pieceMap, Colour side, int depthLimit, Move lastMove) {
    nodeCount = 0;
    searchStartClock = clockMilliseconds();
    if (GamePly < HISTORY_SIZE) HashHistory[GamePly] = pos.hashKey;
    elapsedSeconds = 0.0;
    stopFlag = 0;
    RootReport.searched = 0;
    SearchProgress = {0, 0, 0};
    const Key rootKey = pos.hashKey;

    MoveList list;
    const int count = generateLegalMoves(pos, pieceMap, list, side, lastMove);
    if (count == 0) return 0;

    // Book: a legal book move is played without searching.
    if (SearchLimits.consultBook && GamePly <= BOOK_MAX_PLY) {
        const Move bookMove = probeBook(pos, pieceMap, side, lastMove);
        if (bookMove && findRootMove(list, count, bookMove) >= 0)
            return withPrevCastleRights(bookMove & MOVE_KEY_MASK, pos.castleRights);
    }

    // The first move: the table's, when it is a root move, else the best-keyed legal move.
    Move best = list[0] & MOVE_BODY_MASK;
    if (const TTEntry* e = probeHash(rootKey)) {
        if ((e->bound == BOUND_EXACT || e->bound == BOUND_LOWER) && findRootMove(list, count, e->move) >= 0)
            best = withPrevCastleRights(e->move & MOVE_KEY_MASK, pos.castleRights);
    }
    Move moveToReturn = best;
    // The table's reply to the best move, read as soon as that move's search ends, when the entry
    // has just been stored.
    Move bestReply = 0, replyToReturn = 0;

    printThinkingLine(THINKING_HEADER, 0, 0, 0);
    Score score = -INFINITY_SCORE;
    int completed = 0;
    Score completedScore = score;
    SearchProgress.moveCount = count;

    // The key history bounds the depth: every ply of the deepest line needs its entry.
    const int historyLimit = HISTORY_SIZE - 1 - GamePly;
    const int lastIteration = std::min(depthLimit, historyLimit);

    for (int t = 1; t <= lastIteration; t++) {
        SearchProgress.depth = t;
        SearchProgress.movesSearched = 0;
        // The best move of the previous iteration first, with the full window.
        const Move firstMove = best;
        makeMove(pos, pieceMap, best, side, true, lastMove);
        const Score first = Score(-alphaBeta(pos, pieceMap, !side, t - 1, GamePly + 1, best,
                                             -INFINITY_SCORE, INFINITY_SCORE, 1, 1));
        bestReply = tableMove(pos.hashKey);
        unmakeMove(pos, pieceMap, best, side, true, rootKey);
        score = first;
        bool wide = false;
        if (first <= -INFINITY_SCORE) {
            score = -INFINITY_SCORE;
            wide = true;
        }
        if (stopFlag) break;
        SearchProgress.movesSearched = 1;

        // The others with a null window around the best score, searched again when they beat it.
        for (int i = 0; i < count; i++) {
            const Move m = list[i];
            // The first move has its result; a move that beat it since changes nothing there.
            if ((m & MOVE_KEY_MASK) == (firstMove & MOVE_KEY_MASK)) {
                list[i] = withOrderScore(m, first);
                continue;
            }
            makeMove(pos, pieceMap, m, side, true, lastMove);
            Score v;
            if (wide) {
                v = Score(-alphaBeta(pos, pieceMap, !side, t - 1, GamePly + 1, m, -INFINITY_SCORE,
                                     Score(-score), 1, 1));
            } else {
                v = Score(-alphaBeta(pos, pieceMap, !side, t - 1, GamePly + 1, m, Score(-score - 1),
                                     Score(-score), 1, 1));
                if (v > score) {
                    wide = true;
                    refreshElapsed();
                    printThinkingLine(THINKING_FAIL_HIGH, t, score, m);
                    v = Score(-alphaBeta(pos, pieceMap, !side, t - 1, GamePly + 1, m, -INFINITY_SCORE,
                                         Score(-score), 1, 1));
                }
            }
            const Move reply = tableMove(pos.hashKey);
            unmakeMove(pos, pieceMap, m, side, true, rootKey);
            if (stopFlag) break;
            SearchProgress.movesSearched++;
            if (v > score) {
                score = v;
                wide = false;
                best = m & MOVE_BODY_MASK;
                bestReply = reply;
                list[i] = withOrderScore(m, v);
            } else {
                // Equal results keep their order from the previous iteration.
                list[i] = withOrderScore(m, v - i);
            }
        }

        if (!stopFlag) {
            moveToReturn = best;
            replyToReturn = bestReply;
        }
        sortMoves(list, count);
        refreshElapsed();
        if (!stopFlag) {
            completed = t;
            completedScore = score;
            printThinkingLine(THINKING_ITERATION, t, score, best);
            if (SearchHooks.startNextIteration && t < lastIteration && !SearchHooks.startNextIteration(t))
                break;
        }
    }

    refreshElapsed();
    std::fflush(stdout);
    RootReport.searched = 1;
    RootReport.score = score;
    RootReport.depthCompleted = completed;
    RootReport.completedScore = completedScore;
    RootReport.expectedReply = replyToReturn;
    return moveToReturn;
}
