#include <gtest/gtest.h>

#include <sys/resource.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "movegen/ordering.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

// The record as the program starts, before any allocation.
const TranspositionTableRecord InitialTable = TranspositionTable;

// Keys in one slot of the smallest table (1 MB, the top 15 bits), differing below them.
constexpr Key SLOT_KEY_A = 0x9E3779B97F4A7C15ULL;
constexpr Key SLOT_KEY_B = SLOT_KEY_A ^ 0x0000000123456789ULL;

class HashTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        stopFlag = 0;
        TranspositionTable.hashMegabytes = 1;
        allocateHashTable();
    }
    void TearDown() override {
        stopFlag = 0;
        freeHashTable();
    }
};

TEST(HashTableDefaults, SixtyFourMegabytesAndNoArray) {
    EXPECT_EQ(InitialTable.hashMegabytes, 64);
    EXPECT_EQ(InitialTable.hashEntryCount, 2097152);
    EXPECT_EQ(InitialTable.entries, nullptr);
}

struct SizeCase {
    int megabytes;
    int entryCount;
    int keptMegabytes;
};

class HashTableSize : public ::testing::TestWithParam<SizeCase> {
protected:
    void TearDown() override { freeHashTable(); }
};

// The table holds as many entries as fit in the megabytes asked for, in both programs: never more
// memory than the request, and none of it left unused.
TEST_P(HashTableSize, FollowsTheMemoryCommand) {
    const SizeCase& c = GetParam();
    TranspositionTable.hashMegabytes = c.megabytes;
    allocateHashTable();
    ASSERT_NE(TranspositionTable.entries, nullptr);
    EXPECT_EQ(TranspositionTable.hashEntryCount, c.entryCount);
    EXPECT_LE(int64_t(TranspositionTable.hashEntryCount) * int64_t(sizeof(TTSlot)),
              int64_t(c.keptMegabytes) * 1048576);
    EXPECT_EQ(TranspositionTable.hashMegabytes, c.keptMegabytes);
    // The last slot is in reach of the largest key, and every key's slot is in the table.
    EXPECT_EQ(hashSlotIndex(~Key(0)), c.entryCount - 1);
    EXPECT_EQ(hashSlotIndex(0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, HashTableSize,
    ::testing::Values(SizeCase{64, 2097152, 64}, SizeCase{1, 32768, 1}, SizeCase{48, 1572864, 48},
                      SizeCase{3, 98304, 3}, SizeCase{68, 2228224, 68}, SizeCase{0, 32768, 1},
                      SizeCase{-5, 32768, 1}, SizeCase{INT_MIN, 32768, 1}));

TEST(HashTableEntries, LargeValuesWithoutAllocating) {
    EXPECT_EQ(hashEntriesForMegabytes(1024), 33554432);
    EXPECT_EQ(hashEntriesForMegabytes(1500), 49152000);
    EXPECT_EQ(hashEntriesForMegabytes(2047), 67076096);
    EXPECT_EQ(hashEntriesForMegabytes(2048), 67076096);
    EXPECT_EQ(hashEntriesForMegabytes(100000), 67076096);
    EXPECT_EQ(hashEntriesForMegabytes(INT_MAX), 67076096);
}

// Keys spread over a table whose count is no power of two fill its slots evenly: each tenth of
// the table gets about a tenth of the keys, and the two ends are reached.
TEST(HashTableEntries, SlotsOfAnyCountSpreadEvenly) {
    TranspositionTable.hashMegabytes = 3;
    allocateHashTable();
    const int count = TranspositionTable.hashEntryCount;
    int tenths[10] = {};
    Key k = 0x0123456789ABCDEFULL;
    constexpr int KEYS = 100000;
    for (int i = 0; i < KEYS; i++) {
        k = k * 6364136223846793005ULL + 1442695040888963407ULL;
        const int slot = hashSlotIndex(k);
        ASSERT_GE(slot, 0);
        ASSERT_LT(slot, count);
        tenths[slot * 10 / count]++;
    }
    for (int t : tenths) EXPECT_NEAR(t, KEYS / 10, KEYS / 50);
    freeHashTable();
}

TEST_F(HashTableTest, FreshTableIsEmptyEverywhere) {
    storeHash(SLOT_KEY_A, 0x1234, 55, BOUND_EXACT, 9);
    allocateHashTable();
    int notEmpty = 0;
    for (int i = 0; i < TranspositionTable.hashEntryCount; i++) {
        const TTEntry e = readHashSlot(i);
        if (e.key != 0 || e.move != 0 || e.score != 0 || e.depth != 0)
            notEmpty++;
    }
    EXPECT_EQ(notEmpty, 0);
    EXPECT_EQ(probeHash(SLOT_KEY_A), nullptr);
}

TEST_F(HashTableTest, AllocationClearsKillersAndCounterMoves) {
    KillerTable[0][0] = 11;
    KillerTable[KILLER_ROWS_CLEARED - 1][1] = 12;
    CounterMoveTable[0][0] = 13;
    CounterMoveTable[63][63] = 14;
    allocateHashTable();
    EXPECT_EQ(KillerTable[0][0], 0u);
    EXPECT_EQ(KillerTable[KILLER_ROWS_CLEARED - 1][1], 0u);
    EXPECT_EQ(CounterMoveTable[0][0], 0u);
    EXPECT_EQ(CounterMoveTable[63][63], 0u);
}

TEST_F(HashTableTest, StoreThenProbeKeepsTheMoveKeyAndTheFields) {
    Move move = withOrderScore(packMove(12, 28, 28, PAWN, PAWN, EMPTY, CASTLE_WK | CASTLE_BQ), -300);
    storeHash(SLOT_KEY_A, move, -(MATE_SCORE + 7), BOUND_LOWER, 100);
    const TTEntry* e = probeHash(SLOT_KEY_A);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->key, SLOT_KEY_A);
    EXPECT_EQ(e->move, move & MOVE_KEY_MASK);
    EXPECT_EQ(e->score, -(MATE_SCORE + 7));
    EXPECT_EQ(e->bound, BOUND_LOWER);
    EXPECT_EQ(e->depth, 100);
}

TEST_F(HashTableTest, SameSlotIsAlwaysReplaced) {
    storeHash(SLOT_KEY_A, 0x111, 40, BOUND_EXACT, 20);
    storeHash(SLOT_KEY_B, 0x222, -40, BOUND_UPPER, 1);
    EXPECT_EQ(probeHash(SLOT_KEY_A), nullptr);
    const TTEntry* e = probeHash(SLOT_KEY_B);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->move, 0x222u);
    EXPECT_EQ(e->depth, 1);
}

