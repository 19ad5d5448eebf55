// The static evaluation, the checkmate test and a few table readings.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "board/attacks.h"
#include "board/check.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/validate.h"
#include "driver/game.h"
#include "eval/eval.h"
#include "board/values.h"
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
    // A king in the enemy half earns the bonus too (black's pawn on a7: 100).
    {"4k3/p7/8/4K3/8/8/8/8 w - - 0 1", 0, 0, -85},
    {"4k3/p7/8/4N3/8/8/8/4K3 w - - 0 1", 0, 0, 340},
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

// Positions no play can mate in are drawn: 0, wherever the men stand. Where mate can still be
// forced or helped, the ordinary sum.
struct MaterialCase {
    const char* fen;
    bool dead;
};

const MaterialCase MaterialCases[] = {
    {"8/8/8/4K3/8/8/8/k7 w - - 0 1", true},
    {"8/8/8/4nk2/8/8/8/2K5 w - - 0 78", true},
    {"8/8/8/4bk2/8/8/8/2K5 w - - 0 1", true},
    {"k7/8/8/8/8/8/8/1BK5 b - - 0 1", true},
    // Bishops of both sides, or two of one side, all on light squares (b1 c2 d3 f1 h3) or all on
    // dark ones (a1 c1 e5).
    {"k7/8/8/8/8/3b4/8/1BK5 w - - 0 1", true},
    {"k7/8/8/8/8/3b3b/2B5/1BK2B2 w - - 0 1", true},
    {"k7/8/8/4b3/8/8/8/B1B1K3 w - - 0 1", true},
    // Bishops on both colours, a knight with another minor piece, or any pawn, rook or queen.
    {"k7/8/8/4b3/8/8/8/1BK5 w - - 0 1", false},
    {"k7/8/8/8/8/8/8/1BB1K3 w - - 0 1", false},
    {"k7/8/8/4n3/8/8/8/1BK5 w - - 0 1", false},
    {"k7/8/8/4n3/8/8/8/1NK5 w - - 0 1", false},
    {"k7/8/8/8/8/8/8/1NNK4 w - - 0 1", false},
    {"k7/8/8/8/8/8/7P/2K5 w - - 0 1", false},
    {"k7/8/8/8/8/8/8/1RK5 w - - 0 1", false},
    {"k7/8/8/8/8/8/8/1QK5 w - - 0 1", false},
};

TEST(Evaluate, PositionsWithoutMatingMaterialAreDrawn) {
    for (const MaterialCase& c : MaterialCases) {
        Board b = setUp(c.fen);
        EXPECT_EQ(lacksMatingMaterial(b.pos), c.dead) << c.fen;
        if (c.dead) EXPECT_EQ(evaluate(b.pos, b.map, b.side, 0), 0) << c.fen;
        else EXPECT_NE(evaluate(b.pos, b.map, b.side, 0), 0) << c.fen;
    }
}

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

// The evaluation as the rules state it, square by square from the sets, with no running value:
// 0 when no play can mate.
int evaluateFromScratch(const Position& pos) {
    int sum = 0;
    int majorsAndPawns = 0, knights = 0, bishopsOnColour[2] = {0, 0};
    for (Square s = 0; s < 64; ++s) {
        const Bitboard bit = SingleBit[s];
        if (!((pos.sets[WHITE] | pos.sets[BLACK]) & bit)) continue;
        const Colour c = (pos.sets[WHITE] & bit) ? WHITE : BLACK;
        PieceType t = PAWN;
        while (!(pos.sets[t] & bit)) ++t;
        if (t == PAWN || t == ROOK || t == QUEEN) majorsAndPawns++;
        if (t == KNIGHT) knights++;
        if (t == BISHOP) bishopsOnColour[((s & 7) + (s >> 3)) & 1]++;
        const int i = c == WHITE ? s ^ 63 : s ^ 7;
        int term = PieceValue[t] + PieceSquare[t][i] + SquareBonus[i];
        if (c == WHITE ? s >= 32 : s < 32) term += ENEMY_HALF_BONUS;
        const Square ahead = c == WHITE ? s + 8 : s - 8;
        if (t == PAWN && ahead >= 0 && ahead < 64 &&
            ((pos.sets[PAWN] | pos.sets[!c]) & SingleBit[ahead]))
            term -= BLOCKED_PAWN_PENALTY;
        sum += c == WHITE ? term : -term;
    }
    const int minors = knights + bishopsOnColour[0] + bishopsOnColour[1];
    if (majorsAndPawns == 0 && (minors <= 1 || (knights == 0 && (!bishopsOnColour[0] || !bishopsOnColour[1]))))
        return 0;
    return int16_t(uint16_t(sum));
}

// Random games from a few openings and endings. At every position each move the search could play
// (every pseudo-legal capture and quiet move, the illegal ones included, and the legal list) is
// made and unmade with key work: after the make the running sums equal their count from scratch
// and the evaluation equals the one from the rules; after the unmake the board is as before.
TEST(Evaluate, RunningSumsEqualTheirCountFromScratchOverRandomGames) {
    const char* const starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    std::mt19937 random(20261222);
    for (const char* fen : starts) {
        for (int game = 0; game < 6; ++game) {
            Board b = setUp(fen);
            ASSERT_TRUE(manValueSumsAreExact(b.pos)) << fen;
            Move last = 0;
            for (int ply = 0; ply < 200; ++ply) {
                MoveList legal, tried;
                const int nLegal = generateLegalMoves(b.pos, b.map, legal, b.side, last);
                if (nLegal == 0) break;
                int nTried = generateCaptures(b.pos, b.map, tried, b.side, last);
                nTried += generateQuietMoves(b.pos, b.map, tried + nTried, b.side, last, 0);
                for (int i = 0; i < nLegal; ++i) tried[nTried++] = legal[i];
                const Position before = b.pos;
                for (int i = 0; i < nTried; ++i) {
                    makeMove(b.pos, b.map, tried[i], b.side, true, last);
                    ASSERT_TRUE(manValueSumsAreExact(b.pos)) << fen << " ply " << ply;
                    ASSERT_EQ(evaluate(b.pos, b.map, !b.side, 0), evaluateFromScratch(b.pos))
                        << fen << " ply " << ply;
                    unmakeMove(b.pos, b.map, tried[i], b.side, true, before.hashKey);
                    ASSERT_EQ(0, std::memcmp(&before, &b.pos, sizeof before)) << fen << " ply " << ply;
                }
                const Move m = legal[random() % unsigned(nLegal)];
                makeMove(b.pos, b.map, m, b.side, true, last);
                b.side = !b.side;
                last = m;
            }
        }
    }
}

}  // namespace
