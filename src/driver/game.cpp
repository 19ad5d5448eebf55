#include "driver/game.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/fen.h"
#include "book/book.h"
#include "driver/state.h"
#include "search/ordering.h"
#include "search/tt.h"

constexpr int START_HASH_MEGABYTES = 64;

void initEngine() {
    initBoardTables();
    initStepTables();
    clearOrderingTables();
    TranspositionTable.hashMegabytes = START_HASH_MEGABYTES;
    allocateHashTable();
    openBook();
}

void shutdownEngine() {
    freeHashTable();
    closeBook();
}

bool setupFromFen(const char* line) {
    if (!setupPosition(line, GamePosition, GamePieceMap, EngineState.sideToMove)) {
        EngineState.hasPosition = 0;
        return false;
    }
    if (GamePly >= 0 && GamePly < HISTORY_SIZE) HashHistory[GamePly] = GamePosition.hashKey;
    EngineState.hasPosition = 1;
    printBoard(GamePosition, GamePieceMap);
    return true;
}
