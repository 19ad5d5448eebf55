// The command loop's settings and game flags, one record for the whole run.
#pragma once

#include "board/types.h"

struct EngineStateRecord {
    int xboardMode;        // set by `xboard`: no console prompt from then on
    int forceMode;         // set by `force`; user moves then get no reply
    Colour sideToMove;     // side to move in the game position
    Move lastMove;         // the move last played in the game, 0 for none
    int maxDepth;          // deepest iteration of a root search (`sd`)
    int lastRootScore;     // score of the last root search that searched
    int hasPosition;       // 0 until a `new` or a usable `setboard`, and after an unusable one
    int analyzeMode;       // set by `analyze`, cleared by `exit`: the engine thinks and never moves

    // Time control: moves per control and base time from `level`, the place in the control
    // (taken from the game's moves at each `time`), the engine's clock from `time`
    // (centiseconds) and the seconds the next search may use.
    int movesPerControl;
    int baseMinutes;
    int baseSeconds;
    int movesDone;
    int suddenDeath;       // `level` with 0 moves per control (or `time` before any `level`)
    int fixedMoveTime;     // set by `st`: timeBudget is the same for every move, `time` keeps it
    int clockSeen;         // a `time` has arrived
    int levelWithoutTime;  // the last `level` gave neither a base nor an increment
    double ownClock;
    double timeBudget;

    int ponder;            // `hard` (on) and `easy` (off): think on the opponent's time
    int postThinking;      // `post` (on) and `nopost` (off): thinking lines while pondering

    // The game is Chess960 (xboard's `variant fischerandom`, UCI's UCI_Chess960): castling is
    // also read as the king taking its own rook in the standard array, and the book is used only
    // from the standard array.
    int chess960;
};

extern EngineStateRecord EngineState;

// Every setting and flag back as the program starts (for a test or fuzzer that runs one session
// after another in one process).
void resetEngineState();

constexpr int DEFAULT_MAX_DEPTH = 96;
