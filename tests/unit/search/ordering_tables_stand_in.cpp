// Temporary stand-in for the move-ordering tables until their own source lands.
#include <cstring>

#include "search/ordering.h"

Move KillerTable[KILLER_ROWS][2];
Move CounterMoveTable[64][64];

void clearOrderingTables() {
    std::memset(CounterMoveTable, 0, sizeof(CounterMoveTable));
    std::memset(KillerTable, 0, sizeof(Move) * 2 * KILLER_ROWS_CLEARED);
}
