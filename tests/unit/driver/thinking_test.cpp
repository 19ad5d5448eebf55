// The thinking lines of both protocols, from the finished lines the search hands over: each
// printer's exact text for the kinds of line, the scores of mates proved and not, and the lines it
// leaves out.
#include <gtest/gtest.h>

#include <string>

#include "board/history.h"
#include "driver/thinking.h"
#include "search/report.h"
#include "search/tt.h"

namespace {

Move coordinateMove(const char* text, PieceType piece = PAWN, PieceType placed = PAWN) {
    const Square from = Square((text[0] - 'a') + 8 * (text[1] - '1'));
    const Square to = Square((text[2] - 'a') + 8 * (text[3] - '1'));
    return packMove(from, to, to, piece, placed, EMPTY, 0);
}

ThinkingLine thinkingLine(ThinkingKind kind, int depth, int score, int mateMoves,
                          std::initializer_list<Move> moves) {
    ThinkingLine t{};
    t.kind = kind;
    t.depth = depth;
    t.selDepth = depth + 4;
    t.lineCount = 1;
    t.score = score;
    t.mateMoves = mateMoves;
    t.lowerBound = kind == THINKING_FAIL_HIGH;
    t.nodes = 200000;
    t.seconds = 1.234;
    for (Move m : moves) t.line.moves[t.line.length++] = m;
    return t;
}

std::string printed(ThinkingPrinter printer, const ThinkingLine& t) {
    testing::internal::CaptureStdout();
    printer(t);
    return testing::internal::GetCapturedStdout();
}

class ThinkingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TranspositionTable.hashMegabytes = 1;
        allocateHashTable();
    }
    void SetUp() override { GamePly = 10; }
    void TearDown() override { GamePly = 0; }

    const Move castle = coordinateMove("e1g1", KING, KING);
    const Move reply = coordinateMove("e7e5");
    const Move promotion = coordinateMove("b7b8", PAWN, KNIGHT);
};

TEST_F(ThinkingTest, EachPrinterWritesItsProtocolsWords) {
    const int mate = MATE_SCORE + 10;
    const ThinkingLine iteration = thinkingLine(THINKING_ITERATION, 9, 35, 0, {castle, reply, promotion});
    const ThinkingLine mates = thinkingLine(THINKING_ITERATION, 6, mate, 3, {castle, reply, promotion});
    const ThinkingLine mated = thinkingLine(THINKING_ITERATION, 6, -mate, -2, {castle, reply});
    const ThinkingLine unproved = thinkingLine(THINKING_ITERATION, 6, mate - 7, 0, {castle, reply});
    const ThinkingLine failHigh = thinkingLine(THINKING_FAIL_HIGH, 7, 20, 0, {castle});
    ThinkingLine played = thinkingLine(THINKING_PLAYED, 7, 20, 0, {castle, reply});
    played.lowerBound = true;
    ThinkingLine second = iteration;
    second.rank = 1;
    second.lineCount = 2;
    const ThinkingLine header = thinkingLine(THINKING_HEADER, 0, 0, 0, {});

    const struct {
        ThinkingPrinter printer;
        const ThinkingLine* line;
        const char* text;
    } cases[] = {
        // The engine's own moves in xboard mode: the first move, mates at 29000 and the ply.
        {printXboardThinking, &header, "depth score time nodes move\n"},
        {printXboardThinking, &iteration, "9 35 123 200000 e1g1\n"},
        {printXboardThinking, &mates, "6 29010 123 200000 e1g1\n"},
        {printXboardThinking, &mated, "6 -29010 123 200000 e1g1\n"},
        {printXboardThinking, &failHigh, "7 20 123 200000 e1g1\n"},
        {printXboardThinking, &played, "7 20 123 200000 e1g1\n"},
        // Analysis: the whole line, a proved mate as the protocol writes it, no fail high and no
        // move played.
        {printXboardAnalysis, &header, "depth score time nodes move\n"},
        {printXboardAnalysis, &iteration, "9 35 123 200000 e1g1 e7e5 b7b8n\n"},
        {printXboardAnalysis, &mates, "6 100003 123 200000 e1g1 e7e5 b7b8n\n"},
        {printXboardAnalysis, &mated, "6 -100002 123 200000 e1g1 e7e5\n"},
        {printXboardAnalysis, &unproved, "6 29000 123 200000 e1g1 e7e5\n"},
        {printXboardAnalysis, &failHigh, ""},
        {printXboardAnalysis, &played, ""},
        // UCI: milliseconds, the rank as multipv, mates only proved, a bound marked.
        {printUciInfoLine, &header, ""},
        {printUciInfoLine, &failHigh, ""},
        {printUciInfoLine, &iteration,
         "info depth 9 seldepth 13 multipv 1 score cp 35 nodes 200000 nps 162074 hashfull 0 time 1234 pv e1g1 e7e5 b7b8n\n"},
        {printUciInfoLine, &second,
         "info depth 9 seldepth 13 multipv 2 score cp 35 nodes 200000 nps 162074 hashfull 0 time 1234 pv e1g1 e7e5 b7b8n\n"},
        {printUciInfoLine, &mated,
         "info depth 6 seldepth 10 multipv 1 score mate -2 nodes 200000 nps 162074 hashfull 0 time 1234 pv e1g1 e7e5\n"},
        {printUciInfoLine, &unproved,
         "info depth 6 seldepth 10 multipv 1 score cp 29000 nodes 200000 nps 162074 hashfull 0 time 1234 pv e1g1 e7e5\n"},
        {printUciInfoLine, &played,
         "info depth 7 seldepth 11 multipv 1 score cp 20 lowerbound nodes 200000 nps 162074 hashfull 0 time 1234 pv e1g1 e7e5\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, printed(c.printer, *c.line));
}

TEST_F(ThinkingTest, TimeInEachProtocolsUnit) {
    ThinkingLine t = thinkingLine(THINKING_ITERATION, 3, -12, 0, {reply});
    t.seconds = 0.0;
    EXPECT_EQ("3 -12 0 200000 e7e5\n", printed(printXboardAnalysis, t));
    EXPECT_EQ("info depth 3 seldepth 7 multipv 1 score cp -12 nodes 200000 hashfull 0 time 0 pv e7e5\n",
              printed(printUciInfoLine, t));
    t.seconds = 61.5;
    EXPECT_EQ("3 -12 6150 200000 e7e5\n", printed(printXboardThinking, t));
    EXPECT_EQ("info depth 3 seldepth 7 multipv 1 score cp -12 nodes 200000 nps 3252 hashfull 0 time 61500 pv e7e5\n",
              printed(printUciInfoLine, t));
}

}  // namespace
