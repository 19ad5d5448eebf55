#include <gtest/gtest.h>

#include "board/check.h"
#include "board_helpers.h"

namespace {

struct CheckCase {
    const char* fen;
    Colour side;  // the king looked at
    bool inCheck;
};

TEST(Check, KingAttackedOrNot) {
    const CheckCase cases[] = {
        {"4k3/8/8/3p4/4K3/8/8/8 w - - 0 1", WHITE, true},    // pawn diagonally in front
        {"4k3/8/8/4p3/4K3/8/8/8 w - - 0 1", WHITE, false},   // pawn straight in front
        {"4k3/8/8/8/4K3/3p4/8/8 w - - 0 1", WHITE, false},   // a black pawn behind attacks away
        {"8/8/8/8/4k3/3P4/8/4K3 b - - 0 1", BLACK, true},    // a white pawn attacks upward
        {"8/8/8/3P4/4k3/8/8/4K3 b - - 0 1", BLACK, false},
        {"4r1k1/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, true},    // rook along the file
        {"4r1k1/8/8/8/4N3/8/8/4K3 w - - 0 1", WHITE, false}, // own man between
        {"4r1k1/8/8/8/4p3/8/8/4K3 w - - 0 1", WHITE, false}, // enemy man between
        {"6k1/8/8/8/8/8/8/r3K3 w - - 0 1", WHITE, true},     // rook along the rank
        {"6k1/8/8/8/8/8/8/rR2K3 w - - 0 1", WHITE, false},
        {"6k1/8/8/8/8/8/8/4K2R w - - 0 1", WHITE, false},    // own rook never attacks
        {"6k1/8/8/8/8/8/8/4K2R b - - 0 1", BLACK, false},
        {"6k1/8/8/b7/8/8/8/4K3 w - - 0 1", WHITE, true},     // bishop
        {"6k1/8/8/b7/1P6/8/8/4K3 w - - 0 1", WHITE, false},
        {"6k1/8/8/8/8/8/8/q3K3 w - - 0 1", WHITE, true},     // queen as rook
        {"6k1/7q/8/8/8/8/8/4K3 w - - 0 1", WHITE, false},
        {"6k1/8/8/8/7q/8/8/4K3 w - - 0 1", WHITE, true},     // queen as bishop
        {"6k1/8/8/8/8/3n4/8/4K3 w - - 0 1", WHITE, true},    // knight
        {"6k1/8/8/8/8/4n3/8/4K3 w - - 0 1", WHITE, false},
    };
    for (const CheckCase& c : cases) {
        TestBoard b;
        ASSERT_TRUE(setUpFen(b, c.fen)) << c.fen;
        EXPECT_EQ(inCheck(b.pos, c.side), c.inCheck) << c.fen;
    }
}

TEST(Check, AttacksOnEmptyAndOccupiedSquares) {
    TestBoard b;
    ASSERT_TRUE(setUpFen(b, "4k3/8/b7/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_TRUE(isAttacked(b.pos, BLACK, sq("f1")));   // empty, along a6-f1
    EXPECT_TRUE(isAttacked(b.pos, BLACK, sq("c4")));
    EXPECT_TRUE(isAttacked(b.pos, WHITE, sq("f1")));   // the white king reaches it too
    EXPECT_FALSE(isAttacked(b.pos, WHITE, sq("f3")));
    ASSERT_TRUE(setUpFen(b, "4k3/8/b7/8/8/3P4/8/4K3 w - - 0 1"));
    EXPECT_FALSE(isAttacked(b.pos, BLACK, sq("f1")));  // d3 blocks
    EXPECT_TRUE(isAttacked(b.pos, BLACK, sq("d3")));   // the blocker itself is attacked
    EXPECT_TRUE(isAttacked(b.pos, WHITE, sq("e4")));   // pawn d3 attacks e4 and c4
    EXPECT_TRUE(isAttacked(b.pos, WHITE, sq("c4")));
    EXPECT_FALSE(isAttacked(b.pos, WHITE, sq("d4")));  // not the square in front
}

TEST(Check, ASideWithoutAKingReadsItsKingSquareAsA1) {
    TestBoard b;
    clearBoard(b);
    putMan(b, sq("e8"), KING, BLACK);
    putMan(b, sq("a8"), ROOK, BLACK);
    EXPECT_TRUE(inCheck(b.pos, WHITE));  // a1 is attacked down the a-file
    putMan(b, sq("a4"), PAWN, WHITE);
    EXPECT_FALSE(inCheck(b.pos, WHITE));
}

}  // namespace
