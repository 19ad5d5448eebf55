#include "driver/game.h"
#include "driver/state.h"

EngineStateRecord EngineState = {
    0, 0, WHITE, 0, DEFAULT_MAX_DEPTH, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0.0, 0.0,
    0, 0,
};

// No position exists until the first `new` or `setboard`: every word is zero.
Position GamePosition;
PieceMap GamePieceMap;
int GamePly;
Key HashHistory[HISTORY_SIZE];
