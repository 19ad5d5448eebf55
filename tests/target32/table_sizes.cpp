// The transposition table sizes of the 32-bit program, checked on its own core: as many entries as
// fit in the megabytes asked for, as in the 64-bit program. (The unit tests run on the 64-bit core.)
#include <cstdio>

#include "search/tt.h"

int main() {
    struct Case {
        int megabytes;
        int entries;
    };
    const Case cases[] = {{1, 32768}, {3, 98304}, {16, 524288}, {48, 1572864}, {64, 2097152},
                          {1024, 33554432}, {2047, 67076096}};
    int failures = 0;
    for (const Case& c : cases) {
        const int entries = hashEntriesForMegabytes(c.megabytes);
        const bool ok = entries == c.entries;
        std::printf("%s memory %d: %d entries (expected %d)\n", ok ? "ok  " : "FAIL", c.megabytes, entries,
                    c.entries);
        failures += !ok;
    }
    // The slot of the largest key is the table's last, of a count that is no power of two too.
    TranspositionTable.hashMegabytes = 3;
    allocateHashTable();
    const bool lastSlot = hashSlotIndex(~Key(0)) == 98303;
    std::printf("%s slot of the largest key in 3 MB: %d\n", lastSlot ? "ok  " : "FAIL",
                hashSlotIndex(~Key(0)));
    failures += !lastSlot;
    freeHashTable();
    std::printf("%d failed\n", failures);
    return failures ? 1 : 0;
}
