// The transposition table: one direct-mapped slot per key, always replaced.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "board/perthread.h"
#include "board/types.h"

constexpr int BOUND_UPPER = -1;
constexpr int BOUND_EXACT = 0;
constexpr int BOUND_LOWER = 1;

// An entry as a probe reads it.
struct TTEntry {
    Key key;        // 0 in an empty entry
    Move move;      // low 30 bits of the best or refuting move; 0 for none
    int16_t score;  // from the view of the side to move there
    int8_t bound;   // BOUND_UPPER, BOUND_EXACT or BOUND_LOWER
    int8_t depth;   // remaining depth of the storing node, after its extensions
};

// An entry as the table holds it, 32 bytes. Every search thread reads and writes the one table
// without a lock, so the fields travel in one word, data (move, score, bound, depth), beside
// keyCheck, the key mixed with that word. An entry caught half written by another thread does
// not give its own key back: the probe finds nothing there.
//
// With helper threads (TableKeepsDeepEntries), the slot holds a second entry in the same way: the
// deepest one stored in this search, which a shallower store of another key leaves alone, so that
// what one thread found deep in the tree stays for the others. Its data carries the search's
// generation in bits 30-31; an entry of an earlier search gives way to any store.
struct TTSlot {
    std::atomic<uint64_t> keyCheck;  // key XOR data
    std::atomic<uint64_t> data;      // move (bits 0-29), score (32-47), bound (48-55), depth (56-63)
    std::atomic<uint64_t> deepKeyCheck;
    std::atomic<uint64_t> deepData;  // as data, with the generation in bits 30-31
};
static_assert(sizeof(TTSlot) == 32, "a table entry is 32 bytes");

struct TranspositionTableRecord {
    int hashMegabytes;   // size asked for by `memory`
    int hashEntryCount;  // as many entries as fit in hashMegabytes, never more
    TTSlot* entries;
};

extern TranspositionTableRecord TranspositionTable;

// Whether the table keeps the deep entries: while helpers search, set between searches only. On
// one thread the table is the one-entry table and the deep entries are never read.
extern bool TableKeepsDeepEntries;
// The generation of the search under way (0 to 3), for the deep entries.
extern uint64_t TableGeneration;

constexpr int MIN_HASH_MEGABYTES = 1;
constexpr int MAX_HASH_MEGABYTES = 2047;

// The entries that a `memory` value (clamped to 1..2047) holds: its megabytes divided by the size
// of an entry, so that the table never takes more than was asked.
int hashEntriesForMegabytes(int megabytes);

// Rebuilds the table from hashMegabytes (clamped to 1..2047), empty, and clears the killer and
// counter-move tables. The old table is released first, so that only one is ever held; a new one
// takes memory only as its entries are written. Should the allocation fail, the largest smaller
// table (halving) that can be had is kept and a comment line says so.
void allocateHashTable();

// Releases the entries.
void freeHashTable();

// The slot of a key: the top 32 bits of the key scaled to the entry count (a multiply and a
// shift, one slot per key). For a power of two it is the key's top log2(count) bits.
inline int hashSlotIndex(Key key) {
    const uint64_t top = key >> 32;
    return int((top * uint64_t(uint32_t(TranspositionTable.hashEntryCount))) >> 32);
}

inline uint64_t packHashData(Move move, int score, int bound, int depth) {
    return (move & MOVE_KEY_MASK) | (uint64_t(uint16_t(score)) << 32) |
           (uint64_t(uint8_t(bound)) << 48) | (uint64_t(uint8_t(depth)) << 56);
}

inline TTEntry unpackHashData(Key key, uint64_t data) {
    TTEntry e;
    e.key = key;
    e.move = data & MOVE_KEY_MASK;
    e.score = int16_t(uint16_t(data >> 32));
    e.bound = int8_t(uint8_t(data >> 48));
    e.depth = int8_t(uint8_t(data >> 56));
    return e;
}

// The entry of a slot as it reads now (key 0 when empty), for tests and reports.
TTEntry readHashSlot(int index);

// What the calling thread's last successful probe read.
extern PER_THREAD TTEntry ProbedEntry;

// The entry in key's slot when it holds key, else nullptr. The entry returned is the calling
// thread's copy, good until its next probe.
inline const TTEntry* probeHash(Key key) {
    const TTSlot& s = TranspositionTable.entries[hashSlotIndex(key)];
    if (TableKeepsDeepEntries) {
        const uint64_t deep = s.deepData.load(std::memory_order_relaxed);
        if ((s.deepKeyCheck.load(std::memory_order_relaxed) ^ deep) == key) {
            ProbedEntry = unpackHashData(key, deep);
            return &ProbedEntry;
        }
    }
    const uint64_t data = s.data.load(std::memory_order_relaxed);
    const uint64_t check = s.keyCheck.load(std::memory_order_relaxed);
    if ((check ^ data) != key) return nullptr;
    ProbedEntry = unpackHashData(key, data);
    return &ProbedEntry;
}

// Starts loading key's slot into the cache, for a probe that comes a little later.
inline void prefetchHash(Key key) { __builtin_prefetch(&TranspositionTable.entries[hashSlotIndex(key)]); }

// How full the table is, in entries per thousand, from a sample of its first thousand slots (the
// slots of keys spread evenly, so the sample stands for the whole table).
int hashFullPerMille();

// Overwrites key's slot, unless the search is being abandoned (stopFlag set).
void storeHash(Key key, Move move, int score, int bound, int depth);
