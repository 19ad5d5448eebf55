// Single-square masks and the bit scan.
#pragma once

#include "board/types.h"

// SingleBit[n] = 1 << n and ClearBit[n] = all but n; entry 64 is the empty set and all ones, so
// that an off-board neighbour index of 64 is harmless. Filled by initBoardTables.
extern Bitboard SingleBit[65];
extern Bitboard ClearBit[65];

constexpr uint64_t DE_BRUIJN_MULTIPLIER = 0x218A392CD3D5DBFULL;

// DeBruijnIndex[(DE_BRUIJN_MULTIPLIER << n) >> 58] = n.
extern const int DeBruijnIndex[64];

// Square of the lowest set bit; 0 (a1) for the empty set.
inline Square lowestSquare(Bitboard b) {
    return DeBruijnIndex[((b & (0 - b)) * DE_BRUIJN_MULTIPLIER) >> 58];
}

// The lowest square of b, as lowestSquare gives it, and b without it. Sets are walked with this on
// every hot path, so it takes the processor's bit scan (on 32-bit x86 one word at a time).
inline Square popLowestSquare(Bitboard& b) {
    if (b == 0) return 0;
#if defined(__x86_64__)
    const Square s = __builtin_ctzll(b);
#else
    const uint32_t low = uint32_t(b);
    const Square s = low ? __builtin_ctz(low) : 32 + __builtin_ctz(uint32_t(b >> 32));
#endif
    b &= b - 1;
    return s;
}

// The square lowestSquare gives (a1 for the empty set), by the processor's bit scan.
inline Square firstSquare(Bitboard b) { return popLowestSquare(b); }

// Bit count without relying on a population-count instruction, which neither program may assume.
// On 32-bit x86 the two words are counted in 32-bit registers and meet as byte counts.
inline int popCount(Bitboard b) {
#if defined(__x86_64__)
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((b * 0x0101010101010101ULL) >> 56);
#else
    uint32_t lo = uint32_t(b), hi = uint32_t(b >> 32);
    lo = lo - ((lo >> 1) & 0x55555555U);
    hi = hi - ((hi >> 1) & 0x55555555U);
    lo = (lo & 0x33333333U) + ((lo >> 2) & 0x33333333U);
    hi = (hi & 0x33333333U) + ((hi >> 2) & 0x33333333U);
    const uint32_t bytes = ((lo + (lo >> 4)) & 0x0F0F0F0FU) + ((hi + (hi >> 4)) & 0x0F0F0F0FU);
    return int((bytes * 0x01010101U) >> 24);
#endif
}
