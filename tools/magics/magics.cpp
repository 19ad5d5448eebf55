// Finds the slider multipliers: for every square one whose product maps the 2^n occupancy subsets of
// the square's mask to 2^n distinct indices under the shift 64 - n. The search draws sparse
// candidates from a fixed seed, so every run prints the same tables. The first three squares and
// the last keep the engine's long-standing constants, which are checked like the rest.
#include <cstdio>
#include <vector>

#include "board/attacks.h"
#include "board/bitboard.h"

static uint64_t RandomState = 0x5EED5EED12345678ULL;

static uint64_t nextRandom() {  // splitmix64
    uint64_t z = (RandomState += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// True when no two subsets of mask share an index.
static bool isInjective(Bitboard mask, int shift, uint64_t magic, std::vector<uint32_t>& stamp,
                        uint32_t& epoch) {
    ++epoch;
    Bitboard subset = 0;
    do {
        const uint64_t index = (subset * magic) >> shift;
        if (stamp[index] == epoch) return false;
        stamp[index] = epoch;
        subset = (subset - mask) & mask;
    } while (subset);
    return true;
}

static bool findMagics(const char* name, const Bitboard mask[64], const int shift[64],
                       const uint64_t given[64], uint64_t found[64]) {
    std::vector<uint32_t> stamp(4096, 0);
    uint32_t epoch = 0;
    for (Square s = 0; s < 64; ++s) {
        if (s <= 2 || s == 63) {
            found[s] = given[s];
            if (!isInjective(mask[s], shift[s], given[s], stamp, epoch)) {
                std::fprintf(stderr, "%s multiplier of square %d maps two subsets together\n", name, s);
                return false;
            }
            continue;
        }
        uint64_t tries = 0;
        for (;;) {
            ++tries;
            const uint64_t candidate = nextRandom() & nextRandom() & nextRandom();
            if (popCount((mask[s] * candidate) & 0xFF00000000000000ULL) < 6) continue;
            if (isInjective(mask[s], shift[s], candidate, stamp, epoch)) {
                found[s] = candidate;
                break;
            }
        }
        std::fprintf(stderr, "%s square %2d: %llu tries\n", name, s, (unsigned long long)tries);
    }
    return true;
}

static void printTable(const char* name, const uint64_t magic[64]) {
    std::printf("const uint64_t %s[64] = {\n", name);
    for (int s = 0; s < 64; s += 4)
        std::printf("    0x%016llXULL, 0x%016llXULL, 0x%016llXULL, 0x%016llXULL,\n",
                    (unsigned long long)magic[s], (unsigned long long)magic[s + 1],
                    (unsigned long long)magic[s + 2], (unsigned long long)magic[s + 3]);
    std::printf("};\n");
}

int main() {
    // Masks and shifts come from the engine's own table builder; the multipliers it holds now are
    // not used, except for the four fixed squares of each slider.
    initBoardTables();
    uint64_t rook[64], bishop[64];
    if (!findMagics("rook", RookMask, RookShift, RookMagic, rook)) return 1;
    if (!findMagics("bishop", BishopMask, BishopShift, BishopMagic, bishop)) return 1;
    printTable("RookMagic", rook);
    std::printf("\n");
    printTable("BishopMagic", bishop);
    return 0;
}
