// The static evaluation, the checkmate test and a few table readings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/check.h"
#include "board/fen.h"
#include "driver/game.h"
#include "eval/eval.h"
#include "eval/tables.h"
#include "movegen/movegen.h"

#include "unit/board/board_helpers.h"

namespace {

using Board = TestBoard;

Board setUp(const char* fen) { return boardFromFen(fen); }

const char* const FOOLS_MATE = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";

struct EvalCase {
    const char* fen;
    int inCheckFlag;  // passed for the side to move
    int gamePly;
    int score;
};

const EvalCase EvalCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 0},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, 0},
    // 1.e4: the pawn leaves -5 + 5 for 8 + 10.
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 0, 0, 18},
    // 1.e4 e5: each pawn is blocked by the other.
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", 0, 0, 0},
    // A king in the enemy half earns the bonus too.
    {"4k3/8/8/4K3/8/8/8/8 w - - 0 1", 0, 0, 15},
    {"4k3/8/8/4N3/8/8/8/4K3 w - - 0 1", 0, 0, 440},
    // An enemy king ahead blocks a pawn; a piece of its own colour does not.
    {"4k3/8/8/8/8/8/4p3/4K3 w - - 0 1", 0, 0, -155},
    {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", 0, 0, -340},
    {"4k3/8/8/8/8/4N3/4P3/4K3 w - - 0 1", 0, 0, 520},
    // Mate scores count the game's plies; without the in-check flag the mate is not looked for.
    {FOOLS_MATE, 1, 4, -29004},
    {FOOLS_MATE, 1, 9, -29009},
    {FOOLS_MATE, 0, 4, -8},
    // Black mated: the score is positive for white.
    {"rnbqkbnr/ppppp2p/5p2/6pQ/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 3", 1, 4, 29004},
    // In check with a reply, or stalemated: the ordinary sum.
    {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", 1, 4, -610},
    {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, 4, 1225},
};

TEST(Evaluate, ScoresFromWhitesSide) {
    const int savedPly = GamePly;
    for (const EvalCase& c : EvalCases) {
        Board b = setUp(c.fen);
        GamePly = c.gamePly;
        const Position before = b.pos;
        EXPECT_EQ(evaluate(b.pos, b.map, b.side, c.inCheckFlag), c.score) << c.fen;
        EXPECT_EQ(0, std::memcmp(&before, &b.pos, sizeof before)) << c.fen;
    }
    GamePly = savedPly;
}

struct MateCase {
    const char* fen;
    int inCheckFlag;
    bool mate;
};

const MateCase MateCases[] = {
    {FOOLS_MATE, 1, true},
    {FOOLS_MATE, 0, false},
    // In check with a single king step (Kh2).
    {"6rk/8/8/8/8/8/8/r6K w - - 0 1", 1, false},
    // In check from a pawn that has just pushed two squares, the only reply being to take it en
    // passant: without the last move that reply is unknown, so this counts as mate.
    {"7k/8/4p3/2ppP1p1/4K3/7r/8/8 w - - 0 2", 1, true},
    // Stalemate: not in check, so never mate.
    {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, false},
};

TEST(IsCheckmate, OnlyASideInCheckWithoutReplies) {
    for (const MateCase& c : MateCases) {
        Board b = setUp(c.fen);
        EXPECT_EQ(isCheckmate(b.pos, b.map, b.side, c.inCheckFlag), c.mate) << c.fen;
    }
}

TEST(IsCheckmate, FixturesAreWhatTheySeem) {
    MoveList list;
    Board step = setUp("6rk/8/8/8/8/8/8/r6K w - - 0 1");
    EXPECT_TRUE(inCheck(step.pos, WHITE));
    EXPECT_EQ(generateLegalMoves(step.pos, step.map, list, WHITE, 0), 1);
    Board ep = setUp("7k/8/4p3/2ppP1p1/4K3/7r/8/8 w - - 0 2");
    EXPECT_TRUE(inCheck(ep.pos, WHITE));
    const Move d7d5 = packMove(51, 35, 35, PAWN, PAWN, EMPTY, 0);
    ASSERT_EQ(generateLegalMoves(ep.pos, ep.map, list, WHITE, d7d5), 1);
    EXPECT_EQ(moveCaptureSquare(list[0]), 35);
}

TEST(Tables, PlacementReadsTheMirroredSquare) {
    EXPECT_EQ(placementValue(PAWN, WHITE, 12), 100);    // e2
    EXPECT_EQ(placementValue(PAWN, WHITE, 28), 118);    // e4
    EXPECT_EQ(placementValue(PAWN, BLACK, 36), 118);    // e5
    EXPECT_EQ(placementValue(KNIGHT, WHITE, 6), 360);   // g1
    EXPECT_EQ(placementValue(KNIGHT, WHITE, 21), 420);  // f3
    EXPECT_EQ(placementValue(KING, WHITE, 4), 5);       // e1: the bonus alone
    EXPECT_EQ(PieceValue[QUEEN], 1200);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(PieceSquare[KING][i], 0);
}

}  // namespace