TEST_F(HashTableTest, SlotComesFromTheTopBits) {
    // Keys differing only in the top bit fall into different slots and both stay.
    Key other = SLOT_KEY_A ^ 0x8000000000000000ULL;
    storeHash(SLOT_KEY_A, 0x111, 1, BOUND_EXACT, 3);
    storeHash(other, 0x222, 2, BOUND_EXACT, 3);
    ASSERT_NE(probeHash(SLOT_KEY_A), nullptr);
    ASSERT_NE(probeHash(other), nullptr);
    EXPECT_EQ(probeHash(SLOT_KEY_A)->move, 0x111u);
    EXPECT_EQ(hashSlotIndex(SLOT_KEY_A), int(SLOT_KEY_A >> 49));
    EXPECT_EQ(readHashSlot(int(SLOT_KEY_A >> 49)).key, SLOT_KEY_A);
}

TEST_F(HashTableTest, NothingIsStoredWhileTheSearchStops) {
    storeHash(SLOT_KEY_A, 0x111, 40, BOUND_EXACT, 5);
    stopFlag = 1;
    storeHash(SLOT_KEY_B, 0x222, 10, BOUND_LOWER, 9);
    storeHash(SLOT_KEY_A, 0x333, 10, BOUND_LOWER, 9);
    stopFlag = 0;
    EXPECT_EQ(probeHash(SLOT_KEY_B), nullptr);
    const TTEntry* e = probeHash(SLOT_KEY_A);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->move, 0x111u);
    EXPECT_EQ(e->score, 40);
    EXPECT_EQ(e->bound, BOUND_EXACT);
    EXPECT_EQ(e->depth, 5);
}

#if !defined(__SANITIZE_ADDRESS__)
// Address space of this process in bytes, from /proc.
long long addressSpaceBytes() {
    long long pages = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    if (std::fscanf(f, "%lld", &pages) != 1) pages = -1;
    std::fclose(f);
    return pages * 4096;
}

// With too little memory for 1024 MB, a smaller table is kept, and the interface is told.
void allocateUnderMemoryLimit() {
    long long used = addressSpaceBytes();
    if (used < 0) std::exit(2);
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = rlim_t(used + 300LL * 1048576);
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(3);
    TranspositionTable.hashMegabytes = 1024;
    testing::internal::CaptureStdout();
    allocateHashTable();
    std::string output = testing::internal::GetCapturedStdout();
    std::fprintf(stderr, "%s", output.c_str());
    bool smaller = TranspositionTable.entries != nullptr &&
                   TranspositionTable.hashEntryCount < 33554432 &&
                   TranspositionTable.hashEntryCount >= 1048576;
    if (smaller) storeHash(SLOT_KEY_A, 0x111, 1, BOUND_EXACT, 1);
    std::exit(smaller && probeHash(SLOT_KEY_A) != nullptr ? 0 : 1);
}

TEST(HashTableAllocationDeathTest, KeepsASmallerTableWhenMemoryIsShort) {
    EXPECT_EXIT(allocateUnderMemoryLimit(), ::testing::ExitedWithCode(0),
                "^# hash table of 1048576 KB not available, using [0-9]+ KB\n$");
}
#endif

}  // namespace
