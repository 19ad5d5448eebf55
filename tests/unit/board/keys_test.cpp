/*
 * Tests the position key, an XOR of Random64 entries, by comparing the key that makeMove and
 * nullMoveKey update with the one computeKey builds from scratch. Known keys from a Polyglot
 * example game anchor both. The last move is passed along with the position, because the
 * en-passant entry depends on it as well as on the men on the board.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "board/keys.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "board_helpers.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(Random64, KnownEntries) {
    EXPECT_EQ(Random64[0], 0x9D39247E33776D41ULL);
    EXPECT_EQ(Random64[1], 0x2AF7398005AAA5C7ULL);
    EXPECT_EQ(Random64[2], 0x44DB015024623547ULL);
    EXPECT_EQ(Random64[RANDOM_EN_PASSANT], 0x70CC73D90BC26E24ULL);
    EXPECT_EQ(Random64[RANDOM_TURN], 0xF8D626AAAF278509ULL);
}

TEST(Random64, MatchesThePublishedList) {
    std::ifstream in(std::string(VORNIX_SHARED_DIR) + "/polyglot-random64.txt");
    ASSERT_TRUE(in) << "key list not found";
    std::string line;
    int n = 0;
    // Reading stops after 781 entries, so further lines are not compared, while a shorter list
    // fails the count below.
    while (std::getline(in, line) && n < 781) {
        ASSERT_EQ(Random64[n], std::strtoull(line.c_str(), nullptr, 16)) << "entry " << n;
        ++n;
    }
    EXPECT_EQ(n, 781);
}

TEST(Keys, PolyglotExampleGameIncrementallyAndFromScratch) {
    struct Step {
        const char* move;
        Key key;
    };
    const Step game[] = {
        {"e2e4", 0x823c9b50fd114196ULL}, {"d7d5", 0x0756b94461c50fb0ULL},
        {"e4e5", 0x662fafb965db29d4ULL}, {"f7f5", 0x22a48b5a8e47ff78ULL},
        {"e1e2", 0x652a607ca3f242c1ULL}, {"e8f7", 0x00fdd303c946bdd9ULL},
    };
    TestBoard b;
    ASSERT_TRUE(setUpFen(b, START_FEN));
    EXPECT_EQ(b.pos.hashKey, 0x463b96181691fc9cULL);
    EXPECT_EQ(computeKey(b.pos, WHITE, 0), 0x463b96181691fc9cULL);
    Move last = 0;
    for (const Step& step : game) {
        const Move m = parseMoveText(step.move, b.pos, b.map, b.side);
        ASSERT_NE(m, 0u) << step.move;
        // The previous move is needed to take its en-passant entry out again: the key after f7f5
        // holds the f-file entry, and e1e2 must remove it.
        makeMove(b.pos, b.map, m, b.side, true, last);
        b.side = !b.side;
        last = m;
        EXPECT_EQ(b.pos.hashKey, step.key) << "after " << step.move;
        EXPECT_EQ(computeKey(b.pos, b.side, last), step.key) << "after " << step.move;
    }
    // The king moves e1e2 and e8f7 have ended the rights of both sides.
    EXPECT_EQ(b.pos.castleRights, 0u);
}

TEST(Keys, EnPassantKeyNeedsAPawnBesideOnTheSameRank) {
    struct Case {
        const char* fen;  // the position after the double push
        const char* push;
        bool applies;
    };
    // The en-passant field is "-" in each FEN, so setup adds no file entry and the push reaches
    // the key functions only as a packed move.
    const Case cases[] = {
        {"4k3/8/8/8/Pp6/8/8/4K3 b - - 0 1", "a2a4", true},    // b4 beside a4
        {"4k3/8/8/8/P7/7p/8/4K3 b - - 0 1", "a2a4", false},   // h3 is not beside a4
        {"4k3/8/8/8/6pP/8/8/4K3 b - - 0 1", "h2h4", true},    // g4 beside h4
        {"4k3/8/8/p7/7P/8/8/4K3 b - - 0 1", "h2h4", false},   // a5 is on the next rank
        {"4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", "e2e4", false},   // no black pawn at all
        {"4k3/8/8/4Pp2/8/8/8/4K3 w - - 0 1", "f7f5", true},
        {"4k3/8/8/4pP2/8/8/8/4K3 w - - 0 1", "e7e5", true},
        {"4k3/8/8/4Bp2/8/8/8/4K3 w - - 0 1", "f7f5", false},  // a bishop is no pawn
    };
    for (const Case& c : cases) {
        TestBoard b;
        ASSERT_TRUE(setUpFen(b, c.fen)) << c.fen;
        const Square from = sq(c.push), to = sq(c.push + 2);
        const Move push = packMove(from, to, to, PAWN, PAWN, EMPTY, 0);
        EXPECT_EQ(enPassantKeyApplies(b.pos, b.side, push), c.applies) << c.fen;
        const Key withPush = computeKey(b.pos, b.side, push), without = computeKey(b.pos, b.side, 0);
        // XOR cancels what the two keys share and leaves the file entry or 0. The file is to & 7:
        // a4 is square 24 and gives 0, h4 is 31 and gives 7.
        EXPECT_EQ(withPush ^ without, c.applies ? Random64[RANDOM_EN_PASSANT + (to & 7)] : 0) << c.fen;
    }
    // A single step or a knight's move is no double push.
    TestBoard b;
    ASSERT_TRUE(setUpFen(b, "4k3/8/8/8/Pp6/8/8/4K3 b - - 0 1"));
    // A black pawn does stand on b4 beside a4, so only the move itself can make the answer false.
    EXPECT_FALSE(enPassantKeyApplies(b.pos, BLACK, packMove(sq("a3"), sq("a4"), sq("a4"), PAWN, PAWN, EMPTY, 0)));
    EXPECT_FALSE(enPassantKeyApplies(b.pos, BLACK, packMove(sq("a2"), sq("a4"), sq("a4"), KNIGHT, KNIGHT, EMPTY, 0)));
    EXPECT_FALSE(enPassantKeyApplies(b.pos, BLACK, 0));
}

TEST(Keys, NullMoveDropsTheTurnAndTheEnPassantKey) {
    // 1. e4 a6 2. e5 d5: white to move, the e5 pawn beside d5.
    TestBoard b;
    ASSERT_TRUE(setUpFen(b, "rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3"));
    const Move d7d5 = packMove(sq("d7"), sq("d5"), sq("d5"), PAWN, PAWN, EMPTY, 15);
    // The FEN's "-" left the d-file entry out. It has to be in the key before nullMoveKey is told
    // of d7d5, since XORing an absent entry would add it.
    b.pos.hashKey = computeKey(b.pos, WHITE, d7d5);
    const Key before = b.pos.hashKey;
    nullMoveKey(b.pos, WHITE, d7d5);
    EXPECT_EQ(b.pos.hashKey, before ^ Random64[RANDOM_TURN] ^ Random64[RANDOM_EN_PASSANT + 3]);
    EXPECT_EQ(b.pos.hashKey, computeKey(b.pos, BLACK, 0));

    // 1. e4 d5: no white pawn beside d5, only the turn changes.
    ASSERT_TRUE(setUpFen(b, "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2"));
    const Key plain = b.pos.hashKey;
    // White's pawn is on e4, a rank below d5, so the key holds no d-file entry and the null move
    // must not touch one, although it is handed the same double push.
    nullMoveKey(b.pos, WHITE, d7d5);
    EXPECT_EQ(b.pos.hashKey, plain ^ Random64[RANDOM_TURN]);
    EXPECT_EQ(b.pos.hashKey, computeKey(b.pos, BLACK, 0));
}

TEST(Keys, CastleKeysByRight) {
    EXPECT_EQ(castleKeys(0), 0u);
    EXPECT_EQ(castleKeys(CASTLE_WK), Random64[RANDOM_CASTLE]);
    EXPECT_EQ(castleKeys(CASTLE_BQ), Random64[RANDOM_CASTLE + 3]);
    // Each right has an entry of its own, from 768 for CASTLE_WK to 771 for CASTLE_BQ, and 15
    // combines all four.
    EXPECT_EQ(castleKeys(15), Random64[768] ^ Random64[769] ^ Random64[770] ^ Random64[771]);
}

}  // namespace
