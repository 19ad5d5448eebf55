#include "search/tt.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "board/comment.h"
#include "movegen/ordering.h"
#include "search/search.h"
#include "search/threads.h"

TranspositionTableRecord TranspositionTable = {64, 2097152, nullptr};
bool TableKeepsDeepEntries = false;
uint64_t TableGeneration = 0;

// The last resort when not even a small table can be had from the system: the engine never runs
// without a table.
constexpr int EMERGENCY_ENTRIES = 1024;
constexpr int SMALLEST_HEAP_ENTRIES = 2 * EMERGENCY_ENTRIES;
static TTSlot EmergencyEntries[EMERGENCY_ENTRIES];

PER_THREAD TTEntry ProbedEntry;

// Large tables are aligned to, and asked to be backed by, 2 MB pages where the system offers
// them: fewer TLB misses while searching.
constexpr size_t LARGE_PAGE_BYTES = size_t(2) << 20;

// The bytes of the entries now held, as they were asked for (to give them back), and whether they
// came straight from the system, every byte zero: such memory is resident only once written.
static size_t entryBytes = 0;
static bool freshFromSystem = false;

#if defined(__linux__)
// bytes of fresh zero pages, 2 MB aligned when that large; nullptr when the system refuses.
static void* mapZeroPages(size_t bytes) {
    const size_t alignment = bytes >= LARGE_PAGE_BYTES ? LARGE_PAGE_BYTES : 0;
    const size_t mapped = bytes + alignment;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    char* start = static_cast<char*>(p);
    if (alignment) {
        // Only the aligned part is kept: what lies before and after it goes back.
        char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + alignment - 1) &
                                                ~uintptr_t(alignment - 1));
        if (aligned > start) munmap(start, size_t(aligned - start));
        char* end = aligned + bytes;
        char* mappedEnd = start + mapped;
        if (mappedEnd > end) munmap(end, size_t(mappedEnd - end));
        start = aligned;
#if defined(MADV_HUGEPAGE)
        madvise(start, bytes, MADV_HUGEPAGE);
#endif
    }
    return start;
}
#endif

static TTSlot* allocateEntries(int count) {
    const size_t bytes = size_t(count) * sizeof(TTSlot);
#if defined(__linux__)
    void* memory = mapZeroPages(bytes);
    freshFromSystem = memory != nullptr;
#else
    void* memory = std::aligned_alloc(alignof(TTSlot), bytes);
    freshFromSystem = false;
#endif
    if (memory) entryBytes = bytes;
    return static_cast<TTSlot*>(memory);
}

// An empty slot is all zero bytes: key 0, no move, and depth 0, which gives no bound at any node
// that probes. Every slot is written whole as one, unless the memory is fresh zero pages: then it
// is empty already, and stays unwritten (and takes no memory) until the search stores there.
static void emptyEntries(TTSlot* entries, int count, bool zeroAlready) {
    if (zeroAlready) return;
    for (int i = 0; i < count; i++) {
        entries[i].keyCheck.store(0, std::memory_order_relaxed);
        entries[i].data.store(0, std::memory_order_relaxed);
        entries[i].deepKeyCheck.store(0, std::memory_order_relaxed);
        entries[i].deepData.store(0, std::memory_order_relaxed);
    }
}

void freeHashTable() {
    // Helpers leaving their last search may still read the table.
    waitForHelpers();
    if (TranspositionTable.entries && TranspositionTable.entries != EmergencyEntries) {
#if defined(__linux__)
        munmap(TranspositionTable.entries, entryBytes);
#else
        std::free(TranspositionTable.entries);
#endif
    }
    TranspositionTable.entries = nullptr;
    entryBytes = 0;
}

static int clampMegabytes(int megabytes) {
    if (megabytes < MIN_HASH_MEGABYTES) return MIN_HASH_MEGABYTES;
    if (megabytes > MAX_HASH_MEGABYTES) return MAX_HASH_MEGABYTES;
    return megabytes;
}

int hashEntriesForMegabytes(int megabytes) {
    // 1..2047 MB is 32768..67076096 entries of 32 bytes.
    const int64_t bytes = int64_t(clampMegabytes(megabytes)) * 1048576;
    return int(bytes / int64_t(sizeof(TTSlot)));
}

void allocateHashTable() {
    TranspositionTable.hashMegabytes = clampMegabytes(TranspositionTable.hashMegabytes);
    const int wanted = hashEntriesForMegabytes(TranspositionTable.hashMegabytes);

    // A table of the size asked for is emptied in place, every slot written: a new game then
    // brings the table's pages in before its first search, not under that search's clock.
    if (TranspositionTable.entries && TranspositionTable.entries != EmergencyEntries &&
        TranspositionTable.hashEntryCount == wanted) {
        waitForHelpers();
        emptyEntries(TranspositionTable.entries, wanted, false);
        clearOrderingTables();
        return;
    }
    freeHashTable();

    // Should the system refuse, halve the table until it gives; say so, since play gets weaker.
    TTSlot* entries = nullptr;
    int count = wanted;
    for (; count >= SMALLEST_HEAP_ENTRIES; count /= 2) {
        entries = allocateEntries(count);
        if (entries) break;
    }
    bool zeroAlready = freshFromSystem;
    if (!entries) {
        entries = EmergencyEntries;
        count = EMERGENCY_ENTRIES;
        zeroAlready = false;
    }
    if (count != wanted) {
        printComment("hash table of %lld KB not available, using %lld KB",
                     (long long)((int64_t(wanted) * int64_t(sizeof(TTSlot))) >> 10),
                     (long long)((int64_t(count) * int64_t(sizeof(TTSlot))) >> 10));
    }

    TranspositionTable.entries = entries;
    TranspositionTable.hashEntryCount = count;
    emptyEntries(entries, count, zeroAlready);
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
    if (TableKeepsDeepEntries) {
        // The deep entry takes the store when it holds this key, is of an earlier search or is no
        // deeper; else the store goes to the other entry.
        const uint64_t deep = s.deepData.load(std::memory_order_relaxed);
        const bool stale = ((deep >> 30) & 3) != TableGeneration;
        if (stale || depth >= int(int8_t(uint8_t(deep >> 56))) ||
            (s.deepKeyCheck.load(std::memory_order_relaxed) ^ deep) == key) {
            const uint64_t marked = data | (TableGeneration << 30);
            s.deepKeyCheck.store(key ^ marked, std::memory_order_relaxed);
            s.deepData.store(marked, std::memory_order_relaxed);
            return;
        }
    }
    s.keyCheck.store(key ^ data, std::memory_order_relaxed);
    s.data.store(data, std::memory_order_relaxed);
}
