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
#include "search/threads.h"

TranspositionTableRecord TranspositionTable = {64, 43, 2097152, nullptr};

// The last resort when not even a small table can be had from the heap: the engine never runs
// without a table.
constexpr int EMERGENCY_BITS = 10;
constexpr int SMALLEST_HEAP_BITS = EMERGENCY_BITS + 1;
static TTSlot EmergencyEntries[1 << EMERGENCY_BITS];

PER_THREAD TTEntry ProbedEntry;

// Large tables are aligned to, and asked to be backed by, 2 MB pages where the system offers
// them: far fewer page faults while the table is emptied (start-up) and fewer TLB misses while
// searching.
constexpr size_t LARGE_PAGE_BYTES = size_t(2) << 20;

static TTSlot* allocateEntries(int bits) {
    size_t bytes = (size_t(1) << bits) * sizeof(TTSlot);
    size_t alignment = std::min(bytes, LARGE_PAGE_BYTES);
    void* memory = std::aligned_alloc(alignment, bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (memory && bytes >= LARGE_PAGE_BYTES) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<TTSlot*>(memory);
}

// One pass over the table: key 0, no move, score 0, an upper bound, depth 0.
static void emptyEntries(TTSlot* entries, int count) {
    const uint64_t empty = packHashData(0, 0, BOUND_UPPER, 0);
    for (int i = 0; i < count; i++) {
        entries[i].keyCheck.store(empty, std::memory_order_relaxed);
        entries[i].data.store(empty, std::memory_order_relaxed);
        entries[i].unused[0] = entries[i].unused[1] = 0;
    }
}

void freeHashTable() {
    // Helpers leaving their last search may still read the table.
    waitForHelpers();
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
    return hashBitsForEntries(int(bytes / int64_t(sizeof(TTSlot))));
}

void allocateHashTable() {
    freeHashTable();

    TranspositionTable.hashMegabytes = clampMegabytes(TranspositionTable.hashMegabytes);
    int bits = hashBitsForMegabytes(TranspositionTable.hashMegabytes);

    // Should the heap refuse, halve the table until it gives; say so, since play gets weaker.
    TTSlot* entries = nullptr;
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
                     (long long)(((int64_t(1) << bits) * int64_t(sizeof(TTSlot))) >> 10),
                     (long long)(((int64_t(1) << gotBits) * int64_t(sizeof(TTSlot))) >> 10));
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
    for (int i = 0; i < sample; i++) used += readHashSlot(i).key != 0;
    return sample > 0 ? used * 1000 / sample : 0;
}

TTEntry readHashSlot(int index) {
    const TTSlot& s = TranspositionTable.entries[index];
    const uint64_t data = s.data.load(std::memory_order_relaxed);
    return unpackHashData(s.keyCheck.load(std::memory_order_relaxed) ^ data, data);
}

void storeHash(Key key, Move move, int score, int bound, int depth) {
    if (stopFlag.load(std::memory_order_relaxed) == 1) return;
    TTSlot& s = TranspositionTable.entries[hashSlotIndex(key)];
    const uint64_t data = packHashData(move, score, bound, depth);
    s.keyCheck.store(key ^ data, std::memory_order_relaxed);
    s.data.store(data, std::memory_order_relaxed);
}
