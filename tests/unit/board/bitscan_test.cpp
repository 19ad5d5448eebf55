/*
 * Tests the de Bruijn bit scan and the functions that walk a set, by emptying sets one square at a
 * time and checking what remains after each step.
 */
#include <gtest/gtest.h>

#include <random>

#include "board/attacks.h"
#include "board/bitboard.h"

namespace {

TEST(BitScan, DeBruijnTableStartsAsPublished) {
    const int first[16] = {0, 1, 2, 7, 3, 13, 8, 19, 4, 25, 14, 28, 9, 34, 20, 40};
    for (int i = 0; i < 16; i++) EXPECT_EQ(first[i], DeBruijnIndex[i]) << i;
    for (int n = 0; n < 64; n++) EXPECT_EQ(n, DeBruijnIndex[(DE_BRUIJN_MULTIPLIER << n) >> 58]) << n;
}

TEST(BitScan, EmptySetReadsAsA1) {
    Bitboard b = 0;
    // The result 0 cannot be told from a real a1, so a caller must test the set itself.
    EXPECT_EQ(0, lowestSquare(0));
    EXPECT_EQ(0, firstSquare(0));
    EXPECT_EQ(0, popLowestSquare(b));
    EXPECT_EQ(0u, b);
}

// The walk of the hot paths must give the squares of the de Bruijn scan, lowest first.
TEST(BitScan, WalkAgreesWithTheDeBruijnScan) {
    initBoardTables();
    std::mt19937_64 rng(2026);
    for (int i = 0; i < 2000; i++) {
        Bitboard b = rng() & rng();
        // The first 64 rounds make each square the lowest once, with h8 added on odd rounds.
        if (i < 64) b = SingleBit[i] | (i % 2 ? SingleBit[63] : 0);
        int count = 0;
        while (b) {
            const Bitboard before = b;
            const Square expected = lowestSquare(b);
            ASSERT_EQ(expected, firstSquare(b));
            ASSERT_EQ(expected, popLowestSquare(b));
            ASSERT_EQ(before & ~SingleBit[expected], b);
            count++;
        }
        EXPECT_LE(count, 64);
    }
}

}  // namespace
