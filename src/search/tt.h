// The transposition table: one direct-mapped slot per key, always replaced.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"

constexpr int BOUND_UPPER = -1;
constexpr int BOUND_EXACT = 0;
constexpr int BOUND_LOWER = 1;

struct TTEntry {
    Key key;        // 0 in an empty entry
    Move move;      // low 30 bits of the best or refuting move; 0 for none
    int16_t score;  // from the view of the side to move there
    int8_t bound;   // BOUND_UPPER, BOUND_EXACT or BOUND_LOWER
    int8_t depth;   // remaining depth of the storing node, after its extensions
    uint8_t unused[12];
};
static_assert(sizeof(TTEntry) == 32, "a table entry is 32 bytes");

struct TranspositionTableRecord {
    int hashMegabytes;   // size asked for by `memory`
    int hashEntryCount;  // as many entries as fit in hashMegabytes, never more
    TTEntry* entries;
};

extern TranspositionTableRecord TranspositionTable;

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
inline TTEntry* hashSlot(Key key) {
    const uint64_t top = key >> 32;
    return &TranspositionTable.entries[std::size_t((top * uint64_t(uint32_t(TranspositionTable.hashEntryCount))) >> 32)];
}

// The entry in key's slot when it holds key, else nullptr.
inline TTEntry* probeHash(Key key) {
    TTEntry* e = hashSlot(key);
    return e->key == key ? e : nullptr;
}

// Starts loading key's slot into the cache, for a probe that comes a little later.
inline void prefetchHash(Key key) { __builtin_prefetch(hashSlot(key)); }

// How full the table is, in entries per thousand, from a sample of its first thousand slots (the
// slots of keys spread evenly, so the sample stands for the whole table).
int hashFullPerMille();

// Overwrites key's slot, unless the search is being abandoned (stopFlag set).
void storeHash(Key key, Move move, int score, int bound, int depth);
