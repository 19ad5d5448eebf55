#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "board/check.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "board/validate.h"
#include "board_helpers.h"

namespace {

bool sameBoard(const TestBoard& a, const TestBoard& b) {
    return std::memcmp(a.pos.sets, b.pos.sets, sizeof a.pos.sets) == 0 &&
           std::memcmp(a.map, b.map, sizeof a.map) == 0;
}

struct Game {
    const char* name;
    const char* startFen;
    const char* moves;     // coordinate text, blank-separated
    const char* finalFen;  // the placement reached, as a FEN the setup accepts
    uint64_t finalRights;  // rights kept: a rook taken on its corner takes its right with it
};

// The rights a move from `from` to `to` keeps of rights: a right ends when its king's or its
// rook's home square is either end of the move.
uint64_t rightsAfter(uint64_t rights, Square from, Square to) {
    struct Home {
        uint64_t right;
        Square king, rook;
    };
    const Home homes[] = {{CASTLE_WK, sq("e1"), sq("h1")}, {CASTLE_WQ, sq("e1"), sq("a1")},
                          {CASTLE_BK, sq("e8"), sq("h8")}, {CASTLE_BQ, sq("e8"), sq("a8")}};
    for (const Home& h : homes)
        if (from == h.king || from == h.rook || to == h.king || to == h.rook) rights &= ~h.right;
    return rights;
}

const Game Games[] = {
    {"edge en passant, promotions on a8 and h1, black castles short",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     "b2b4 e7e5 b4b5 a7a5 b5a6 g8f6 a6b7 f8c5 b7a8q e8g8 a8b8 h7h5 e2e3 h5h4 g1f3 h4h3 f1e2 h3g2 "
     "e2b5 g2h1n b8c8 d8c8 b5d7 c8d7",
     "5rk1/2pq1pp1/5n2/2b1p3/8/4PN2/P1PP1P1P/RNBQK2n w Q - 0 13", CASTLE_WQ},
    {"both castle long, black takes en passant and under-promotes to a bishop",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     "d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1 e8c8 g1f3 e7e5 d4e5 d5d4 e2e4 d4e3 f1c4 e3f2 "
     "c1b1 f2f1b h1f1 d7d2 d1d2 d8d2 f3d2 f5c2 b1c2 c6b4",
     "2k2bnr/ppp2ppp/8/4P3/1nB2B2/2N5/PPKN2PP/5R2 w - - 1 15", 0},
    {"rooks leave h1 and a8 first, white castles long, black short",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     "h2h4 a7a5 h1h3 a8a6 d2d3 e7e5 c1e3 g8f6 d1d2 f8c5 b1c3 e8g8 e1c1 c5e3 d2e3 f8e8 c1b1 a6b6 "
     "h3g3 b6b2 b1b2",
     "1nbqr1k1/1ppp1ppp/5n2/p3p3/7P/2NPQ1R1/PKP1PPP1/3R1BN1 b - - 0 11", 0},
    {"every under-promotion, captures on all four corners",
     "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1",
     "b7a8b g2h1n g7h8q e8d7 h8h1 b2a1r e1e2 a1h1 a8d5 h1h2",
     "8/3k4/8/3B4/8/8/4K2r/8 w - - 2 6", 0},
    {"both castle short",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d3 e8g8 c1g5 h7h6 g5f6 d8f6 b1c3 d7d6 c3d5 f6d8 "
     "c2c3 c8e6 b2b4 e6d5 c4d5 c5b6 a2a4 a7a5 b4b5 c6e7",
     "r2q1rk1/1pp1npp1/1b1p3p/pP1Bp3/P3P3/2PP1N2/5PPP/R2Q1RK1 w - - 1 15", 0},
};

// Plays the game move by move. Before each move is kept for good it is made and unmade with and
// without key work, and every board reached is checked against the invariants and the full key.
TEST(MakeMove, RealGamesMakeUnmakeAndKeys) {
    for (const Game& game : Games) {
        SCOPED_TRACE(game.name);
        TestBoard b;
        ASSERT_TRUE(setUpFen(b, game.startFen));
        Move last = 0;
        std::istringstream moves(game.moves);
        std::string text;
        while (moves >> text) {
            SCOPED_TRACE(text);
            const Move m = parseMoveText(text.c_str(), b.pos, b.map, b.side);
            ASSERT_NE(m, 0u);
            ASSERT_EQ(movePiece(m) >= PAWN && movePiece(m) <= KING, true);
            ASSERT_TRUE(b.pos.sets[b.side] & SingleBit[moveFrom(m)]);
            const TestBoard before = b;

            makeMove(b.pos, b.map, m, b.side, true, last);
            ASSERT_TRUE(boardIsConsistent(b.pos, b.map));
            ASSERT_FALSE(inCheck(b.pos, b.side));  // the mover never leaves his king attacked
            ASSERT_EQ(b.pos.hashKey, computeKey(b.pos, !b.side, m));
            ASSERT_EQ(b.pos.castleRights, rightsAfter(before.pos.castleRights, moveFrom(m), moveTo(m)));
            const TestBoard after = b;

            unmakeMove(b.pos, b.map, m, b.side, true, before.pos.hashKey);
            ASSERT_EQ(std::memcmp(&b.pos, &before.pos, sizeof b.pos), 0);
            ASSERT_EQ(std::memcmp(b.map, before.map, sizeof b.map), 0);

            // Without key work the board moves the same and the key stays put.
            makeMove(b.pos, b.map, m, b.side, false, 0x12345);
            ASSERT_TRUE(sameBoard(b, after));
            ASSERT_EQ(b.pos.castleRights, after.pos.castleRights);
            ASSERT_EQ(b.pos.hashKey, before.pos.hashKey);
            unmakeMove(b.pos, b.map, m, b.side, false, 0);
            ASSERT_EQ(std::memcmp(&b.pos, &before.pos, sizeof b.pos), 0);
            ASSERT_EQ(std::memcmp(b.map, before.map, sizeof b.map), 0);

            makeMove(b.pos, b.map, m, b.side, true, last);
            b.side = !b.side;
            last = m;
        }
        TestBoard expected;
        ASSERT_TRUE(setUpFen(expected, game.finalFen));
        EXPECT_TRUE(sameBoard(b, expected));
        EXPECT_EQ(b.side, expected.side);
        EXPECT_EQ(b.pos.castleRights, game.finalRights);
    }
}

// Whatever moves from or to a king's or rook's home square ends the rights of that king or rook:
// a rook taken in its corner takes its right with it, whoever takes it.
TEST(MakeMove, CastlingRightsEndWithAMoveFromOrToAHomeSquare) {
    struct Case {
        const char* fen;
        const char* move;
        uint64_t rights;
    };
    const char* const white = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* const black = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
    const Case cases[] = {
        {white, "h1h5", 15 & ~CASTLE_WK},
        {white, "a1a5", 15 & ~CASTLE_WQ},
        {white, "e1f1", CASTLE_BK | CASTLE_BQ},
        {white, "e1g1", CASTLE_BK | CASTLE_BQ},
        {white, "e1c1", CASTLE_BK | CASTLE_BQ},
        {white, "a1a8", 15 & ~CASTLE_WQ & ~CASTLE_BQ},
        {white, "h1h8", 15 & ~CASTLE_WK & ~CASTLE_BK},
        {"r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 0 1", "b2h8", 15 & ~CASTLE_BK},
        {"r3k2r/8/8/8/8/8/1b6/R3K2R b KQkq - 0 1", "b2a1", 15 & ~CASTLE_WQ},
        {black, "h8h5", 15 & ~CASTLE_BK},
        {black, "a8a5", 15 & ~CASTLE_BQ},
        {black, "e8d8", CASTLE_WK | CASTLE_WQ},
        {black, "e8g8", CASTLE_WK | CASTLE_WQ},
        {black, "a8a1", 15 & ~CASTLE_BQ & ~CASTLE_WQ},
        {black, "h8h1", 15 & ~CASTLE_BK & ~CASTLE_WK},
        // Setup drops the right of a rook away from home; coming home does not bring it back.
        {"r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq - 0 1", "g1h1", 15 & ~CASTLE_WK},
    };
    for (const Case& c : cases) {
        TestBoard b;
        ASSERT_TRUE(setUpFen(b, c.fen)) << c.fen;
        const Move m = parseMoveText(c.move, b.pos, b.map, b.side);
        makeMove(b.pos, b.map, m, b.side, true, 0);
        EXPECT_EQ(b.pos.castleRights, c.rights) << c.move;
        EXPECT_EQ(b.pos.hashKey, computeKey(b.pos, !b.side, m)) << c.move;
    }
}

TEST(MakeMove, CastlingMovesTheRook) {
    struct Case {
        const char* move;
        const char* king;
        const char* rookFrom;
        const char* rookTo;
    };
    const Case cases[] = {
        {"e1g1", "g1", "h1", "f1"}, {"e1c1", "c1", "a1", "d1"},
        {"e8g8", "g8", "h8", "f8"}, {"e8c8", "c8", "a8", "d8"},
    };
    for (const Case& c : cases) {
        TestBoard b;
        const bool whiteMoves = c.move[1] == '1';
        ASSERT_TRUE(setUpFen(b, whiteMoves ? "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"
                                           : "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"));
        const Colour mover = b.side;
        makeMove(b.pos, b.map, parseMoveText(c.move, b.pos, b.map, b.side), mover, false, 0);
        EXPECT_EQ(b.map[sq(c.king)], KING) << c.move;
        EXPECT_EQ(b.map[sq(c.rookTo)], ROOK) << c.move;
        EXPECT_EQ(b.map[sq(c.rookFrom)], EMPTY) << c.move;
        EXPECT_TRUE(b.pos.sets[mover] & b.pos.sets[ROOK] & SingleBit[sq(c.rookTo)]) << c.move;
        EXPECT_TRUE(boardIsConsistent(b.pos, b.map)) << c.move;
    }
}

TEST(MakeMove, EnPassantKeyComesAndGoesWithTheDoublePush) {
    TestBoard b;
    ASSERT_TRUE(setUpFen(b, "rnbqkbnr/pppp1ppp/8/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2"));
    const Move d7d5 = parseMoveText("d7d5", b.pos, b.map, BLACK);
    makeMove(b.pos, b.map, d7d5, BLACK, true, 0);
    EXPECT_EQ(b.pos.hashKey ^ computeKey(b.pos, WHITE, 0), Random64[RANDOM_EN_PASSANT + 3]);
    const Move g1f3 = parseMoveText("g1f3", b.pos, b.map, WHITE);
    makeMove(b.pos, b.map, g1f3, WHITE, true, d7d5);
    EXPECT_EQ(b.pos.hashKey, computeKey(b.pos, BLACK, 0));
}

TEST(MakeMove, DoublePushToAnEdgeSquareReadsNoNeighbourOffTheBoard) {
    // Not a legal move, but the key work must stay on the board for whatever it is handed.
    TestBoard b;
    clearBoard(b);
    putMan(b, sq("e1"), KING, WHITE);
    putMan(b, sq("e8"), KING, BLACK);
    putMan(b, sq("a3"), PAWN, WHITE);
    b.pos.hashKey = computeKey(b.pos, WHITE, 0);
    const Move odd = packMove(sq("a3"), sq("a1"), sq("a1"), PAWN, PAWN, EMPTY, 0);
    makeMove(b.pos, b.map, odd, WHITE, true, 0);
    EXPECT_EQ(b.pos.hashKey, computeKey(b.pos, BLACK, 0));
    EXPECT_FALSE(enPassantKeyApplies(b.pos, BLACK, odd));
}

}  // namespace
