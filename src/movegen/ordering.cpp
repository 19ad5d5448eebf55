#include "movegen/ordering.h"

#include <algorithm>
#include <cstring>

PER_THREAD Move KillerTable[KILLER_ROWS][2];
PER_THREAD Move CounterMoveTable[64][64];

void clearOrderingTables() {
    std::memset(CounterMoveTable, 0, sizeof CounterMoveTable);
    std::memset(KillerTable, 0, sizeof(KillerTable[0]) * KILLER_ROWS_CLEARED);
}

// A killer only displaces one that cut off with a lower score: slot 0 first, then slot 1. Slot 0 is
// overwritten in place, and the same move may end up in both slots.
void updateKillers(Move move, int score, int ply) {
    if (ply < 0 || ply >= KILLER_ROWS) return;
    const int16_t s = int16_t(uint16_t(score));
    const Move k = withOrderScore(move, s);
    Move* row = KillerTable[ply];
    if (s > moveOrderScore(row[0]))
        row[0] = k;
    else if (s > moveOrderScore(row[1]))
        row[1] = k;
}

void sortMoves(Move* list, int count) {
    // Through a lambda so that the comparison is inlined rather than called through a pointer.
    if (count > 1)
        std::sort(list, list + count, [](Move a, Move b) { return compareOrderScore(a, b); });
}
