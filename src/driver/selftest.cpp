#include "driver/selftest.h"

#include <cinttypes>
#include <cstdio>

#include "board/makemove.h"
#include "board/fen.h"
#include "board/movetext.h"
#include "driver/game.h"
#include "driver/state.h"
#include "driver/timecontrol.h"
#include "movegen/perft.h"
#include "search/search.h"
#include "search/tt.h"

constexpr int PERFT_DEPTH = 6;

void runPerft() {
    nodeCount = 0;
    printf("Doing Perft depth 6:\n");
    EngineState.timeBudget = SELFTEST_BUDGET;
    setupFromFen(START_POSITION_LINE);
    allocateHashTable();
    EngineState.maxDepth = PERFT_DEPTH;
    EngineState.lastMove = 0;
    GamePly = 0;
    EngineState.forceMode = 0;
    // The counter is 32 bits wide, as the search's node counter is.
    nodeCount = uint32_t(perft(GamePosition, GamePieceMap, EngineState.sideToMove, 0,
                               EngineState.maxDepth, 0));
    printf("Nodecount:%lu \n", (unsigned long)nodeCount);
    shutdownEngine();
}

// The opening of the Polyglot format's reference key sequence: after f7f5 a white pawn stands
// beside f5, so the en-passant key enters and leaves again with the next move.
static const char* const HashTestLines[] = {
    "usermove e2e4", "usermove d7d5", "usermove e4e5",
    "usermove f7f5", "usermove e1e2", "usermove e8f7",
};

void runHashTest() {
    GamePly = 0;
    EngineState.sideToMove = WHITE;
    setupFromFen(START_POSITION_LINE);
    HashHistory[GamePly] = GamePosition.hashKey;
    EngineState.lastMove = 0;
    for (const char* line : HashTestLines) {
        char text[16];
        if (sscanf(line, "usermove %15s", text) != 1) continue;
        const Move m = parseMoveText(text, GamePosition, GamePieceMap, EngineState.sideToMove);
        makeMove(GamePosition, GamePieceMap, m, EngineState.sideToMove, true, EngineState.lastMove);
        EngineState.sideToMove = !EngineState.sideToMove;
        GamePly++;
        printBoard(GamePosition, GamePieceMap);
        // The key as makeMove kept it up, not recomputed: that is what this test checks.
        HashHistory[GamePly] = GamePosition.hashKey;
        EngineState.lastMove = m;
    }
    for (int i = 0; i <= GamePly; i++) printf("# hash %" PRIx64 " \n", HashHistory[i]);
    fflush(stdout);
}
