#include "search/threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "board/history.h"
#include "board/makemove.h"
#include "movegen/ordering.h"
#include "search/search.h"
#include "search/tt.h"

PER_THREAD int searchThreadNumber = 0;

namespace {

struct HelperRecord {
    std::thread thread;
    int number;  // 1 and up
    // The search it is given, written by the main thread while the helper is idle.
    Position pos;
    PieceMap pieceMap;
    Colour side;
    Move lastMove;
    int depthLimit;
    Move rootMoves[MAX_MOVES];
    int rootMoveCount;
    Move firstMove;
    int gamePly;
    // The helper's own tables, as it found them when it started.
    Key* history;
    Move (*killers)[2];
    Move (*counters)[64];
    // Its node count as it last showed it.
    std::atomic<uint64_t> nodes;
    // Its deepest finished iteration in this search (depth 0 for none yet), under resultMutex.
    std::mutex resultMutex;
    HelperResult result;
    LineRecord bestLine;  // the line of its best root move in the iteration under way
};

// The helpers and what they wait on. The pool is made on first use and never destroyed, so that
// the program may end with helpers still waiting in it (they end with the process).
struct HelperPool {
    HelperRecord helpers[MAX_SEARCH_THREADS - 1];
    // Under mutex: a new search is a new generation.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    uint64_t searchGeneration = 0;
    int busyHelpers = 0;
    int startedHelpers = 0;
    bool endingHelpers = false;
};

HelperPool& pool() {
    static HelperPool* const p = new HelperPool();
    return *p;
}

int helperCount = 0;
bool helpersSearching = false;  // started and not yet waited for (the main thread's view)
bool helpersReleased = false;   // told to stop by releaseHelperSearches
int stopBeforeRelease = 0;      // stopFlag as the release found it

PER_THREAD HelperRecord* ownRecord = nullptr;

// The deepest iteration any helper finished in this search; 0 for none.
std::atomic<int> deepestHelperDepth{0};
// The depth each thread searches now (the main search's at 0); 0 when none.
std::atomic<int> searchingDepth[MAX_SEARCH_THREADS];

// The next depth for a helper that finished `last`: the first one deeper than it that fewer than
// half of the threads search now (with two threads, the one that the main search is not on).
int nextHelperDepth(int last) {
    const int threads = helperCount + 1;
    const int crowd = std::max(1, threads / 2);
    for (int depth = last + 1;; depth++) {
        int searching = 0;
        for (int i = 0; i < threads; i++)
            searching += searchingDepth[i].load(std::memory_order_relaxed) == depth;
        if (searching < crowd) return depth;
    }
}

void publishResult(HelperRecord& h, int depth, Move move, Score score) {
    {
        std::lock_guard<std::mutex> lock(h.resultMutex);
        h.result.depth = depth;
        h.result.move = move;
        h.result.score = score;
        h.result.selDepth = deepestPly - GamePly;
        h.result.line = h.bestLine;
    }
    int known = deepestHelperDepth.load(std::memory_order_relaxed);
    while (known < depth && !deepestHelperDepth.compare_exchange_weak(known, depth)) {
    }
}

// Iterative deepening over the root moves, as the main search does with one line, without a
// word of output: what it finds goes to the table.
void searchAsHelper(HelperRecord& h) {
    Position& pos = h.pos;
    int64_t* pieceMap = h.pieceMap;
    const Colour side = h.side;
    const Move lastMove = h.lastMove;
    const Key rootKey = pos.hashKey;
    GamePly = h.gamePly;
    Move* list = h.rootMoves;
    const int count = h.rootMoveCount;
    nodeCount = 0;
    nodesSearched = 0;
    deepestPly = GamePly;
    Move best = h.firstMove;
    std::atomic<int>& searching = searchingDepth[h.number];
    // Short of the last depth, a helper that finds every depth to it taken searches the last.
    for (int depth = std::min(nextHelperDepth(0), h.depthLimit); depth >= 1;
         depth = depth < h.depthLimit ? std::min(nextHelperDepth(depth), h.depthLimit) : 0) {
        searching.store(depth, std::memory_order_relaxed);
        const Move firstMove = best;
        makeMove(pos, pieceMap, best, side, true, lastMove);
        const Score first = Score(-alphaBeta(pos, pieceMap, !side, depth - 1, GamePly + 1, best,
                                             -INFINITY_SCORE, INFINITY_SCORE, 1, 1));
        unmakeMove(pos, pieceMap, best, side, true, rootKey);
        takeRootLine(h.bestLine, best);
        if (stopFlag) break;
        Score score = first;
        bool wide = false;
        if (first <= -INFINITY_SCORE) {
            score = -INFINITY_SCORE;
            wide = true;
        }
        for (int i = 0; i < count; i++) {
            const Move m = list[i];
            if ((m & MOVE_KEY_MASK) == (firstMove & MOVE_KEY_MASK)) {
                list[i] = withOrderScore(m, first);
                continue;
            }
            makeMove(pos, pieceMap, m, side, true, lastMove);
            Score v;
            if (wide) {
                v = Score(-alphaBeta(pos, pieceMap, !side, depth - 1, GamePly + 1, m, -INFINITY_SCORE,
                                     Score(-score), 1, 1));
            } else {
                v = Score(-alphaBeta(pos, pieceMap, !side, depth - 1, GamePly + 1, m,
                                     Score(-score - 1), Score(-score), 1, 1));
                if (v > score) {
                    wide = true;
                    v = Score(-alphaBeta(pos, pieceMap, !side, depth - 1, GamePly + 1, m,
                                         -INFINITY_SCORE, Score(-score), 1, 1));
                }
            }
            if (!stopFlag && v > score) takeRootLine(h.bestLine, m);
            unmakeMove(pos, pieceMap, m, side, true, rootKey);
            if (stopFlag) break;
            if (v > score) {
                score = v;
                wide = false;
                best = m & MOVE_BODY_MASK;
                list[i] = withOrderScore(m, v);
            } else {
                list[i] = withOrderScore(m, v - i);
                // An unconfirmed fail high leaves the next move on a null window.
                if (NullWindowAfterFirstMove && score > -INFINITY_SCORE) wide = false;
            }
        }
        if (stopFlag) break;
        sortMoves(list, count);
        publishResult(h, depth, best, score);
    }
    searching.store(0, std::memory_order_relaxed);
}

void runHelper(HelperRecord* h) {
    HelperPool& p = pool();
    searchThreadNumber = h->number;
    ownRecord = h;
    std::unique_lock<std::mutex> lock(p.mutex);
    h->history = HashHistory;
    h->killers = KillerTable;
    h->counters = CounterMoveTable;
    uint64_t seen = p.searchGeneration;
    p.startedHelpers++;
    p.done.notify_all();
    for (;;) {
        p.wake.wait(lock, [&] { return p.endingHelpers || p.searchGeneration != seen; });
        if (p.endingHelpers) return;
        seen = p.searchGeneration;
        lock.unlock();
        searchAsHelper(*h);
        publishHelperNodes();
        lock.lock();
        if (--p.busyHelpers == 0) p.done.notify_all();
    }
}

void endHelpers() {
    if (helperCount == 0) return;
    HelperPool& p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.endingHelpers = true;
    }
    p.wake.notify_all();
    for (int i = 0; i < helperCount; i++) p.helpers[i].thread.join();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.endingHelpers = false;
    p.startedHelpers = 0;
    helperCount = 0;
}

}  // namespace

