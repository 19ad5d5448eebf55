// The lines the search shows: the collected line made legal and continued from the table, the
// proved distances to mate, several ranked root lines and a root move list to keep to.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/check.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "driver/game.h"
#include "driver/thinking.h"
#include "driver/timecontrol.h"
#include "movegen/movegen.h"
#include "search/limits.h"
#include "search/linesearch.h"
#include "search/mateproof.h"
#include "movegen/ordering.h"
#include "search/report.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

// What a printer saw of the iteration lines: per line, its depth, rank and what showLine gives.
struct SeenLine {
    int depth;
    int rank;
    int lineCount;
    int selDepth;
    ShownLine shown;
};
std::vector<SeenLine> seenLines;

void keepIterationLines(const ThinkingLine& t) {
    if (t.kind != THINKING_ITERATION) return;
    SeenLine s;
    s.depth = t.depth;
    s.rank = t.rank;
    s.lineCount = t.lineCount;
    s.selDepth = t.selDepth;
    s.shown.score = t.score;
    s.shown.mateMoves = t.mateMoves;
    s.shown.line = t.line;
    seenLines.push_back(s);
}

std::vector<int> rootMoveNumbers;
void keepRootMoveNumber(Move, int number) { rootMoveNumbers.push_back(number); }

class LinesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initBoardTables();
        initStepTables();
        TranspositionTable.hashMegabytes = 8;
        allocateHashTable();
    }

    void SetUp() override {
        seenLines.clear();
        rootMoveNumbers.clear();
    }

    void TearDown() override {
        SearchHooks = {nullptr, nullptr};
        SearchLimits = SearchLimitsRecord{SELFTEST_BUDGET, 96, 0};
    }

    Colour side = WHITE;

    void setUp(const char* fen) {
        const std::string line = std::string("setboard ") + fen;
        side = WHITE;
        ASSERT_TRUE(setupPosition(line.c_str(), GamePosition, GamePieceMap, side)) << fen;
        allocateHashTable();
        std::memset(HashHistory, 0, sizeof HashHistory);
        GamePly = 40;
        HashHistory[GamePly] = GamePosition.hashKey;
        SearchLimits = SearchLimitsRecord{SELFTEST_BUDGET, 96, 0};
        stopFlag = 0;
    }

    Move search(int depth) {
        SearchHooks.thinking = keepIterationLines;
        SearchHooks.wholeLines = 1;
        testing::internal::CaptureStdout();
        const Move m = rootSearch(GamePosition, GamePieceMap, side, depth, 0);
        testing::internal::GetCapturedStdout();
        return m;
    }

    // Plays the line on a copy of the game position: the number of moves that were legal in turn,
    // and whether the position after them is checkmate.
    int legalPrefix(const LineRecord& line, bool* endsInMate = nullptr) {
        Position pos = GamePosition;
        PieceMap map;
        std::memcpy(map, GamePieceMap, sizeof map);
        Colour s = side;
        Move last = 0;
        int i = 0;
        for (; i < line.length; i++) {
            MoveList list;
            const int n = generateLegalMoves(pos, map, list, s, last);
            Move found = 0;
            for (int k = 0; k < n; k++)
                if ((list[k] & MOVE_KEY_MASK) == (line.moves[i] & MOVE_KEY_MASK)) found = list[k];
            if (!found) break;
            makeMove(pos, map, found, s, true, last);
            s = !s;
            last = found;
        }
        if (endsInMate) {
            MoveList list;
            *endsInMate = inCheck(pos, s) && generateLegalMoves(pos, map, list, s, last) == 0;
        }
        return i;
    }

    static std::string text(Move m) {
        char t[6];
        moveText(m, t);
        return t;
    }
};

// The distances are stockfish's at depth 16 for the same positions, and at depth 28 as well; on the
// last one its depth-16 line (g8h8 a1h1, mated in 3) misses the quicker mate after g8h8 (f6f7).
struct MateCase {
    const char* fen;
    int mateMoves;  // > 0: the side to move mates in this many; < 0: it is mated in that many
};
const MateCase MateCases[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},
    {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3},
    {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 3},
    {"6k1/8/6K1/8/8/8/8/1R6 b - - 0 1", -2},
    {"k7/8/2K5/8/8/8/8/1R6 b - - 0 1", -3},
    {"6k1/8/5K2/8/8/8/8/R7 b - - 0 1", -2},
};

