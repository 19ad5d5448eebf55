#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/validate.h"
#include "driver/game.h"
#include "driver/state.h"
#include "driver/thinking.h"
#include "driver/timecontrol.h"
#include "movegen/movegen.h"
#include "search/limits.h"
#include "movegen/ordering.h"
#include "search/report.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

class SearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initBoardTables();
        initStepTables();
        TranspositionTable.hashMegabytes = 8;
        allocateHashTable();
    }

    Colour side = WHITE;

    void setUp(const char* fen, int gamePly = 40) {
        const std::string line = std::string("setboard ") + fen;
        side = WHITE;
        ASSERT_TRUE(setupPosition(line.c_str(), GamePosition, GamePieceMap, side)) << fen;
        allocateHashTable();
        std::memset(HashHistory, 0, sizeof HashHistory);
        GamePly = gamePly;
        HashHistory[GamePly] = GamePosition.hashKey;
        SearchLimits.timeBudget = SELFTEST_BUDGET;
        stopFlag = 0;
        searchStartClock = clockMilliseconds();
    }

    bool isLegalRootMove(Move m) {
        MoveList list;
        const int n = generateLegalMoves(GamePosition, GamePieceMap, list, side, 0);
        for (int i = 0; i < n; i++)
            if ((list[i] & MOVE_KEY_MASK) == (m & MOVE_KEY_MASK)) return true;
        return false;
    }

    // Runs a root search and returns its output lines.
    // The search with the xboard lines of the engine's own moves, unless a test installed a
    // printer of its own.
    std::vector<std::string> searchLines(int depth, Move* result) {
        const ThinkingPrinter installed = SearchHooks.thinking;
        if (!installed) SearchHooks.thinking = printXboardThinking;
        testing::internal::CaptureStdout();
        *result = rootSearch(GamePosition, GamePieceMap, side, depth, 0);
        const std::string out = testing::internal::GetCapturedStdout();
        SearchHooks.thinking = installed;
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < out.size()) {
            const size_t end = out.find('\n', start);
            lines.push_back(out.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return lines;
    }

    static int linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
        int n = 0;
        for (const std::string& l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

TEST_F(SearchTest, RootSearchLeavesTheBoardAsItFoundIt) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    };
    for (const char* fen : fens) {
        setUp(fen);
        Position before = GamePosition;
        PieceMap mapBefore;
        std::memcpy(mapBefore, GamePieceMap, sizeof mapBefore);
        Move m = 0;
        searchLines(5, &m);
        EXPECT_EQ(0, std::memcmp(&before, &GamePosition, sizeof before)) << fen;
        EXPECT_EQ(0, std::memcmp(mapBefore, GamePieceMap, sizeof mapBefore)) << fen;
        EXPECT_TRUE(isLegalRootMove(m)) << fen;
    }
}

