#include "search/tt.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "board/comment.h"
#include "board/target.h"
#include "movegen/ordering.h"
#include "search/search.h"

TranspositionTableRecord TranspositionTable = {64, 43, 2097152, nullptr};

// The last resort when not even a small table can be had from the heap: the engine never runs
// without a table.
constexpr int EMERGENCY_BITS = 10;
constexpr int SMALLEST_HEAP_BITS = EMERGENCY_BITS + 1;
static TTEntry EmergencyEntries[1 << EMERGENCY_BITS];

// Large tables are aligned to, and asked to be backed by, 2 MB pages where the system offers
// them: far fewer page faults while the table is emptied (start-up) and fewer TLB misses while
// searching.
constexpr size_t LARGE_PAGE_BYTES = size_t(2) << 20;

static TTEntry* allocateEntries(int bits) {
    size_t bytes = (size_t(1) << bits) * sizeof(TTEntry);
    size_t alignment = std::min(bytes, LARGE_PAGE_BYTES);
    void* memory = std::aligned_alloc(alignment, bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (memory && bytes >= LARGE_PAGE_BYTES) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<TTEntry*>(memory);
}

// One pass over the table, each entry written whole from an empty one.
static void emptyEntries(TTEntry* entries, int count) {
    TTEntry empty;
    std::memset(&empty, 0, sizeof empty);
    empty.bound = BOUND_UPPER;
    for (int i = 0; i < count; i++) entries[i] = empty;
}

void freeHashTable() {
    if (TranspositionTable.entries != EmergencyEntries) std::free(TranspositionTable.entries);
    TranspositionTable.entries = nullptr;
}

static int clampMegabytes(int megabytes) {
    if (megabytes < MIN_HASH_MEGABYTES) return MIN_HASH_MEGABYTES;
    if (megabytes > MAX_HASH_MEGABYTES) return MAX_HASH_MEGABYTES;
    return megabytes;
}

int hashBitsForMegabytes(int megabytes) {
    // 1..2047 MB is 32768..67076096 entries of 32 bytes; the log may round up to 2^26 entries.
    int64_t bytes = int64_t(clampMegabytes(megabytes)) * 1048576;
    return hashBitsForEntries(int(bytes / int64_t(sizeof(TTEntry))));
}

void allocateHashTable() {
    freeHashTable();

    TranspositionTable.hashMegabytes = clampMegabytes(TranspositionTable.hashMegabytes);
    int bits = hashBitsForMegabytes(TranspositionTable.hashMegabytes);

    // Should the heap refuse, halve the table until it gives; say so, since play gets weaker.
    TTEntry* entries = nullptr;
    int gotBits = bits;
    for (; gotBits >= SMALLEST_HEAP_BITS; gotBits--) {
        entries = allocateEntries(gotBits);
        if (entries) break;
    }
    if (!entries) {
        entries = EmergencyEntries;
        gotBits = EMERGENCY_BITS;
    }
    if (gotBits != bits) {
        printComment("hash table of %lld KB not available, using %lld KB",
                     (long long)(((int64_t(1) << bits) * int64_t(sizeof(TTEntry))) >> 10),
                     (long long)(((int64_t(1) << gotBits) * int64_t(sizeof(TTEntry))) >> 10));
    }

    TranspositionTable.entries = entries;
    TranspositionTable.hashShift = 64 - gotBits;
    TranspositionTable.hashEntryCount = 1 << gotBits;
    emptyEntries(entries, TranspositionTable.hashEntryCount);
    clearOrderingTables();
}

int hashFullPerMille() {
    constexpr int SAMPLE = 1000;
    const int sample = std::min(SAMPLE, TranspositionTable.hashEntryCount);
    int used = 0;
    for (int i = 0; i < sample; i++) used += TranspositionTable.entries[i].key != 0;
    return sample > 0 ? used * 1000 / sample : 0;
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
