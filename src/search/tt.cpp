#include "search/tt.h"

#include <cstdio>
#include <cstdlib>

#include "driver/target.h"
#include "search/ordering.h"
#include "search/search.h"

TranspositionTableRecord TranspositionTable = {64, 43, 2097152, nullptr};

// The last resort when not even a small table can be had from the heap: the engine never runs
// without a table.
constexpr int EMERGENCY_BITS = 10;
constexpr int SMALLEST_HEAP_BITS = EMERGENCY_BITS + 1;
static TTEntry EmergencyEntries[1 << EMERGENCY_BITS];

static void emptyEntries(TTEntry* entries, int count) {
    TTEntry empty = {};
    empty.bound = BOUND_UPPER;
    for (int i = 0; i < count; i++) entries[i] = empty;
}

void freeHashTable() {
    if (TranspositionTable.entries != EmergencyEntries) std::free(TranspositionTable.entries);
    TranspositionTable.entries = nullptr;
}

void allocateHashTable() {
    freeHashTable();

    int megabytes = TranspositionTable.hashMegabytes;
    if (megabytes < MIN_HASH_MEGABYTES) megabytes = MIN_HASH_MEGABYTES;
    if (megabytes > MAX_HASH_MEGABYTES) megabytes = MAX_HASH_MEGABYTES;
    TranspositionTable.hashMegabytes = megabytes;

    // 1..2047 MB is 32768..67076096 entries of 32 bytes; the log may round up to 2^26 entries.
    int wanted = int(int64_t(megabytes) * 1048576 / int64_t(sizeof(TTEntry)));
    int bits = hashBitsForEntries(wanted);

    // Should the heap refuse, halve the table until it gives; say so, since play gets weaker.
    TTEntry* entries = nullptr;
    int gotBits = bits;
    for (; gotBits >= SMALLEST_HEAP_BITS; gotBits--) {
        entries = static_cast<TTEntry*>(std::malloc((size_t(1) << gotBits) * sizeof(TTEntry)));
        if (entries) break;
    }
    if (!entries) {
        entries = EmergencyEntries;
        gotBits = EMERGENCY_BITS;
    }
    if (gotBits != bits) {
        std::printf("# hash table of %lld KB not available, using %lld KB\n",
                    (long long)(((int64_t(1) << bits) * int64_t(sizeof(TTEntry))) >> 10),
                    (long long)(((int64_t(1) << gotBits) * int64_t(sizeof(TTEntry))) >> 10));
        std::fflush(stdout);
    }

    TranspositionTable.entries = entries;
    TranspositionTable.hashShift = 64 - gotBits;
    TranspositionTable.hashEntryCount = 1 << gotBits;
    emptyEntries(entries, TranspositionTable.hashEntryCount);
    clearOrderingTables();
}

void storeHash(Key key, Move move, int score, int bound, int depth) {
    if (stopFlag == 1) return;
    TTEntry* e = &TranspositionTable.entries[(key >> TranspositionTable.hashShift) &
                                             Key(TranspositionTable.hashEntryCount - 1)];
    e->key = key;
    e->move = move & MOVE_KEY_MASK;
    e->score = int16_t(score);
    e->bound = int8_t(bound);
    e->depth = int8_t(depth);
}
