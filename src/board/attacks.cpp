#include "board/attacks.h"

#include "board/bitboard.h"

Bitboard StepTargets[STEP_KINDS][64];
Bitboard StepSources[STEP_KINDS][64];

Bitboard RookMask[64];
Bitboard BishopMask[64];
int RookShift[64];
int BishopShift[64];
int RookOffset[64];
int BishopOffset[64];
Bitboard RookAttacks[ROOK_TABLE_SIZE];
Bitboard BishopAttacks[BISHOP_TABLE_SIZE];
Bitboard RookLines[64];
Bitboard BishopLines[64];

struct Direction {
    int file, rank;
};

static const Direction RookDirections[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
static const Direction BishopDirections[4] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// Every square reached from s along the four directions, up to and including the first occupied
// square of each.
static Bitboard walkRays(const Direction dirs[4], Square s, Bitboard occupancy) {
    Bitboard attacks = 0;
    for (int d = 0; d < 4; ++d) {
        int file = (s & 7) + dirs[d].file, rank = (s >> 3) + dirs[d].rank;
        while (file >= 0 && file <= 7 && rank >= 0 && rank <= 7) {
            const Bitboard bit = Bitboard(1) << makeSquare(file, rank);
            attacks |= bit;
            if (occupancy & bit) break;
            file += dirs[d].file;
            rank += dirs[d].rank;
        }
    }
    return attacks;
}

Bitboard rookAttacksSlow(Square s, Bitboard occupancy) {
    return walkRays(RookDirections, s, occupancy);
}

Bitboard bishopAttacksSlow(Square s, Bitboard occupancy) {
    return walkRays(BishopDirections, s, occupancy);
}

// The squares whose occupancy matters for a slider on s: each ray without its edge square. Only
// the coordinates a direction changes are held to the inner six files or ranks.
static Bitboard relevantMask(const Direction dirs[4], Square s) {
    Bitboard mask = 0;
    for (int d = 0; d < 4; ++d) {
        int file = (s & 7) + dirs[d].file, rank = (s >> 3) + dirs[d].rank;
        while ((dirs[d].file == 0 || (file >= 1 && file <= 6)) &&
               (dirs[d].rank == 0 || (rank >= 1 && rank <= 6))) {
            mask |= Bitboard(1) << makeSquare(file, rank);
            file += dirs[d].file;
            rank += dirs[d].rank;
        }
    }
    return mask;
}

// The subset of mask holding its k-th lowest square exactly when bit k of index is set.
static Bitboard maskSubset(Bitboard mask, uint32_t index) {
    Bitboard subset = 0;
    for (int k = 0; mask; ++k) {
        const Square s = popLowestSquare(mask);
        if (index & (uint32_t(1) << k)) subset |= Bitboard(1) << s;
    }
    return subset;
}

// Lays out one slider's slices in square order and fills every slot through its multiplier.
static void buildSliderTables(const Direction dirs[4], const uint64_t magic[64], Bitboard mask[64],
                              int shift[64], int offset[64], Bitboard table[]) {
    int running = 0;
    for (Square s = 0; s < 64; ++s) {
        offset[s] = running;
        mask[s] = relevantMask(dirs, s);
        shift[s] = 64 - popCount(mask[s]);
        const uint32_t count = uint32_t(1) << (64 - shift[s]);
        for (uint32_t j = 0; j < count; ++j) {
            const Bitboard occ = maskSubset(mask[s], j);
            table[offset[s] + ((occ * magic[s]) >> shift[s])] = walkRays(dirs, s, occ);
        }
        running += int(count);
    }
}

void initBoardTables() {
    for (int n = 0; n < 64; ++n) {
        SingleBit[n] = Bitboard(1) << n;
        ClearBit[n] = ~(Bitboard(1) << n);
    }
    SingleBit[64] = 0;
    ClearBit[64] = ~Bitboard(0);

    buildSliderTables(RookDirections, RookMagic, RookMask, RookShift, RookOffset, RookAttacks);
    buildSliderTables(BishopDirections, BishopMagic, BishopMask, BishopShift, BishopOffset,
                      BishopAttacks);
    for (Square s = 0; s < 64; ++s) {
        RookLines[s] = rookAttacks(s, 0);
        BishopLines[s] = bishopAttacks(s, 0);
    }
}

void initStepTables() {
    static const int steps[STEP_KINDS][9] = {
        // each row: the number of steps, then the steps
        {0},
        {1, 8},
        {2, 7, 9},
        {1, -8},
        {2, -7, -9},
        {8, 17, 15, 10, 6, -6, -10, -15, -17},
        {8, 9, 7, -7, -9, 8, 1, -1, -8},
    };
    for (int k = 0; k < STEP_KINDS; ++k)
        for (Square s = 0; s < 64; ++s) StepTargets[k][s] = StepSources[k][s] = 0;

    for (int k = 0; k < STEP_KINDS; ++k) {
        for (Square s = 0; s < 64; ++s) {
            for (int i = 1; i <= steps[k][0]; ++i) {
                const Square t = s + steps[k][i];
                if (t < 0 || t >= 64) continue;
                const int fileDistance = (s & 7) > (t & 7) ? (s & 7) - (t & 7) : (t & 7) - (s & 7);
                if (fileDistance > 2) continue;  // the step wrapped round the board's edge
                StepTargets[k][s] |= Bitboard(1) << t;
                StepSources[k][t] |= Bitboard(1) << s;
            }
        }
    }
}
