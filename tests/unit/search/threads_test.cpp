// Searching on several threads: the one table that they share read and written at once, the
// checks on a table move, and root searches with helpers beside them.
#include <gtest/gtest.h>

#include <sched.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/history.h"
#include "driver/game.h"
#include "driver/state.h"
#include "driver/timecontrol.h"
#include "movegen/movegen.h"
#include "movegen/ordering.h"
#include "search/limits.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {

Square squareOf(const char* text) { return Square((text[0] - 'a') + 8 * (text[1] - '1')); }

class ThreadsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initBoardTables();
        initStepTables();
        TranspositionTable.hashMegabytes = 8;
        allocateHashTable();
    }
    void TearDown() override {
        setSearchThreads(1);
        stopFlag = 0;
    }

    Colour side = WHITE;

    void setUp(const char* fen) {
        const std::string line = std::string("setboard ") + fen;
        side = WHITE;
        ASSERT_TRUE(setupPosition(line.c_str(), GamePosition, GamePieceMap, side)) << fen;
        allocateHashTable();
        std::memset(HashHistory, 0, sizeof HashHistory);
        GamePly = 40;
        for (int i = 0; i < GamePly; i++) HashHistory[i] = 0x1000 + Key(i);
        HashHistory[GamePly] = GamePosition.hashKey;
        SearchLimits = START_SEARCH_LIMITS;
        SearchLimits.timeBudget = SELFTEST_BUDGET;
        stopFlag = 0;
        nodeCount = 0;
        searchStartClock = clockMilliseconds();
    }

    bool isLegalRootMove(Move m) {
        MoveList list;
        const int n = generateLegalMoves(GamePosition, GamePieceMap, list, side, 0);
        for (int i = 0; i < n; i++)
            if ((list[i] & MOVE_KEY_MASK) == (m & MOVE_KEY_MASK)) return true;
        return false;
    }

    Move search(int depth) {
        testing::internal::CaptureStdout();
        const Move m = rootSearch(GamePosition, GamePieceMap, side, depth, 0);
        testing::internal::GetCapturedStdout();
        return m;
    }
};

// Keys of slots of their own in a 1 MB table.
constexpr Key KEY_A = 0x9E3779B97F4A7C15ULL;
constexpr Key KEY_B = 0x1234567887654321ULL;

// An entry caught between two writes, the key check of one and the data of another, is no entry.
TEST_F(ThreadsTest, HalfWrittenEntryReadsAsEmpty) {
    TranspositionTable.hashMegabytes = 1;
    allocateHashTable();
    ASSERT_NE(hashSlotIndex(KEY_A), hashSlotIndex(KEY_B));
    storeHash(KEY_A, 0x111, 40, BOUND_EXACT, 5);
    storeHash(KEY_B, 0x222, -7, BOUND_LOWER, 9);
    TTSlot& a = TranspositionTable.entries[hashSlotIndex(KEY_A)];
    const TTSlot& b = TranspositionTable.entries[hashSlotIndex(KEY_B)];
    a.data.store(b.data.load());
    EXPECT_EQ(probeHash(KEY_A), nullptr);
    ASSERT_NE(probeHash(KEY_B), nullptr);
    EXPECT_EQ(probeHash(KEY_B)->move, 0x222u);
    TranspositionTable.hashMegabytes = 8;
    allocateHashTable();
}

