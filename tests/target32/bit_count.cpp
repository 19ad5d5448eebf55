// The bit count of the 32-bit program, which counts the two words of a set apart, checked on its
// own core against a bit-by-bit count. (The unit tests run on the 64-bit core.)
#include <cstdint>
#include <cstdio>

#include "board/bitboard.h"

static int slowCount(Bitboard b) {
    int n = 0;
    for (int i = 0; i < 64; ++i) n += int((b >> i) & 1);
    return n;
}

int main() {
    const Bitboard fixed[] = {0, ~Bitboard(0), 1, Bitboard(1) << 63, 0xFFFFFFFFULL, 0xFFFFFFFF00000000ULL,
                              0x8000000080000000ULL, 0x5555555555555555ULL, 0xAAAAAAAAAAAAAAAAULL};
    int failures = 0;
    for (Bitboard b : fixed) failures += popCount(b) != slowCount(b);
    // A fixed-seed sequence of sets of every density.
    uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 100000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const Bitboard b = (i % 3 == 0) ? x & (x >> 11) : (i % 3 == 1) ? x : x | (x << 5);
        failures += popCount(b) != slowCount(b);
    }
    std::printf("%d failed\n", failures);
    return failures ? 1 : 0;
}
