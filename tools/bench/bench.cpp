// vornix-bench: searches a fixed list of positions to a fixed depth, each with empty tables, and
// prints the nodes and time of each and the total. The total node count is the search's
// signature: any change to what the search does changes it.
//
//   vornix-bench [DEPTH]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "board/attacks.h"
#include "board/fen.h"
#include "book/book.h"
#include "driver/game.h"
#include "driver/state.h"
#include "driver/timecontrol.h"
#include "search/limits.h"
#include "movegen/ordering.h"
#include "search/search.h"
#include "search/tt.h"

static const char* const BenchPositions[] = {
    // The six positions of the console's tactical test.
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    "2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w - - 0 1",
    // Middlegames.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    // Endgames.
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/5pk1/6p1/8/8/6P1/5PK1/4R3 w - - 0 1",
};

static const int DEFAULT_DEPTH = 9;

int main(int argc, char** argv) {
    int depth = DEFAULT_DEPTH;
    if (argc > 1) {
        char* end = nullptr;
        const long d = std::strtol(argv[1], &end, 10);
        if (*argv[1] == '\0' || *end != '\0' || d < 1 || d > 64) {
            std::fprintf(stderr, "usage: %s [DEPTH]  (DEPTH 1..64, default %d)\n", argv[0], DEFAULT_DEPTH);
            return 1;
        }
        depth = int(d);
    }

    initBoardTables();
    initStepTables();
    clearOrderingTables();
    allocateHashTable();
    SearchLimits.timeBudget = SELFTEST_BUDGET;

    uint64_t totalNodes = 0;
    int64_t totalMs = 0;
    const int count = int(sizeof(BenchPositions) / sizeof(BenchPositions[0]));
    for (int i = 0; i < count; i++) {
        char line[256];
        std::snprintf(line, sizeof line, "setboard %s", BenchPositions[i]);
        Colour side = WHITE;
        if (!setupPosition(line, GamePosition, GamePieceMap, side)) {
            std::fprintf(stderr, "bench position %d is not usable: %s\n", i + 1, BenchPositions[i]);
            return 1;
        }
        allocateHashTable();
        std::memset(HashHistory, 0, sizeof HashHistory);
        // Past the opening: the book is not consulted.
        GamePly = BOOK_MAX_PLY + 1;
        HashHistory[GamePly] = GamePosition.hashKey;

        // The thinking lines are dropped, so that the report stays readable.
        std::fflush(stdout);
        const int savedOutput = dup(1);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, 1);
        const int64_t start = clockMilliseconds();
        rootSearch(GamePosition, GamePieceMap, side, depth, 0);
        const int64_t ms = clockMilliseconds() - start;
        std::fflush(stdout);
        if (savedOutput >= 0) dup2(savedOutput, 1);
        if (devNull >= 0) close(devNull);
        if (savedOutput >= 0) close(savedOutput);

        std::printf("position %2d: %10lu nodes %7lld ms\n", i + 1, static_cast<unsigned long>(nodeCount),
                    static_cast<long long>(ms));
        totalNodes += nodeCount;
        totalMs += ms;
    }
    const uint64_t nps = totalMs > 0 ? totalNodes * 1000 / uint64_t(totalMs) : 0;
    std::printf("Bench: %llu nodes %llu nps\n", static_cast<unsigned long long>(totalNodes),
                static_cast<unsigned long long>(nps));
    freeHashTable();
    return 0;
}