void setSearchThreads(int threads) {
    const int helpers = std::clamp(threads, 1, MAX_SEARCH_THREADS) - 1;
    if (helpers == helperCount) return;
    waitForHelpers();
    endHelpers();
    TableKeepsDeepEntries = helpers > 0;
    if (helpers == 0) return;
    HelperPool& p = pool();
    for (int i = 0; i < helpers; i++) {
        p.helpers[i].number = i + 1;
        p.helpers[i].nodes.store(0, std::memory_order_relaxed);
        p.helpers[i].thread = std::thread(runHelper, &p.helpers[i]);
    }
    std::unique_lock<std::mutex> lock(p.mutex);
    p.done.wait(lock, [&] { return p.startedHelpers == helpers; });
    helperCount = helpers;
}

int searchThreads() { return helperCount + 1; }

void startHelperSearches(const Position& pos, const PieceMap pieceMap, Colour side, Move lastMove,
                         const Move* rootMoves, int rootMoveCount, Move firstMove, int depthLimit) {
    if (helperCount == 0 || rootMoveCount <= 0) return;
    waitForHelpers();
    HelperPool& p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        const int keys = std::min(GamePly + 1, HISTORY_SIZE);
        for (int i = 0; i < helperCount; i++) {
            HelperRecord& h = p.helpers[i];
            h.pos = pos;
            std::memcpy(h.pieceMap, pieceMap, sizeof h.pieceMap);
            h.side = side;
            h.lastMove = lastMove;
            h.depthLimit = depthLimit;
            std::copy(rootMoves, rootMoves + rootMoveCount, h.rootMoves);
            h.rootMoveCount = rootMoveCount;
            h.firstMove = firstMove;
            h.gamePly = GamePly;
            std::memcpy(h.history, HashHistory, sizeof(Key) * size_t(keys));
            std::memcpy(h.killers, KillerTable, sizeof KillerTable);
            std::memcpy(h.counters, CounterMoveTable, sizeof CounterMoveTable);
            h.nodes.store(0, std::memory_order_relaxed);
        }
        for (int i = 0; i < helperCount; i++) {
            HelperRecord& h = p.helpers[i];
            std::lock_guard<std::mutex> resultLock(h.resultMutex);
            h.result.depth = 0;
        }
        deepestHelperDepth.store(0, std::memory_order_relaxed);
        TableGeneration = (TableGeneration + 1) & 3;
        for (int i = 0; i <= helperCount; i++) searchingDepth[i].store(0, std::memory_order_relaxed);
        NullWindowAfterFirstMove = true;
        p.busyHelpers = helperCount;
        p.searchGeneration++;
    }
    helpersSearching = true;
    p.wake.notify_all();
}

