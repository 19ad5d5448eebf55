// The killer rule, the clearing of the ordering tables and the list sort.
#include <gtest/gtest.h>

#include "movegen/ordering.h"

namespace {

// Three distinct quiet moves; their content beyond identity does not matter here.
const Move MOVE_A = packMove(12, 28, 28, PAWN, PAWN, EMPTY, 15);
const Move MOVE_B = packMove(6, 21, 21, KNIGHT, KNIGHT, EMPTY, 15);
const Move MOVE_C = packMove(1, 18, 18, KNIGHT, KNIGHT, EMPTY, 15);

struct KillerStep {
    Move move;
    int score;
    Move slot0, slot1;  // the move bodies expected afterwards, 0 for empty
    int key0, key1;     // and their stored cut-off scores
};

// Offered one after another at the same ply of freshly cleared tables.
const KillerStep KillerSteps[] = {
    {MOVE_A, 0, 0, 0, 0, 0},  // an empty slot takes only a score above 0
    {MOVE_A, -20, 0, 0, 0, 0},
    {MOVE_A, 5, MOVE_A, 0, 5, 0},
    {MOVE_B, 3, MOVE_A, MOVE_B, 5, 3},
    {MOVE_C, 4, MOVE_A, MOVE_C, 5, 4},  // beats slot 1, not slot 0
    {MOVE_C, 4, MOVE_A, MOVE_C, 5, 4},  // equal scores change nothing
    {MOVE_B, 9, MOVE_B, MOVE_C, 9, 4},  // slot 0 is overwritten, its move not moved down
    {MOVE_B, 6, MOVE_B, MOVE_B, 9, 6},  // the same move may fill both slots
};

TEST(Killers, SlotsTakeOnlyHigherCutOffScores) {
    clearOrderingTables();
    const int ply = 17;
    for (const KillerStep& step : KillerSteps) {
        updateKillers(step.move, step.score, ply);
        const Move* row = KillerTable[ply];
        EXPECT_EQ(row[0] & MOVE_BODY_MASK, step.slot0) << "after score " << step.score;
        EXPECT_EQ(row[1] & MOVE_BODY_MASK, step.slot1) << "after score " << step.score;
        EXPECT_EQ(moveOrderScore(row[0]), step.key0) << "after score " << step.score;
        EXPECT_EQ(moveOrderScore(row[1]), step.key1) << "after score " << step.score;
    }
    EXPECT_EQ(KillerTable[ply - 1][0], 0u);
    EXPECT_EQ(KillerTable[ply + 1][0], 0u);
    clearOrderingTables();
}

TEST(Killers, StoredKeyReplacesTheMovesOwnKey) {
    clearOrderingTables();
    updateKillers(withOrderScore(MOVE_A, 777), 40, 2);
    EXPECT_EQ(KillerTable[2][0], withOrderScore(MOVE_A, 40));
    clearOrderingTables();
}

TEST(Killers, EveryPlyOfTheKeyHistoryHasARow) {
    const int last = HISTORY_SIZE - 1;
    ASSERT_GE(KILLER_ROWS, HISTORY_SIZE);
    updateKillers(MOVE_A, 12, last);
    EXPECT_EQ(KillerTable[last][0], withOrderScore(MOVE_A, 12));
    // Clearing covers the first hundred rows and the whole counter-move table only.
    updateKillers(MOVE_B, 12, KILLER_ROWS_CLEARED - 1);
    CounterMoveTable[63][63] = MOVE_C & MOVE_KEY_MASK;
    CounterMoveTable[0][0] = MOVE_C & MOVE_KEY_MASK;
    clearOrderingTables();
    EXPECT_EQ(KillerTable[KILLER_ROWS_CLEARED - 1][0], 0u);
    EXPECT_EQ(CounterMoveTable[63][63], 0u);
    EXPECT_EQ(CounterMoveTable[0][0], 0u);
    EXPECT_EQ(KillerTable[last][0], withOrderScore(MOVE_A, 12));
    KillerTable[last][0] = 0;
}

TEST(SortMoves, HighestSignedKeyFirst) {
    const int keys[] = {-10,  32000, 3, -32000, 18,  10000, 0,    60,   19100, -1,
                        1500, 2,     7, 31999,  400, 6000,  8400, 1025, 31998, -5};
    const int n = int(sizeof keys / sizeof keys[0]);
    MoveList list;
    for (int i = 0; i < n; ++i)
        list[i] = withOrderScore(packMove(i, i + 1, i + 1, PAWN, PAWN, EMPTY, 0), keys[i]);
    sortMoves(list, n);
    for (int i = 0; i + 1 < n; ++i) EXPECT_GE(moveOrderScore(list[i]), moveOrderScore(list[i + 1]));
    EXPECT_EQ(moveOrderScore(list[0]), 32000);
    EXPECT_EQ(moveOrderScore(list[n - 1]), -32000);
    // Sorting moves the words whole.
    EXPECT_EQ(moveFrom(list[0]), 1);
    EXPECT_EQ(moveTo(list[0]), 2);
}

}  // namespace
