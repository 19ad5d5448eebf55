// The transposition table: one direct-mapped slot per key, always replaced.
#pragma once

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
    int hashShift;       // 64 - log2(hashEntryCount)
    int hashEntryCount;  // a power of two
    TTEntry* entries;
};

extern TranspositionTableRecord TranspositionTable;

constexpr int MIN_HASH_MEGABYTES = 1;
constexpr int MAX_HASH_MEGABYTES = 2047;

// log2 of the entry count that allocateHashTable wants for a `memory` value (clamped to 1..2047).
int hashBitsForMegabytes(int megabytes);

// Rebuilds the table from hashMegabytes (clamped to 1..2047), empty, and clears the killer and
// counter-move tables. Should the allocation fail, the largest smaller power of two that can be
// had is kept and a comment line says so.
void allocateHashTable();

// Releases the entries.
void freeHashTable();

// The entry in key's slot when it holds key, else nullptr.
inline TTEntry* probeHash(Key key) {
    TTEntry* e = &TranspositionTable.entries[(key >> TranspositionTable.hashShift) &
                                             Key(TranspositionTable.hashEntryCount - 1)];
    return e->key == key ? e : nullptr;
}

// Starts loading key's slot into the cache, for a probe that comes a little later.
inline void prefetchHash(Key key) {
    __builtin_prefetch(&TranspositionTable.entries[(key >> TranspositionTable.hashShift) &
                                                    Key(TranspositionTable.hashEntryCount - 1)]);
}

// How full the table is, in entries per thousand, from a sample of its first thousand slots (the
// slots of keys spread evenly, so the sample stands for the whole table).
int hashFullPerMille();

// Overwrites key's slot, unless the search is being abandoned (stopFlag set).
void storeHash(Key key, Move move, int score, int bound, int depth);
