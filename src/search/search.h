// The search: alpha-beta below the root, quiescence at the leaves, iterative deepening at the root.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/perthread.h"
#include "board/types.h"

constexpr int INFINITY_SCORE = 32000;
constexpr int FUTILITY_MARGIN = 1200;

// Search-wide values, reset by every root search. The stop and the clock's start are shared by
// every search thread; the counts belong to each thread (the command loop's are the main
// search's).
extern std::atomic<int> stopFlag;  // 1 once the time budget is spent or the front end stops it
extern PER_THREAD uint32_t nodeCount;  // nodes searched below the root, internal deepening's apart
extern PER_THREAD uint64_t nodesSearched;  // every node searched below the root, internal deepening's too
extern int64_t searchStartClock;  // milliseconds, when the root search began
extern PER_THREAD double elapsedSeconds;  // since searchStartClock, refreshed at every alpha-beta node
extern PER_THREAD int deepestPly;  // the largest ply of an alpha-beta node since the root reset it

// Whether a principal-variation node searches every move after its first with a null window first,
// whatever the first scored. Without it (the one-thread search) the full window stays open until
// a move raises alpha, so that a node whose first moves fail low searches each of them as a
// principal variation. With helpers the table holds bounds from other depths and other threads,
// a move that failed high on its null window more often fails low on the full one, and a node
// that keeps the full window open then grows by the whole width of its subtree at every second
// ply. Set while helpers search beside the main search (from startHelperSearches to
// waitForHelpers), so that a search they leave alone is the one-thread search.
extern bool NullWindowAfterFirstMove;

// A monotonic wall clock in milliseconds; only differences are used.
int64_t clockMilliseconds();

// The stop test of every alpha-beta node: refreshes elapsedSeconds and answers whether the time
// budget is spent by the full clock. Far from the end of the budget the kernel's coarse clock, a
// memory read rather than a time-stamp read, is enough to tell that it is not.
bool timeBudgetSpent();

Score alphaBeta(Position& pos, PieceMap pieceMap, Colour side, int depth, int ply, Move lastMove,
                Score alpha, Score beta, int countNodes, int allowNull);

Score quiesce(Position& pos, PieceMap pieceMap, Colour side, Move lastMove, Score alpha, Score beta,
              int countNodes);

Move internalIterativeDeepening(Position& pos, PieceMap pieceMap, Colour side, int depth, int ply,
                                Move lastMove, Score alpha, Score beta);

// The move to play for side (its castling-rights field filled), or 0 when there is no legal move.
// The clock budget is SearchLimits.timeBudget; what it found besides the move is left in RootReport
// (search/limits.h), for the driver to keep.
Move rootSearch(Position& pos, PieceMap pieceMap, Colour side, int depthLimit, Move lastMove);

// The search's values, limits, hooks and reports, the pacing of its looks at the input and the
// killer and counter-move tables and the strength limit back as the program starts (the transposition table is emptied
// by allocateHashTable). For a test or fuzzer that runs one session after another in one process.
void resetSearchState();
