#include <cstdio>

#include "board/movetext.h"
#include "driver/game.h"
#include "driver/selftest.h"
#include "driver/state.h"
#include "driver/thinking.h"
#include "board/target.h"
#include "driver/timecontrol.h"
#include "search/limits.h"
#include "search/search.h"
#include "search/tt.h"

// searchLine is only printed; from, to and piece alone decide whether the position counts as
// solved.
struct TacticalPosition {
    const char* setboardLine;
    const char* searchLine;
    Square from;
    Square to;
    PieceType piece;
};

// Squares count from a1 = 0 along each rank, so d6 is 5 * 8 + 3 = 43 and d1 is 3. All six
// solutions go to an empty square.
static const TacticalPosition TacticalPositions[6] = {
    {"setboard 1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b ---- - 0 1", "searched: d6d1\n", 43, 3, QUEEN},
    {"setboard 3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w ---- - 0 1", "searched: d5\n", 27, 35, PAWN},
    {"setboard 2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b ---- - 0 1", "searched: f6f5\n", 45, 37,
     PAWN},
    {"setboard rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 1", "searched: e5e6\n", 36, 44, PAWN},
    {"setboard r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w ---- - 0 1", "searched: c3d5\n", 18, 35, KNIGHT},
    {"setboard 2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w ---- - 0 1", "searched: g5g6\n", 38, 46, PAWN},
};

void runTacticalTest() {
    EngineState.maxDepth = 9;
    SearchLimits.timeBudget = SELFTEST_BUDGET;
    SearchLimits.consultBook = 1;
    SearchHooks.thinking = printXboardThinking;
    std::printf("Doing BK Test 01:\n");

    int solved = 0;
    double totalSeconds = 0.0;
    uint32_t totalNodes = 0;
    for (int k = 0; k < 6; k++) {
        const TacticalPosition& t = TacticalPositions[k];
        if (k > 0) std::printf("Doing BK Test %02d:\n", k + 1);
        allocateHashTable();
        setupFromFen(t.setboardLine);
        const Move expected = packMove(t.from, t.to, t.to, t.piece, t.piece, EMPTY, 0);
        EngineState.lastMove = 0;
        GamePly = 0;

        const Move found = rootSearch(GamePosition, GamePieceMap, EngineState.sideToMove, 9, 0);
        char text[6];
        moveText(found, text);
        std::printf("%s", t.searchLine);
        std::printf("found:");
        std::printf("move %s\n", text);
        std::printf("time: %f \n", elapsedSeconds);

        if ((found & MOVE_KEY_MASK) == (expected & MOVE_KEY_MASK)) solved++;
        totalSeconds += elapsedSeconds;
        totalNodes += nodeCount;
    }

    std::printf("\n\n");
    std::printf("total found: %i \n", solved);
    std::printf("total seconds: %li \n", secondsToReportInteger(totalSeconds));
    std::printf("total nodes: %llu \n", static_cast<unsigned long long>(totalNodes));
    std::printf("\n\n");
    std::fflush(stdout);
    shutdownEngine();
}