TEST_F(SearchTest, MatedSideScoresMinusMatePlusGamePly) {
    // 1.f3 e5 2.g4 Qh4#
    setUp("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 4);
    EXPECT_EQ(-29004, alphaBeta(GamePosition, GamePieceMap, WHITE, 2, 5, 0, -32000, 32000, 1, 1));
    Move m = 1;
    const std::vector<std::string> lines = searchLines(4, &m);
    EXPECT_EQ(0u, m);
    EXPECT_TRUE(lines.empty());
}

TEST_F(SearchTest, FindsMateInOneWithTheMateScore) {
    setUp("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 40);
    Move m = 0;
    searchLines(3, &m);
    EXPECT_EQ(3, moveFrom(m));   // d1
    EXPECT_EQ(59, moveTo(m));    // d8
    EXPECT_EQ(29040, RootReport.score);
}

TEST_F(SearchTest, ThirdOccurrenceIsADraw) {
    // White a queen up: any real search scores it far above 0.
    setUp("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", 4);
    const Key key = GamePosition.hashKey;
    HashHistory[0] = key;
    HashHistory[2] = key;
    EXPECT_EQ(0, alphaBeta(GamePosition, GamePieceMap, WHITE, 2, 4, 0, -32000, 32000, 0, 1));

    setUp("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", 4);
    HashHistory[2] = key;  // a second occurrence only
    EXPECT_GT(alphaBeta(GamePosition, GamePieceMap, WHITE, 2, 4, 0, -32000, 32000, 0, 1), 500);
}

TEST_F(SearchTest, DepthOneGivesExactlyOneIteration) {
    setUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    Move m = 0;
    const std::vector<std::string> lines = searchLines(1, &m);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("depth score time nodes move", lines[0]);
    EXPECT_EQ(1, linesStartingWith(lines, "1 "));
    EXPECT_EQ(0, linesStartingWith(lines, "2 "));
    EXPECT_TRUE(isLegalRootMove(m));
}

TEST_F(SearchTest, ZeroBudgetPrintsTheHeaderOnlyAndStillMoves) {
    setUp("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    SearchLimits.timeBudget = 0.0;
    Move m = 0;
    const std::vector<std::string> lines = searchLines(96, &m);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("depth score time nodes move", lines[0]);
    EXPECT_TRUE(isLegalRootMove(m));
}

TEST_F(SearchTest, SingleLegalMoveStillIterates) {
    // Only h2h3 is legal for white.
    setUp("7k/8/8/8/7p/8/2q4P/K7 w - - 0 1");
    MoveList list;
    ASSERT_EQ(1, generateLegalMoves(GamePosition, GamePieceMap, list, WHITE, 0));
    Move m = 0;
    const std::vector<std::string> lines = searchLines(3, &m);
    EXPECT_GE(linesStartingWith(lines, "1 "), 1);
    EXPECT_GE(linesStartingWith(lines, "2 "), 1);
    EXPECT_GE(linesStartingWith(lines, "3 "), 1);
    EXPECT_EQ(list[0] & MOVE_KEY_MASK, m & MOVE_KEY_MASK);
}

TEST_F(SearchTest, TimeOutStillReturnsALegalMove) {
    setUp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    SearchLimits.timeBudget = 0.05;
    Move m = 0;
    searchLines(96, &m);
    EXPECT_EQ(1, stopFlag);
    EXPECT_TRUE(isLegalRootMove(m));
}

TEST_F(SearchTest, QuiescenceStandPatAndStopFlag) {
    // White a queen up, nothing hangs for black: stand pat above beta returns beta itself.
    setUp("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1");
    EXPECT_EQ(100, quiesce(GamePosition, GamePieceMap, WHITE, 0, -100, 100, 0));

    // With captures on the board and the stop flag raised, the answer is 0.
    setUp("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    stopFlag = 1;
    const uint32_t nodesBefore = nodeCount;
    EXPECT_EQ(0, quiesce(GamePosition, GamePieceMap, WHITE, 0, -32000, 32000, 0));
    EXPECT_EQ(nodesBefore, nodeCount);
    stopFlag = 0;
}

TEST_F(SearchTest, UnplayableHashMoveIsDropped) {
    setUp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const Position before = GamePosition;
    // Moves that another position with the same key might have left: a piece that is not on its
    // square, a capture of a man that is not there, a move onto an own man.
    const Move bogus[] = {
        packMove(35, 43, 43, KNIGHT, KNIGHT, EMPTY, 0),  // d5 holds a pawn, not a knight
        packMove(21, 45, 45, QUEEN, QUEEN, ROOK, 0),     // f6 holds a knight, not a rook
        packMove(12, 14, 14, KING, KING, EMPTY, 0),      // no king on e2
        packMove(7, 15, 15, ROOK, ROOK, EMPTY, 0),       // h2 holds a white pawn
    };
    for (Move m : bogus) {
        storeHash(GamePosition.hashKey, m, 0, BOUND_EXACT, 0);
        alphaBeta(GamePosition, GamePieceMap, WHITE, 3, GamePly + 1, 0, -32000, 32000, 1, 1);
        EXPECT_EQ(0, std::memcmp(&before, &GamePosition, sizeof before));
        EXPECT_TRUE(boardIsConsistent(GamePosition, GamePieceMap));
    }
}

TEST_F(SearchTest, DeepGamesStopDeepeningAtTheEndOfTheHistory) {
    for (int ply : {HISTORY_SIZE - 4, HISTORY_SIZE - 1, HISTORY_SIZE + 20}) {
        setUp("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 0);
        GamePly = ply;
        Move m = 0;
        const std::vector<std::string> lines = searchLines(10, &m);
        EXPECT_TRUE(isLegalRootMove(m)) << ply;
        const int allowed = HISTORY_SIZE - 1 - ply;
        EXPECT_EQ(0, linesStartingWith(lines, std::to_string(allowed + 1) + " ")) << ply;
        EXPECT_TRUE(boardIsConsistent(GamePosition, GamePieceMap));
    }
}

// Input hooks for the tests below: one only counts its calls, one stops the search at its third.
int pollCalls = 0;
void countPolls() { pollCalls++; }
void stopAtThirdPoll() {
    if (++pollCalls == 3) stopFlag = 1;
}

TEST_F(SearchTest, InputHookIsCalledEveryPollIntervalAndCountsNoNode) {
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    setUp(fen);
    Move plain = 0;
    searchLines(5, &plain);
    const uint32_t plainNodes = nodeCount;

    setUp(fen);
    pollCalls = 0;
    SearchHooks.pollInput = countPolls;
    Move hooked = 0;
    searchLines(5, &hooked);
    SearchHooks.pollInput = nullptr;
    EXPECT_EQ(plainNodes, nodeCount);
    EXPECT_EQ(plain, hooked);
    EXPECT_GT(pollCalls, 0);
}

TEST_F(SearchTest, InputHookStopsTheSearchWithTheLastCompletedIterationsMove) {
    setUp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    pollCalls = 0;
    SearchHooks.pollInput = stopAtThirdPoll;
    Move m = 0;
    searchLines(96, &m);
    SearchHooks.pollInput = nullptr;
    EXPECT_EQ(3, pollCalls);
    EXPECT_EQ(1, stopFlag);
    EXPECT_TRUE(isLegalRootMove(m));
}

// A node entered once the front end has stopped the search searches nothing, however deep it is
// meant to go: no node is counted and no input looked at. The hook ends the clock, should it be
// called, so that a search that did go on ends at once.
void endTheClock() {
    pollCalls++;
    SearchLimits.timeBudget = -1.0;
}

TEST_F(SearchTest, NodeEnteredAfterAStopSearchesNothing) {
    setUp("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    const Position before = GamePosition;
    stopFlag = 1;
    pollCalls = 0;
    SearchHooks.pollInput = endTheClock;
    const uint32_t nodesBefore = nodeCount;
    const Score v = alphaBeta(GamePosition, GamePieceMap, WHITE, 40, GamePly + 1, 0, -32000, 32000, 1, 1);
    SearchHooks.pollInput = nullptr;
    EXPECT_EQ(0, v);
    EXPECT_EQ(nodesBefore, nodeCount);
    EXPECT_EQ(0, pollCalls);
    EXPECT_EQ(nullptr, probeHash(GamePosition.hashKey));
    EXPECT_EQ(0, std::memcmp(&before, &GamePosition, sizeof before));
    stopFlag = 0;
}

// The root moves searched in each completed iteration, as the thinking printer sees them.
std::vector<int> movesSearchedPerIteration;
void recordIteration(const ThinkingLine& t) {
    if (t.kind == THINKING_ITERATION) movesSearchedPerIteration.push_back(SearchProgress.movesSearched);
}

TEST_F(SearchTest, EveryRootMoveIsSearchedOncePerIterationWhenALaterMoveBeatsTheFirst) {
    // The table's move Ke1f1 is searched first; Qd2xd5, first in the list, then beats it.
    setUp("4k3/8/8/3q4/8/8/3Q4/4K3 w - - 0 1");
    const Move kingMove = packMove(4, 5, 5, KING, KING, EMPTY, 0);
    storeHash(GamePosition.hashKey, kingMove, 0, BOUND_EXACT, 1);
    MoveList list;
    const int count = generateLegalMoves(GamePosition, GamePieceMap, list, WHITE, 0);
    ASSERT_EQ(moveTo(list[0]), 35);  // the capture on d5 leads the list
    movesSearchedPerIteration.clear();
    SearchHooks.thinking = recordIteration;
    Move m = 0;
    searchLines(3, &m);
    SearchHooks.thinking = nullptr;
    EXPECT_EQ(35, moveTo(m));
    EXPECT_EQ(std::vector<int>(3, count), movesSearchedPerIteration);
}

// What a plain printer showed last: the move of the last line and what kind of line it was.
struct ShownRecord {
    Move move;
    ThinkingKind kind;
    int depth;
    bool lowerBound;
};
std::vector<ShownRecord> shownLines;
int failHighsShown = 0;
void recordShown(const ThinkingLine& t) {
    if (t.kind == THINKING_HEADER) return;
    if (t.kind == THINKING_ITERATION && t.rank != 0) return;
    failHighsShown += t.kind == THINKING_FAIL_HIGH;
    shownLines.push_back({t.line.moves[0], t.kind, t.depth, t.kind == THINKING_PLAYED && t.lowerBound});
}
// The search stops at the poll of that number, or at the first poll after the fail high of that
// number, which is mostly during that move's search again.
int stopAtPoll = 0, stopAfterFailHigh = 0;
void stopAtTheChosenPoll() {
    ++pollCalls;
    if (pollCalls == stopAtPoll || (stopAfterFailHigh && failHighsShown >= stopAfterFailHigh) ||
        pollCalls >= 400)
        stopFlag = 1;
}

// Wherever the search is stopped, the move it plays is the move of the last line it showed: a move
// that failed high or became the best in the iteration cut short is played, and its line is shown
// last, at that iteration's depth.
TEST_F(SearchTest, TheMovePlayedIsTheMoveOfTheLastLineShown) {
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    };
    int cutShortPlays = 0, failHighPlays = 0;
    for (const char* fen : fens) {
        // Every other poll of the first 48, then after the fifth and the sixth fail high (at
        // depths 6 and 7, during their searches again).
        for (int stop = 1; stop <= 26; stop++) {
            stopAtPoll = stop <= 24 ? 1 + 2 * (stop - 1) : 0;
            stopAfterFailHigh = stop <= 24 ? 0 : stop - 20;
            SCOPED_TRACE(std::string(fen) + " stopped at poll " + std::to_string(stopAtPoll) +
                         ", after fail high " + std::to_string(stopAfterFailHigh));
            setUp(fen);
            pollCalls = 0;
            failHighsShown = 0;
            shownLines.clear();
            SearchHooks.pollInput = stopAtTheChosenPoll;
            SearchHooks.thinking = recordShown;
            Move m = 0;
            searchLines(96, &m);
            SearchHooks = {nullptr, nullptr};
            ASSERT_FALSE(shownLines.empty());
            const ShownRecord& last = shownLines.back();
            EXPECT_EQ(m & MOVE_KEY_MASK, last.move & MOVE_KEY_MASK);
            EXPECT_TRUE(isLegalRootMove(m));
            if (last.kind == THINKING_PLAYED) {
                // Its depth is the iteration after the last one completed.
                int completed = 0;
                for (const ShownRecord& r : shownLines)
                    if (r.kind == THINKING_ITERATION) completed = r.depth;
                EXPECT_EQ(completed + 1, last.depth);
                cutShortPlays++;
                failHighPlays += last.lowerBound;
            }
            EXPECT_NE(THINKING_FAIL_HIGH, last.kind);
        }
    }
    // Both ways of playing a move of the iteration cut short were met.
    EXPECT_GT(failHighPlays, 0);
    EXPECT_GT(cutShortPlays, failHighPlays);
}

}  // namespace
