/*
 * Checks the precomputed slider and step tables against slower or hand-listed answers. The magic
 * lookups are compared with ray walking on pseudo-random boards, while the masks, shifts, offsets
 * and multipliers they rest on have tests of their own, which helps to narrow down a failure.
 * Tests that need the start-up tables call initBoardForTests first, which builds them once per
 * process.
 */
#include <gtest/gtest.h>

#include <vector>

#include "board_helpers.h"

namespace {

// Advances the caller's state, so a fixed seed gives the same boards on every run and a failure
// can be repeated.
uint64_t nextRandom(uint64_t& state) {  // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

TEST(AttackTables, SingleAndClearBitEntries) {
    initBoardForTests();
    for (int n = 0; n < 64; ++n) {
        EXPECT_EQ(SingleBit[n], Bitboard(1) << n);
        EXPECT_EQ(ClearBit[n], ~(Bitboard(1) << n));
    }
    // Both arrays have an entry past h8 that selects no bit and clears none. It has to be stored,
    // because shifting a 64-bit value by 64 is undefined.
    EXPECT_EQ(SingleBit[64], 0u);
    EXPECT_EQ(ClearBit[64], ~Bitboard(0));
}

TEST(AttackTables, MagicLookupsMatchRayWalkingOnRandomOccupancies) {
    initBoardForTests();
    uint64_t state = 20240601;
    for (Square s = 0; s < 64; ++s) {
        for (int i = 0; i < 3000; ++i) {
            // Sparse, medium and dense boards.
            const uint64_t a = nextRandom(state), b = nextRandom(state);
            // ANDing two random words leaves about 16 bits set, one word about 32, and ORing two
            // about 48.
            const Bitboard occ = i % 3 == 0 ? (a & b) : i % 3 == 1 ? a : (a | b);
            ASSERT_EQ(rookAttacks(s, occ), rookAttacksSlow(s, occ)) << "square " << s;
            ASSERT_EQ(bishopAttacks(s, occ), bishopAttacksSlow(s, occ)) << "square " << s;
        }
    }
}

TEST(AttackTables, SliderEdgeCases) {
    initBoardForTests();
    // File and rank share a1, which is taken out because a rook does not attack its own square: 15
    // - 1 = 14.
    const Bitboard aFileAndFirstRank = (0x0101010101010101ULL | 0xFFULL) & ~Bitboard(1);
    EXPECT_EQ(rookAttacks(sq("a1"), 0), aFileAndFirstRank);
    EXPECT_EQ(popCount(rookAttacks(sq("a1"), 0)), 14);
    EXPECT_EQ(rookAttacks(sq("a1"), squareList("a4")),
              squareList("a2 a3 a4 b1 c1 d1 e1 f1 g1 h1"));
    EXPECT_EQ(popCount(bishopAttacks(sq("d4"), 0)), 13);
    // Blockers on the edge are included; the man on the square itself blocks nothing.
    EXPECT_EQ(bishopAttacks(sq("d4"), squareList("d4 b2 g7 a7 f2")),
              squareList("c3 b2 e5 f6 g7 c5 b6 a7 e3 f2"));
}

TEST(AttackTables, ShiftsAndOffsetsLayTheSlicesOutInSquareOrder) {
    initBoardForTests();
    const Bitboard corners = squareList("a1 h1 a8 h8");
    const Bitboard edges = 0xFF818181818181FFULL & ~corners;
    const Bitboard centre = squareList("d4 e4 d5 e5");
    const Bitboard ring = squareList("c3 d3 e3 f3 c4 f4 c5 f5 c6 d6 e6 f6");
    int rookTotal = 0, bishopTotal = 0;
    for (Square s = 0; s < 64; ++s) {
        const Bitboard bit = Bitboard(1) << s;
        // The shift is 64 minus the mask's size: a corner rook has 6 + 6 = 12 mask squares,
        // another edge rook 5 + 6 = 11, an inner one 5 + 5 = 10.
        EXPECT_EQ(RookShift[s], corners & bit ? 52 : edges & bit ? 53 : 54) << s;
        // Bishop masks hold 6 squares in a corner, 9 in the centre, 7 on the ring around it and 5
        // elsewhere.
        EXPECT_EQ(BishopShift[s], corners & bit ? 58 : centre & bit ? 55 : ring & bit ? 57 : 59) << s;
        EXPECT_EQ(RookShift[s], 64 - popCount(RookMask[s]));
        EXPECT_EQ(BishopShift[s], 64 - popCount(BishopMask[s]));
        EXPECT_EQ(RookOffset[s], rookTotal);
        EXPECT_EQ(BishopOffset[s], bishopTotal);
        // A mask of n squares owns 2^n slots and the next square starts right behind them: a1
        // takes 4096 and b1 2048, so c1 starts at 6144.
        rookTotal += 1 << (64 - RookShift[s]);
        bishopTotal += 1 << (64 - BishopShift[s]);
    }
    // The slices must fill the tables exactly, with 102400 rook and 5248 bishop slots.
    EXPECT_EQ(rookTotal, ROOK_TABLE_SIZE);
    EXPECT_EQ(bishopTotal, BISHOP_TABLE_SIZE);
    EXPECT_EQ(RookOffset[1], 4096);
    EXPECT_EQ(RookOffset[2], 6144);
    EXPECT_EQ(RookOffset[63], 98304);
    EXPECT_EQ(BishopOffset[1], 64);
    EXPECT_EQ(BishopOffset[63], 5184);
    // The masks leave out the board's edge in the direction of travel only.
    EXPECT_EQ(RookMask[sq("a1")], squareList("a2 a3 a4 a5 a6 a7 b1 c1 d1 e1 f1 g1"));
    EXPECT_EQ(BishopMask[sq("a1")], squareList("b2 c3 d4 e5 f6 g7"));
}

// Every multiplier must send the 2^n subsets of its mask to 2^n different slots.
bool mapsSubsetsOneToOne(Bitboard mask, int shift, uint64_t magic) {
    // A product shifted right by shift is below 2^(64 - shift), so the index stays inside the
    // vector.
    std::vector<bool> used(size_t(1) << (64 - shift), false);
    Bitboard subset = 0;
    do {
        const uint64_t index = (subset * magic) >> shift;
        if (used[index]) return false;
        used[index] = true;
        // Steps to the next subset, as the borrow runs through the bits outside the mask. For mask
        // 0b101 the order is 0, 1, 4, 5, then 0 again, which ends the loop.
        subset = (subset - mask) & mask;
    } while (subset);
    return true;
}

TEST(AttackTables, EveryMultiplierIsOneToOne) {
    initBoardForTests();
    for (Square s = 0; s < 64; ++s) {
        EXPECT_TRUE(mapsSubsetsOneToOne(RookMask[s], RookShift[s], RookMagic[s])) << "rook " << s;
        EXPECT_TRUE(mapsSubsetsOneToOne(BishopMask[s], BishopShift[s], BishopMagic[s])) << "bishop " << s;
    }
    // A multiplier that folds subsets together is caught.
    EXPECT_FALSE(mapsSubsetsOneToOne(RookMask[0], RookShift[0], 1));
}

TEST(AttackTables, FixedMultipliers) {
    EXPECT_EQ(RookMagic[0], 0x0A8002C000108020ULL);
    EXPECT_EQ(RookMagic[1], 0x4440200140003000ULL);
    EXPECT_EQ(RookMagic[2], 0x8080200010011880ULL);
    EXPECT_EQ(RookMagic[63], 0x410201CE5C030092ULL);
    EXPECT_EQ(BishopMagic[0], 0x0440049104032280ULL);
    EXPECT_EQ(BishopMagic[1], 0x1021023C82008040ULL);
    EXPECT_EQ(BishopMagic[2], 0x0404040082000048ULL);
    EXPECT_EQ(BishopMagic[63], 0x0A08520292120600ULL);
}

struct StepCase {
    bool sources;  // StepSources rather than StepTargets
    int kind;
    const char* square;
    const char* expected;  // square names separated by blanks
};

TEST(StepTables, EdgeCases) {
    initBoardForTests();
    // Edge squares show that steps do not wrap round the board: a white pawn on a2 captures on b3
    // only.
    const StepCase cases[] = {
        {false, STEP_KNIGHT, "a1", "b3 c2"},
        {false, STEP_KNIGHT, "h1", "f2 g3"},
        {false, STEP_KNIGHT, "h8", "f7 g6"},
        {false, STEP_KNIGHT, "d4", "b3 b5 c2 c6 e2 e6 f3 f5"},
        {false, STEP_WHITE_CAPTURE, "a2", "b3"},
        {false, STEP_WHITE_CAPTURE, "h2", "g3"},
        {true, STEP_WHITE_CAPTURE, "b3", "a2 c2"},
        {true, STEP_WHITE_CAPTURE, "a3", "b2"},
        {false, STEP_BLACK_CAPTURE, "h7", "g6"},
        {true, STEP_BLACK_CAPTURE, "d5", "c6 e6"},
        {false, STEP_WHITE_PUSH, "e2", "e3"},
        {false, STEP_WHITE_PUSH, "e8", ""},
        {false, STEP_BLACK_PUSH, "e1", ""},
        {false, STEP_BLACK_PUSH, "e7", "e6"},
        {false, STEP_KING, "a1", "a2 b1 b2"},
        {false, STEP_KING, "h4", "g3 g4 g5 h3 h5"},
        {false, 0, "d4", ""},
    };
    for (const StepCase& c : cases) {
        const Bitboard got = (c.sources ? StepSources : StepTargets)[c.kind][sq(c.square)];
        EXPECT_EQ(got, squareList(c.expected))
            << (c.sources ? "sources" : "targets") << " kind " << c.kind << " on " << c.square;
    }
}

TEST(StepTables, SourcesAreTargetsReversed) {
    initBoardForTests();
    // Bit t of the targets from s must equal bit s of the sources of t. For a knight from a1 to b3
    // these are bit 17 and bit 0.
    for (int k = 0; k < STEP_KINDS; ++k)
        for (Square s = 0; s < 64; ++s)
            for (Square t = 0; t < 64; ++t)
                ASSERT_EQ((StepTargets[k][s] >> t) & 1, (StepSources[k][t] >> s) & 1);
}

}  // namespace
