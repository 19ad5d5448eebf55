// Helper threads: searches of the same root beside the main search, sharing the transposition
// table with it and nothing else that a search changes. Each helper works on its own copy of the
// position, the game's key history and the ordering tables; what it finds reaches the main
// search through the table. The main search runs in the thread that calls rootSearch, as it
// does with no helper at all; it alone reads the clock and the input, prints and chooses the move,
// and its stop (stopFlag) ends every helper at its next node.
#pragma once

#include <cstdint>

#include "board/perthread.h"
#include "board/types.h"
#include "search/line.h"

// The most threads the engine searches with, the main search's included.
constexpr int MAX_SEARCH_THREADS = 128;

// 0 in the thread of the main search, 1 and up in the helpers.
extern PER_THREAD int searchThreadNumber;

// Makes the threads that search `threads` (clamped to 1..MAX_SEARCH_THREADS): helpers are started
// or ended to match, between searches only. Idle helpers wait without using the processor.
void setSearchThreads(int threads);

// The threads that search, the main search's included.
int searchThreads();

// Called by the main root search before its first iteration: every helper starts on a copy of
// the root (position, side, last move, the root moves in their order, the first one first) and of
// the calling thread's GamePly, key history up to it and ordering tables. Each helper deepens on its
// own, and passes over a depth that half the threads already search, so that they spread over the
// next few depths instead of all searching the same tree. No iteration beyond depthLimit.
void startHelperSearches(const Position& pos, const PieceMap pieceMap, Colour side, Move lastMove,
                         const Move* rootMoves, int rootMoveCount, Move firstMove, int depthLimit);

// Called by the main root search as it ends: stopFlag is set, and every helper leaves its search
// at its next node, storing nothing more. The move can be played meanwhile.
void releaseHelperSearches();

// Waits until every helper is idle, and puts stopFlag back as it was before the release set it
// (releasing the helpers first if the search has not). Called before anything that they read
// changes: the next search, the table rebuilt or freed, the number of threads. Nothing when no
// helper searches.
void waitForHelpers();

// An iteration that a helper finished: its depth, its best move and score, its line and its
// selective depth.
struct HelperResult {
    int depth;
    Move move;
    Score score;
    int selDepth;
    LineRecord line;
};

// The main search says which depth it searches now, so that helpers leave it to it.
void noteMainSearchDepth(int depth);

// The deepest iteration a helper finished in the search under way, when it is at least minDepth
// deep: result gets it and the answer is true. False otherwise, at once, without a lock.
bool deeperHelperResult(int minDepth, HelperResult& result);

// In a helper: shows its node count to reportedNodes.
void publishHelperNodes();

// Every thread's count of reported nodes to 0, for a new search; between searches only.
void resetReportedNodes();

// The nodes of the search under way (or the last one), over every thread: the main search's own
// count and what the helpers have shown of theirs.
uint64_t reportedNodes();
