#include "driver/game.h"
#include "driver/state.h"

#include "board/movetext.h"

// The record as the program starts: console mode, no position, no clock.
static constexpr EngineStateRecord StartEngineState = {
    0, 0, WHITE, 0, DEFAULT_MAX_DEPTH, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0.0, 0.0,
    0, 0,
    0,
};

EngineStateRecord EngineState = StartEngineState;

// No position exists until the first `new` or `setboard`: every word is zero.
Position GamePosition;
PieceMap GamePieceMap;
PER_THREAD int GamePly;
PER_THREAD Key HashHistory[HISTORY_SIZE];

void resetEngineState() {
    EngineState = StartEngineState;
    CastlingText = CASTLING_AS_KING_MOVE;
}