TEST_F(LinesTest, ProofsGiveTheTrueDistanceAndAMateLineAgainstTheLongestDefence) {
    for (const MateCase& c : MateCases) {
        setUp(c.fen);
        const MateProofRequest request = {&GamePosition, GamePieceMap, side, 0, GamePly + 1,
                                          MAX_PROOF_MOVES, 5000000, nullptr};
        LineRecord line;
        const int proved = c.mateMoves > 0 ? proveMateIn(request, &line) : -proveMatedIn(request, &line);
        EXPECT_EQ(c.mateMoves, proved) << c.fen;
        bool mate = false;
        EXPECT_EQ(line.length, legalPrefix(line, &mate)) << c.fen;
        EXPECT_TRUE(mate) << c.fen;
        EXPECT_EQ(c.mateMoves > 0 ? 2 * c.mateMoves - 1 : -2 * c.mateMoves, line.length) << c.fen;
    }
}

TEST_F(LinesTest, NoMateIsProvedWhereThereIsNoneOrTheBudgetEnds) {
    // Stalemate is no mate.
    setUp("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1");
    MateProofRequest request = {&GamePosition, GamePieceMap, side, 0, GamePly + 1, 4, 1000000, nullptr};
    EXPECT_EQ(-1, proveMatedIn(request, nullptr));
    // No mate in two from the start.
    setUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    request = {&GamePosition, GamePieceMap, side, 0, GamePly + 1, 2, 10000000, nullptr};
    EXPECT_EQ(0, proveMateIn(request, nullptr));
    // A mate in three with too few positions to prove it.
    setUp("r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1");
    request = {&GamePosition, GamePieceMap, side, 0, GamePly + 1, MAX_PROOF_MOVES, 50, nullptr};
    EXPECT_EQ(0, proveMateIn(request, nullptr));
}

TEST_F(LinesTest, ShownMateScoresCarryTheDistanceOfTheLine) {
    for (const MateCase& c : MateCases) {
        setUp(c.fen);
        const Move m = search(8);
        ASSERT_FALSE(seenLines.empty()) << c.fen;
        const SeenLine& last = seenLines.back();
        EXPECT_EQ(text(m), text(last.shown.line.moves[0])) << c.fen;
        bool mate = false;
        EXPECT_EQ(last.shown.line.length, legalPrefix(last.shown.line, &mate)) << c.fen;
        // The search may pick a quicker loss than the longest defence: the shown distance is
        // that of its line, which ends in mate.
        EXPECT_TRUE(mate) << c.fen;
        if (c.mateMoves > 0) {
            EXPECT_EQ(c.mateMoves, last.shown.mateMoves) << c.fen;
        } else {
            EXPECT_LT(last.shown.mateMoves, 0) << c.fen;
            EXPECT_GE(last.shown.mateMoves, c.mateMoves) << c.fen;
            EXPECT_EQ(-2 * last.shown.mateMoves, last.shown.line.length) << c.fen;
        }
    }
}

