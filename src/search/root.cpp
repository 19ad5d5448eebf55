#include <algorithm>
#include <cstdio>

#include "board/makemove.h"
#include "book/book.h"
#include "movegen/movegen.h"
#include "board/history.h"
#include "search/limits.h"
#include "search/line.h"
#include "movegen/ordering.h"
#include "search/report.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/tt.h"

static void refreshElapsed() {
    elapsedSeconds = double(clockMilliseconds() - searchStartClock) / 1000.0;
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

// The root moves that SearchLimits allows, in their order; all of them when it names none of them.
static int keepAllowedRootMoves(Move* list, int count) {
    if (SearchLimits.onlyMoveCount <= 0) return count;
    const int named = std::min(SearchLimits.onlyMoveCount, MAX_MOVES);
    MoveList kept;
    int keptCount = 0;
    for (int i = 0; i < count; i++) {
        if (findRootMove(SearchLimits.onlyMoves, named, list[i]) >= 0) kept[keptCount++] = list[i];
    }
    if (keptCount == 0) return count;
    std::copy(kept, kept + keptCount, list);
    return keptCount;
}

static inline void announceRootMove(Move m, int number) {
    if (SearchHooks.rootMove) SearchHooks.rootMove(m, number);
}

// The iteration's lines go to the report, and each to the printer, best first.
static void printIterationLines(int depth, const Move* moves, int lines) {
    IterationReport.depth = depth;
    IterationReport.lineCount = lines;
    IterationReport.selDepth = deepestPly - GamePly;
    const int printed = SearchLimits.shownLineCount > 0 ? std::min(lines, SearchLimits.shownLineCount) : lines;
    for (int k = 0; k < printed; k++) {
        IterationReport.rank = k;
        handThinkingLine(THINKING_ITERATION, depth, IterationReport.scores[k], moves[k]);
    }
    IterationReport.rank = 0;
}

// One iteration with several lines: the first `lines` moves of the list are searched with the full
// window, every other move with a null window on the weakest of the best `lines` scores so far and,
// when it beats it, again with a window open above that score, so that each of the best lines has
// its exact score. ranked[] gets the list indices of the best lines, best first. Returns false
// when the search was stopped in the iteration.
static bool searchSeveralLines(Position& pos, PieceMap pieceMap, Colour side, int t, Move lastMove,
                               Key rootKey, Move* list, int count, int lines, int* ranked,
                               Move* replies, LineRecord* rootLines) {
    int found = 0;  // ranked[0 .. found) hold exact scores, best first
    Score rankedScore[MAX_MOVES];
    for (int i = 0; i < count; i++) {
        const Move m = list[i];
        announceRootMove(m, i + 1);
        makeMove(pos, pieceMap, m, side, true, lastMove);
        const bool full = found < lines;
        const Score floor = full ? Score(-INFINITY_SCORE) : rankedScore[lines - 1];
        Score v;
        if (full || floor <= -INFINITY_SCORE) {
            v = Score(-alphaBeta(pos, pieceMap, !side, t - 1, GamePly + 1, m, -INFINITY_SCORE,
                                 INFINITY_SCORE, 1, 1));
        } else {
            v = Score(-alphaBeta(pos, pieceMap, !side, t - 1, GamePly + 1, m, Score(-floor - 1),
                                 Score(-floor), 1, 1));
            if (v > floor)
                v = Score(-alphaBeta(pos, pieceMap, !side, t - 1, GamePly + 1, m, -INFINITY_SCORE,
                                     Score(-floor), 1, 1));
        }
        replies[i] = tableMove(pos.hashKey);
        unmakeMove(pos, pieceMap, m, side, true, rootKey);
        if (stopFlag) return false;
        SearchProgress.movesSearched++;
        if (full || v > floor) {
            takeRootLine(rootLines[i], m);
            // Into the ranking, after the lines that score at least as much.
            int at = found < lines ? found : lines - 1;
            while (at > 0 && rankedScore[at - 1] < v) {
                ranked[at] = ranked[at - 1];
                rankedScore[at] = rankedScore[at - 1];
                at--;
            }
            ranked[at] = i;
            rankedScore[at] = v;
            if (found < lines) found++;
            list[i] = withOrderScore(m, v);
        } else {
            list[i] = withOrderScore(m, v - i);
        }
    }
    for (int k = 0; k < found; k++) IterationReport.scores[k] = rankedScore[k];
    return true;
}

Move rootSearch(Position& pos, PieceMap pieceMap, Colour side, int depthLimit, Move lastMove) {
    waitForHelpers();
    nodeCount = 0;
    resetReportedNodes();
    searchStartClock = clockMilliseconds();
    if (GamePly < HISTORY_SIZE) HashHistory[GamePly] = pos.hashKey;
    elapsedSeconds = 0.0;
    stopFlag = 0;
    RootReport.searched = 0;
    SearchProgress = {0, 0, 0};
    const Key rootKey = pos.hashKey;

    MoveList list;
    int count = generateLegalMoves(pos, pieceMap, list, side, lastMove);
    if (count == 0) return 0;
    count = keepAllowedRootMoves(list, count);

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

    beginIterationReport(pos, pieceMap, side, lastMove);
    handThinkingLine(THINKING_HEADER, 0, 0, 0);
    Score score = -INFINITY_SCORE;
    int completed = 0;
    Score completedScore = score;
    // The search ends on a move of the iteration it could not finish, with this score.
    bool playedCutShort = false;
    Score cutShortScore = score;
    SearchProgress.moveCount = count;

    // The key history bounds the depth: every ply of the deepest line needs its entry.
    const int historyLimit = HISTORY_SIZE - 1 - GamePly;
    const int lastIteration = std::min(depthLimit, historyLimit);

    // Several lines: the first move goes to the front of the list, and each iteration is searched
    // by searchSeveralLines.
    const int lines = std::min(std::max(SearchLimits.lineCount, 1), count);
    if (lines > 1) {
        const int at = findRootMove(list, count, best);
        if (at > 0) std::rotate(list, list + at, list + at + 1);
    }
    // The line of the best move so far; with several lines, that of each root move by its index.
    static LineRecord bestLine;
    static LineRecord rootLines[MAX_MOVES];

    // Helpers search beside this search until it ends; a search held to a node budget keeps to
    // one thread, so that it is the same search every time.
    if (SearchLimits.nodeLimit == 0)
        startHelperSearches(pos, pieceMap, side, lastMove, list, count, best, lastIteration);

    // An iteration that a helper finished at the depth this search is on, or deeper, is taken as
    // this search's own: its move becomes the best, its line is shown as the iteration's, and the
    // search goes on from the depth after it. It returns that depth.
    auto takeHelperIteration = [&](const HelperResult& ahead) {
        best = ahead.move & MOVE_BODY_MASK;
        score = ahead.score;
        moveToReturn = best;
        replyToReturn = ahead.line.length > 1 ? ahead.line.moves[1] : 0;
        completed = ahead.depth;
        completedScore = score;
        playedCutShort = false;
        bestLine = ahead.line;
        IterationReport.scores[0] = score;
        IterationReport.lines[0] = bestLine;
        deepestPly = std::max(deepestPly, GamePly + ahead.selDepth);
        refreshElapsed();
        printIterationLines(ahead.depth, &best, 1);
        return ahead.depth;
    };
    // Whether a helper has finished depth t or deeper with a move of this root.
    HelperResult ahead;
    auto helperAhead = [&](int t) {
        return lines == 1 && deeperHelperResult(t, ahead) && ahead.line.length > 0 &&
               findRootMove(list, count, ahead.move) >= 0;
    };

    for (int t = 1; t <= lastIteration && !stopFlag; t++) {
        SearchProgress.depth = t;
        SearchProgress.movesSearched = 0;
        deepestPly = GamePly;
        if (helperAhead(t)) {
            t = takeHelperIteration(ahead);
            if (SearchHooks.startNextIteration && t < lastIteration && !SearchHooks.startNextIteration(t))
                break;
            continue;
        }
        noteMainSearchDepth(t);
        if (lines > 1) {
            int ranked[MAX_MOVES];
            Move replies[MAX_MOVES];
            const bool done = searchSeveralLines(pos, pieceMap, side, t, lastMove, rootKey, list,
                                                 count, lines, ranked, replies, rootLines);
            if (done) {
                for (int k = 0; k < lines; k++) IterationReport.lines[k] = rootLines[ranked[k]];
                best = list[ranked[0]] & MOVE_BODY_MASK;
                score = Score(IterationReport.scores[0]);
                moveToReturn = best;
                replyToReturn = replies[ranked[0]];
                completed = t;
                completedScore = score;
            }
            sortMoves(list, count);
            refreshElapsed();
            if (!done) break;
            Move shown[MAX_MOVES];
            for (int k = 0; k < lines; k++) shown[k] = IterationReport.lines[k].moves[0];
            printIterationLines(t, shown, lines);
            // The line shown first is the move: its mate may be shorter than the one ranked first.
            if (const int top = shownLineRank(0)) {
                best = IterationReport.lines[top].moves[0] & MOVE_BODY_MASK;
                moveToReturn = best;
                replyToReturn = replies[ranked[top]];
                completedScore = score = Score(IterationReport.scores[top]);
            }
            if (SearchHooks.startNextIteration && t < lastIteration && !SearchHooks.startNextIteration(t))
                break;
            continue;
        }
        // The best move of the previous iteration first, with the full window.
        const Move firstMove = best;
        announceRootMove(best, 1);
        makeMove(pos, pieceMap, best, side, true, lastMove);
        const Score first = Score(-alphaBeta(pos, pieceMap, !side, t - 1, GamePly + 1, best,
                                             -INFINITY_SCORE, INFINITY_SCORE, 1, 1));
        bestReply = tableMove(pos.hashKey);
        unmakeMove(pos, pieceMap, best, side, true, rootKey);
        takeRootLine(bestLine, best);
        score = first;
        bool wide = false;
        if (first <= -INFINITY_SCORE) {
            score = -INFINITY_SCORE;
            wide = true;
        }
        if (stopFlag) break;
        SearchProgress.movesSearched = 1;
        // A helper that finishes this depth first ends this iteration.
        bool overtaken = helperAhead(t);
        // A fail-high line went out in this iteration; the move whose search again the stop cut
        // short after its fail high, if any.
        bool failHighShown = false;
        Move failHighCut = 0;
        Move failHighReply = 0;

        // The others with a null window around the best score, searched again when they beat it.
        for (int i = 0; i < count && !overtaken; i++) {
            const Move m = list[i];
            // The first move has its result; a move that beat it since changes nothing there.
            if ((m & MOVE_KEY_MASK) == (firstMove & MOVE_KEY_MASK)) {
                list[i] = withOrderScore(m, first);
                continue;
            }
            announceRootMove(m, SearchProgress.movesSearched + 1);
            makeMove(pos, pieceMap, m, side, true, lastMove);
            Score v;
            if (wide) {
                v = Score(-alphaBeta(pos, pieceMap, !side, t - 1, GamePly + 1, m, -INFINITY_SCORE,
                                     Score(-score), 1, 1));
            } else {
                v = Score(-alphaBeta(pos, pieceMap, !side, t - 1, GamePly + 1, m, Score(-score - 1),
                                     Score(-score), 1, 1));
                // A value that comes back from a stopped search is no fail high.
                if (v > score && !stopFlag) {
                    wide = true;
                    refreshElapsed();
                    handThinkingLine(THINKING_FAIL_HIGH, t, score, m);
                    failHighShown = true;
                    v = Score(-alphaBeta(pos, pieceMap, !side, t - 1, GamePly + 1, m, -INFINITY_SCORE,
                                         Score(-score), 1, 1));
                    if (stopFlag) failHighCut = m & MOVE_BODY_MASK;
                }
            }
            const Move reply = tableMove(pos.hashKey);
            unmakeMove(pos, pieceMap, m, side, true, rootKey);
            if (failHighCut) failHighReply = reply;
            if (stopFlag) break;
            SearchProgress.movesSearched++;
            if (v > score) {
                score = v;
                wide = false;
                best = m & MOVE_BODY_MASK;
                bestReply = reply;
                takeRootLine(bestLine, best);
                list[i] = withOrderScore(m, v);
            } else {
                // Equal results keep their order from the previous iteration.
                list[i] = withOrderScore(m, v - i);
                // A fail high that its search again did not confirm leaves the next move on a
                // null window, as in the nodes below.
                if (NullWindowAfterFirstMove && score > -INFINITY_SCORE) wide = false;
            }
            overtaken = helperAhead(t);
        }
        if (overtaken) {
            sortMoves(list, count);
            t = takeHelperIteration(ahead);
            if (SearchHooks.startNextIteration && t < lastIteration && !SearchHooks.startNextIteration(t))
                break;
            continue;
        }

        if (!stopFlag) {
            moveToReturn = best;
            replyToReturn = bestReply;
        } else if (failHighShown || best != firstMove) {
            // Cut short after a line of this iteration went out: the move of its last line is
            // played, and its line is shown last. A move that failed high and was stopped in its
            // search again beat the best score on its null window at this depth; a move that
            // became the best was searched to this depth with the full window and beat the first.
            refreshElapsed();
            IterationReport.selDepth = deepestPly - GamePly;
            if (failHighCut) {
                LineRecord line;
                line.length = 1;
                line.moves[0] = failHighCut;
                moveToReturn = failHighCut;
                replyToReturn = failHighReply;
                printPlayedLine(t, score, line, true);
            } else {
                moveToReturn = best;
                replyToReturn = bestReply;
                printPlayedLine(t, score, bestLine, false);
            }
            cutShortScore = score;
            playedCutShort = true;
        }
        sortMoves(list, count);
        refreshElapsed();
        if (!stopFlag) {
            completed = t;
            completedScore = score;
            IterationReport.scores[0] = score;
            IterationReport.lines[0] = bestLine;
            printIterationLines(t, &best, 1);
            if (SearchHooks.startNextIteration && t < lastIteration && !SearchHooks.startNextIteration(t))
                break;
        }
    }

    releaseHelperSearches();
    refreshElapsed();
    std::fflush(stdout);
    RootReport.searched = 1;
    RootReport.score = score;
    RootReport.depthCompleted = completed;
    RootReport.completedScore = completedScore;
    RootReport.expectedReply = replyToReturn;
    RootReport.moveScore = playedCutShort ? cutShortScore : completed > 0 ? completedScore : score;
    return moveToReturn;
}