// Four threads write and read one slot at once, each key with data of its own: whatever a probe
// finds belongs to the key it asked for.
TEST_F(ThreadsTest, EntriesWrittenAtOnceNeverMixTwoKeys) {
    TranspositionTable.hashMegabytes = 1;
    allocateHashTable();
    constexpr int WRITERS = 4;
    constexpr int ROUNDS = 200000;
    // Keys that share their top bits, and so the slot.
    auto keyOf = [](int t) { return KEY_A ^ (Key(t + 1) * 0x0000000100010001ULL); };
    auto moveOf = [](int t) { return Move(0x1000 * (t + 1) + 7 * t); };
    // With one entry a slot, and with the deep entry beside it that helpers bring.
    for (const bool deep : {false, true}) {
    SCOPED_TRACE(deep ? "with deep entries" : "one entry a slot");
    TableKeepsDeepEntries = deep;
    std::vector<int> mixed(WRITERS, 0), found(WRITERS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < WRITERS; t++) {
        threads.emplace_back([&, t] {
            const Key key = keyOf(t);
            for (int i = 0; i < ROUNDS; i++) {
                storeHash(key, moveOf(t), 100 + t, BOUND_EXACT, t);
                const Key other = keyOf((t + 1 + i) % WRITERS);
                const int o = (t + 1 + i) % WRITERS;
                if (const TTEntry* e = probeHash(other)) {
                    found[t]++;
                    if (e->move != moveOf(o) || e->score != 100 + o || e->depth != o) mixed[t]++;
                }
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < WRITERS; t++) EXPECT_EQ(mixed[t], 0) << "thread " << t;
    }
    TableKeepsDeepEntries = false;
    TranspositionTable.hashMegabytes = 8;
    allocateHashTable();
}

// With helpers, a slot keeps the deepest entry of the search under way beside the newest: shallow
// stores of other keys pass it by, an entry of an earlier search gives way to any store, and on
// one thread again only the newest entry is read.
TEST_F(ThreadsTest, SlotKeepsTheSearchsDeepestEntryBesideTheNewest) {
    TranspositionTable.hashMegabytes = 1;
    allocateHashTable();
    const Key a = KEY_A, b = KEY_A ^ 0x0000000100010001ULL, c = KEY_A ^ 0x0000000200020002ULL;
    ASSERT_EQ(hashSlotIndex(a), hashSlotIndex(b));
    ASSERT_EQ(hashSlotIndex(a), hashSlotIndex(c));
    TableKeepsDeepEntries = true;
    TableGeneration = 1;
    storeHash(a, 0x111, 40, BOUND_EXACT, 9);
    storeHash(b, 0x222, 5, BOUND_LOWER, 3);
    ASSERT_NE(probeHash(a), nullptr);
    EXPECT_EQ(probeHash(a)->depth, 9);
    ASSERT_NE(probeHash(b), nullptr);
    EXPECT_EQ(probeHash(b)->move, 0x222u);
    storeHash(c, 0x333, -5, BOUND_UPPER, 2);
    EXPECT_EQ(probeHash(b), nullptr);
    ASSERT_NE(probeHash(a), nullptr);
    EXPECT_EQ(probeHash(a)->move, 0x111u);
    EXPECT_EQ(probeHash(a)->score, 40);
    ASSERT_NE(probeHash(c), nullptr);
    // The same key replaces its deep entry, deeper or not.
    storeHash(a, 0x444, 12, BOUND_LOWER, 4);
    ASSERT_NE(probeHash(a), nullptr);
    EXPECT_EQ(probeHash(a)->move, 0x444u);
    EXPECT_EQ(probeHash(a)->depth, 4);
    // The next search: the deep entry of this one gives way to a shallow store.
    storeHash(a, 0x111, 40, BOUND_EXACT, 9);
    TableGeneration = 2;
    storeHash(b, 0x222, 5, BOUND_LOWER, 1);
    EXPECT_EQ(probeHash(a), nullptr);
    ASSERT_NE(probeHash(b), nullptr);
    ASSERT_NE(probeHash(c), nullptr);
    // One thread: the deep entries are not read.
    TableKeepsDeepEntries = false;
    EXPECT_EQ(probeHash(b), nullptr);
    ASSERT_NE(probeHash(c), nullptr);
    EXPECT_EQ(probeHash(c)->move, 0x333u);
    TranspositionTable.hashMegabytes = 8;
    allocateHashTable();
}

struct TableMoveCase {
    const char* name;
    const char* fen;
    const char* from;
    const char* to;
    const char* captureSquare;
    PieceType piece, placed, captured;
};

// Moves the pieces could make on some other board with the same men on `from` and `to`, but not
// here: the way is blocked, the pawn has nothing to take, en passant without the double push
// before it, castling across an attacked square, a pawn that reaches the last rank as a pawn.
const TableMoveCase TableMoveCases[] = {
    {"rook_through_its_pawn", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
     "a1", "a3", "a3", ROOK, ROOK, EMPTY},
    {"queen_through_a_knight", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
     "f3", "f7", "f7", QUEEN, QUEEN, PAWN},
    {"double_push_through_a_pawn", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
     "h2", "h4", "h4", PAWN, PAWN, EMPTY},
    {"pawn_diagonal_to_an_empty_square", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
     "a2", "b3", "b3", PAWN, PAWN, EMPTY},
    {"en_passant_without_the_double_push", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5", "d6", "d5", PAWN,
     PAWN, PAWN},
    {"castling_across_an_attacked_square", "4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", "e1", "g1", "g1", KING,
     KING, EMPTY},
    {"castling_without_the_right", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1", "g1", "g1", KING, KING,
     EMPTY},
    {"pawn_on_the_last_rank_unpromoted", "8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7", "e8", "e8", PAWN, PAWN,
     EMPTY},
    {"knight_moving_as_a_bishop", "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1", "d3", "d3", KNIGHT, KNIGHT,
     EMPTY},
};

class TableMoveTest : public ThreadsTest, public ::testing::WithParamInterface<TableMoveCase> {};

// A table move that the board cannot carry is not played: the node searches as if the table
// had no move for it.
TEST_P(TableMoveTest, MoveTheBoardCannotCarryIsNotPlayed) {
    const TableMoveCase& c = GetParam();
    constexpr int DEPTH = 4;
    setUp(c.fen);
    const Position before = GamePosition;
    const Score plain = alphaBeta(GamePosition, GamePieceMap, side, DEPTH, GamePly, 0, -INFINITY_SCORE,
                                  INFINITY_SCORE, 1, 1);
    const uint32_t plainNodes = nodeCount;

    setUp(c.fen);
    const Move m = packMove(squareOf(c.from), squareOf(c.to), squareOf(c.captureSquare), c.piece,
                            c.placed, c.captured, GamePosition.castleRights);
    storeHash(GamePosition.hashKey, m, 0, BOUND_LOWER, 0);
    const Score planted = alphaBeta(GamePosition, GamePieceMap, side, DEPTH, GamePly, 0, -INFINITY_SCORE,
                                    INFINITY_SCORE, 1, 1);
    EXPECT_EQ(plain, planted);
    EXPECT_EQ(plainNodes, nodeCount);
    EXPECT_EQ(0, std::memcmp(&before, &GamePosition, sizeof before));
}

INSTANTIATE_TEST_SUITE_P(Cases, TableMoveTest, ::testing::ValuesIn(TableMoveCases),
                         [](const ::testing::TestParamInfo<TableMoveCase>& i) { return i.param.name; });

const char* const ROOT_FENS[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

// With helpers the root search returns a legal move and leaves the board and the game's key
// history as it found them; back on one thread, the search is the one-thread search again.
TEST_F(ThreadsTest, RootSearchWithHelpersThenOnOneThreadAgain) {
    for (const char* fen : ROOT_FENS) {
        SCOPED_TRACE(fen);
        setUp(fen);
        const Move alone = search(7);
        const uint32_t aloneNodes = nodeCount;

        setSearchThreads(4);
        EXPECT_EQ(4, searchThreads());
        setUp(fen);
        const Position before = GamePosition;
        int64_t pieceMapBefore[64];
        std::memcpy(pieceMapBefore, GamePieceMap, sizeof pieceMapBefore);
        std::vector<Key> historyBefore(HashHistory, HashHistory + GamePly + 1);
        const Move shared = search(8);
        EXPECT_TRUE(isLegalRootMove(shared));
        EXPECT_EQ(0, std::memcmp(&before, &GamePosition, sizeof before));
        EXPECT_EQ(0, std::memcmp(pieceMapBefore, GamePieceMap, sizeof pieceMapBefore));
        EXPECT_EQ(historyBefore, std::vector<Key>(HashHistory, HashHistory + GamePly + 1));
        EXPECT_GE(reportedNodes(), nodesSearched);
        // The helpers told to stop as the move was found, and idle once waited for.
        EXPECT_EQ(1, int(stopFlag));
        waitForHelpers();
        EXPECT_EQ(0, int(stopFlag));

        setSearchThreads(2);
        setUp(fen);
        EXPECT_TRUE(isLegalRootMove(search(6)));

        setSearchThreads(1);
        EXPECT_EQ(1, searchThreads());
        setUp(fen);
        EXPECT_EQ(alone, search(7));
        EXPECT_EQ(aloneNodes, nodeCount);
    }
}

void stopAtOnce() { stopFlag = 1; }

// A search stopped at its first look at the input can end before a helper has even woken: the
// engine's reset as a new session starts must stop that helper, not let it find the stop cleared
// and search on to the depth limit (it waited for ever). On one processor the helper wakes only
// once the main search has ended.
TEST_F(ThreadsTest, ResetStopsAHelperThatHasNotSeenTheStop) {
    cpu_set_t before;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof before, &before));
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
    for (int round = 0; round < 5; round++) {
        setSearchThreads(2);
        setUp(ROOT_FENS[0]);
        SearchLimits.timeBudget = NO_TIME_LIMIT;
        SearchHooks.pollInput = stopAtOnce;
        EXPECT_TRUE(isLegalRootMove(search(START_SEARCH_LIMITS.depthLimit)));
        resetSearchState();
        EXPECT_EQ(1, searchThreads());
        EXPECT_EQ(0, int(stopFlag));
    }
    sched_setaffinity(0, sizeof before, &before);
}

// A position where, before every move after the first started on a null window with helpers, two
// threads searched five to nine times the nodes of one to depth 12: nodes of the principal variation whose
// first moves failed low searched every move with the full window, two plies down as well. The
// nodes of two threads stay well within three times those of one, however the threads run.
TEST_F(ThreadsTest, TwoThreadsSearchNoMoreThanAFewTimesTheNodesOfOne) {
    constexpr const char* FEN = "r1bqk1nr/pppp1ppp/2n5/2b5/2BpP3/5N2/PPP2PPP/RNBQK2R w KQkq - 2 5";
    constexpr int DEPTH = 12;
    TranspositionTable.hashMegabytes = 64;
    setUp(FEN);
    search(DEPTH);
    EXPECT_EQ(DEPTH, RootReport.depthCompleted);
    const uint64_t alone = nodesSearched;

    setSearchThreads(2);
    setUp(FEN);
    const Move m = search(DEPTH);
    EXPECT_TRUE(isLegalRootMove(m));
    EXPECT_EQ(DEPTH, RootReport.depthCompleted);
    waitForHelpers();
    EXPECT_LT(reportedNodes(), 3 * alone) << "one thread: " << alone;
    TranspositionTable.hashMegabytes = 8;
    allocateHashTable();
}

// A search held to a node budget keeps to one thread: the same search as with none beside it.
TEST_F(ThreadsTest, NodeBudgetKeepsToOneThread) {
    setUp(ROOT_FENS[1]);
    SearchLimits.nodeLimit = 50000;
    const Move alone = search(30);
    const uint64_t aloneNodes = nodesSearched;
    setSearchThreads(3);
    setUp(ROOT_FENS[1]);
    SearchLimits.nodeLimit = 50000;
    EXPECT_EQ(alone, search(30));
    EXPECT_EQ(aloneNodes, reportedNodes());
}

}  // namespace