TEST_F(LinesTest, LineAtDepthNineIsLongAndLegalInTurn) {
    setUp("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    const Move m = search(9);
    ASSERT_FALSE(seenLines.empty());
    const SeenLine& last = seenLines.back();
    EXPECT_EQ(9, last.depth);
    EXPECT_GE(last.shown.line.length, 5);
    EXPECT_EQ(last.shown.line.length, legalPrefix(last.shown.line));
    EXPECT_EQ(text(m), text(last.shown.line.moves[0]));
    EXPECT_GE(last.selDepth, 9);
    // Every iteration's line is legal, and none is empty.
    for (const SeenLine& s : seenLines) {
        EXPECT_GE(s.shown.line.length, 1);
        EXPECT_EQ(s.shown.line.length, legalPrefix(s.shown.line)) << "depth " << s.depth;
    }
}

// Where the search's line and the table's moves end, the line goes on: every iteration's line
// holds at least half its depth in moves, legal in turn, while the search is the same as with no
// line shown at all (its nodes and its move).
TEST_F(LinesTest, EveryLineHoldsHalfItsDepthAndShowingThemChangesNoSearch) {
    struct DepthCase {
        const char* fen;
        int depth;
    };
    const DepthCase cases[] = {
        // Depths 8 and 10 showed three moves.
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 8},
        {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8", 8},
    };
    for (const DepthCase& c : cases) {
        setUp(c.fen);
        seenLines.clear();
        const Move shownMove = search(c.depth);
        const uint32_t shownNodes = nodeCount;
        ASSERT_EQ(size_t(c.depth), seenLines.size()) << c.fen;
        for (const SeenLine& l : seenLines) {
            EXPECT_GE(2 * l.shown.line.length, l.depth) << c.fen << " depth " << l.depth;
            EXPECT_EQ(l.shown.line.length, legalPrefix(l.shown.line)) << c.fen << " depth " << l.depth;
        }
        EXPECT_EQ(text(shownMove), text(seenLines.back().shown.line.moves[0])) << c.fen;
        // The same search printing the plain lines, which show no line.
        setUp(c.fen);
        testing::internal::CaptureStdout();
        const Move plainMove = rootSearch(GamePosition, GamePieceMap, side, c.depth, 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(shownNodes, nodeCount) << c.fen;
        EXPECT_EQ(text(shownMove), text(plainMove)) << c.fen;
    }
}

// Every word of the transposition table.
std::vector<uint64_t> tableWords() {
    std::vector<uint64_t> words;
    for (int i = 0; i < TranspositionTable.hashEntryCount; i++) {
        words.push_back(TranspositionTable.entries[i].keyCheck.load());
        words.push_back(TranspositionTable.entries[i].data.load());
    }
    return words;
}

// The search at a line's end: at least its least depth in moves, legal in turn, shorter only where
// the game ends; it writes no table entry and no killer.
TEST_F(LinesTest, LineSearchGoesTheLeastDepthAndEndsOnlyWithTheGame) {
    struct EndCase {
        const char* fen;
        int depth;
        int leastDepth;
        int length;  // 0: at least leastDepth
        bool mate;   // the line ends in mate
    };
    const EndCase cases[] = {
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 8, 5, 0, false},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 6, 6, 1, true},
        {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", 6, 6, 0, false},  // stalemate: nothing to play
    };
    for (const EndCase& c : cases) {
        setUp(c.fen);
        search(3);
        const std::vector<uint64_t> table = tableWords();
        static Move killers[KILLER_ROWS][2];
        std::memcpy(killers, KillerTable, sizeof killers);
        const LineSearchRequest request = {&GamePosition, GamePieceMap, side, 0, GamePly, c.depth,
                                           c.leastDepth, 100};
        LineRecord line;
        line.length = searchLineEnd(request, line.moves, MAX_LINE_PLIES);
        bool mate = false;
        EXPECT_EQ(line.length, legalPrefix(line, &mate)) << c.fen;
        MoveList list;
        if (generateLegalMoves(GamePosition, GamePieceMap, list, side, 0) == 0)
            EXPECT_EQ(0, line.length) << c.fen;
        else if (c.length)
            EXPECT_EQ(c.length, line.length) << c.fen;
        else
            EXPECT_GE(line.length, c.leastDepth) << c.fen;
        EXPECT_EQ(c.mate, mate) << c.fen;
        EXPECT_TRUE(table == tableWords()) << c.fen;
        EXPECT_EQ(0, std::memcmp(killers, KillerTable, sizeof killers)) << c.fen;
    }
}

// Several lines that all mate: the shorter mate is shown first, whatever the search's order and
// however near the mate bound its scores are, and no such score shows as centipawns.
TEST_F(LinesTest, ShorterMatesRankAboveLongerOnesAndNoneShowsAsCentipawns) {
    setUp("7k/8/6K1/8/8/8/8/1Q6 w - - 0 1");
    beginIterationReport(GamePosition, GamePieceMap, side, 0);
    // Qb1b7 mates in two, Qb1b8 at once; the search's bounds ranked the longer mate first.
    IterationReport.depth = 5;
    IterationReport.lineCount = 2;
    IterationReport.scores[0] = MATE_SCORE - 1;
    IterationReport.scores[1] = MATE_SCORE - 3;
    IterationReport.lines[0] = LineRecord{1, {packMove(1, 49, 49, QUEEN, QUEEN, EMPTY, 0)}};
    IterationReport.lines[1] = LineRecord{1, {packMove(1, 57, 57, QUEEN, QUEEN, EMPTY, 0)}};
    ShownLine first, second;
    showLine(0, first);
    showLine(1, second);
    EXPECT_EQ(1, first.mateMoves);
    EXPECT_EQ("b1b8", text(first.line.moves[0]));
    EXPECT_EQ(2, second.mateMoves);
    EXPECT_EQ("b1b7", text(second.line.moves[0]));
    EXPECT_EQ(3, second.line.length);
    EXPECT_EQ(1, shownLineRank(0));
    EXPECT_EQ(0, shownLineRank(1));
    EXPECT_EQ(100001, xboardScore(first.score, first.mateMoves));
    // Not proved, a score near the bound reads as the bound.
    ShownLine unproved;
    unproved.mateMoves = 0;
    for (int score : {MATE_SCORE - 19, MATE_SCORE + 44, -(MATE_SCORE - 3)}) {
        unproved.score = score;
        EXPECT_EQ(score > 0 ? MATE_SCORE : -MATE_SCORE, xboardScore(unproved.score, unproved.mateMoves)) << score;
        EXPECT_EQ(score > 0 ? MATE_SCORE + GamePly : -(MATE_SCORE + GamePly), plainScore(score)) << score;
    }
    EXPECT_EQ(MATE_SHOWN_BOUND - 1, plainScore(MATE_SHOWN_BOUND - 1));
}

// A proof that would run past the move's clock is given up: the mate shows as not proved, and
// its line is still the search's, legal in turn.
TEST_F(LinesTest, NoProofRunsPastTheClock) {
    setUp("r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1");  // mate in three
    // Lines of one move: nothing is proved during the search.
    testing::internal::CaptureStdout();
    rootSearch(GamePosition, GamePieceMap, side, 8, 0);
    testing::internal::GetCapturedStdout();
    SearchLimits.timeBudget = 0.0;
    ShownLine shown;
    showLine(0, shown);
    EXPECT_GE(shown.score, MATE_SCORE);
    EXPECT_EQ(0, shown.mateMoves);
    EXPECT_EQ(MATE_SCORE, xboardScore(shown.score, shown.mateMoves));
    EXPECT_GE(shown.line.length, 1);
    EXPECT_EQ(shown.line.length, legalPrefix(shown.line));
}

TEST_F(LinesTest, CollectedMovesThatAreNotLegalAreCutAndTheTableGoesOn) {
    setUp("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    search(5);
    ASSERT_FALSE(seenLines.empty());
    // A collected line whose third move is no legal move of its position: the first two stand,
    // and what follows them is legal in turn.
    LineRecord& collected = IterationReport.lines[0];
    ASSERT_GE(collected.length, 3);
    const Move bogus = packMove(0, 63, 63, QUEEN, QUEEN, EMPTY, 0);
    collected.moves[2] = bogus;
    ShownLine shown;
    showLine(0, shown);
    ASSERT_GE(shown.line.length, 2);
    EXPECT_EQ(text(collected.moves[0]), text(shown.line.moves[0]));
    EXPECT_EQ(text(collected.moves[1]), text(shown.line.moves[1]));
    EXPECT_EQ(shown.line.length, legalPrefix(shown.line));
    // With nothing collected past the root move, the table gives the rest.
    collected.length = 1;
    showLine(0, shown);
    EXPECT_GE(shown.line.length, 2);
    EXPECT_EQ(shown.line.length, legalPrefix(shown.line));
}

TEST_F(LinesTest, SeveralLinesAreDistinctAndRankedAndTheBestIsTheMove) {
    setUp("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
    SearchLimits.lineCount = 3;
    const Move m = search(7);
    std::vector<SeenLine> last;
    for (const SeenLine& s : seenLines)
        if (s.depth == 7) last.push_back(s);
    ASSERT_EQ(3u, last.size());
    std::set<std::string> firsts;
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(k, last[k].rank);
        EXPECT_EQ(3, last[k].lineCount);
        EXPECT_EQ(last[k].shown.line.length, legalPrefix(last[k].shown.line));
        firsts.insert(text(last[k].shown.line.moves[0]));
        if (k > 0) {
            EXPECT_GE(last[k - 1].shown.score, last[k].shown.score);
        }
    }
    EXPECT_EQ(3u, firsts.size());
    EXPECT_EQ(text(m), text(last[0].shown.line.moves[0]));
}

TEST_F(LinesTest, MoreLinesThanMovesGiveOneLinePerMove) {
    setUp("6k1/8/6K1/8/8/8/8/1R6 b - - 0 1");  // g8f8 and g8h8 only
    SearchLimits.lineCount = 5;
    search(3);
    ASSERT_FALSE(seenLines.empty());
    EXPECT_EQ(2, seenLines.back().lineCount);
}

TEST_F(LinesTest, OnlyTheNamedRootMovesAreSearched) {
    setUp("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
    SearchLimits.onlyMoveCount = 2;
    SearchLimits.onlyMoves[0] = packMove(8, 16, 16, PAWN, PAWN, EMPTY, 0);   // a2a3
    SearchLimits.onlyMoves[1] = packMove(15, 23, 23, PAWN, PAWN, EMPTY, 0);  // h2h3
    SearchHooks.rootMove = keepRootMoveNumber;
    const std::string m = text(search(5));
    EXPECT_TRUE(m == "a2a3" || m == "h2h3") << m;
    // Two root moves an iteration, numbered in the order searched.
    ASSERT_EQ(10u, rootMoveNumbers.size());
    for (size_t i = 0; i < rootMoveNumbers.size(); i++) EXPECT_EQ(int(i % 2) + 1, rootMoveNumbers[i]);
    // A list that names no legal move is not used.
    setUp("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
    SearchLimits.onlyMoveCount = 1;
    SearchLimits.onlyMoves[0] = packMove(8, 32, 32, PAWN, PAWN, EMPTY, 0);  // a2a5
    EXPECT_NE(Move(0), search(2));
}

}  // namespace