void releaseHelperSearches() {
    if (!helpersSearching || helpersReleased) return;
    stopBeforeRelease = stopFlag;
    stopFlag = 1;
    helpersReleased = true;
}

void waitForHelpers() {
    if (!helpersSearching) return;
    releaseHelperSearches();
    {
        HelperPool& p = pool();
        std::unique_lock<std::mutex> lock(p.mutex);
        p.done.wait(lock, [&] { return p.busyHelpers == 0; });
        NullWindowAfterFirstMove = false;
    }
    helpersSearching = false;
    helpersReleased = false;
    stopFlag = stopBeforeRelease;
}

void noteMainSearchDepth(int depth) {
    if (helperCount > 0) searchingDepth[0].store(depth, std::memory_order_relaxed);
}

bool deeperHelperResult(int minDepth, HelperResult& result) {
    if (!helpersSearching || deepestHelperDepth.load(std::memory_order_relaxed) < minDepth) return false;
    HelperPool& p = pool();
    bool found = false;
    for (int i = 0; i < helperCount; i++) {
        HelperRecord& h = p.helpers[i];
        std::lock_guard<std::mutex> lock(h.resultMutex);
        if (h.result.depth >= minDepth && (!found || h.result.depth > result.depth)) {
            result = h.result;
            found = true;
        }
    }
    return found;
}

void publishHelperNodes() {
    if (ownRecord) ownRecord->nodes.store(nodesSearched, std::memory_order_relaxed);
}

void resetReportedNodes() {
    nodesSearched = 0;
    for (int i = 0; i < helperCount; i++) pool().helpers[i].nodes.store(0, std::memory_order_relaxed);
}

uint64_t reportedNodes() {
    uint64_t total = nodesSearched;
    for (int i = 0; i < helperCount; i++) total += pool().helpers[i].nodes.load(std::memory_order_relaxed);
    return total;
}
