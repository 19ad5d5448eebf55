#include "driver/timecontrol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "driver/game.h"
#include "driver/state.h"
#include "search/limits.h"
#include "search/search.h"

// A command whose numbers cannot be read changes nothing; the interface sees why in a comment.
static void reportUnreadable(const char* line) {
    int length = int(std::strcspn(line, "\r\n"));
    std::printf("# ignored, cannot read: %.*s\n", length, line);
    std::fflush(stdout);
}

// level MPS BASE INC, BASE as minutes or minutes:seconds. The increment only tells whether the
// level gives any time at all.
void handleLevel(const char* line) {
    int moves = 0;
    char base[32] = {0};
    double increment = 0.0;
    const int read = std::sscanf(line, "level %i %31s %lf", &moves, base, &increment);
    if (read < 2 || moves < 0) {
        reportUnreadable(line);
        return;
    }
    if (read < 3 || !std::isfinite(increment)) increment = 0.0;
    int minutes = 0;
    int seconds = 0;
    // The seconds come zero-padded ("1:08"), so both fields are read as decimal.
    int fields = std::strchr(base, ':') ? std::sscanf(base, "%d:%d", &minutes, &seconds)
                                        : std::sscanf(base, "%d", &minutes) + 1;
    if (fields != 2 || minutes < 0 || seconds < 0) {
        reportUnreadable(line);
        return;
    }

    EngineState.fixedMoveTime = 0;
    EngineState.levelWithoutTime = minutes == 0 && seconds == 0 && increment <= 0.0;
    EngineState.suddenDeath = moves == 0;
    EngineState.movesPerControl = moves == 0 ? SUDDEN_DEATH_MOVES : moves;
    EngineState.baseMinutes = minutes;
    EngineState.baseSeconds = seconds;
    int64_t baseTime = int64_t(minutes) * 60 + seconds;
    EngineState.timeBudget = double(baseTime / EngineState.movesPerControl);
}

// time T: the engine's clock in centiseconds. The budget shares what is left, less the budget
// of the last move, among the moves still due in this control.
void handleTime(const char* line) {
    double clock = 0.0;
    if (std::sscanf(line, "time %lf", &clock) != 1 || !std::isfinite(clock)) {
        reportUnreadable(line);
        return;
    }
    EngineState.ownClock = clock;
    EngineState.clockSeen = 1;
    // A fixed time per move holds until the next `level` or `st`.
    if (EngineState.fixedMoveTime) return;

    int movesDue;
    if (EngineState.suddenDeath || EngineState.movesPerControl <= 0) {
        // Sudden death (and a clock before any level): no control ever ends, so the clock is
        // always spread over the same number of moves.
        EngineState.suddenDeath = 1;
        movesDue = SUDDEN_DEATH_MOVES;
    } else {
        // The place in the control is the game's: the moves the engine's side has made since the
        // game was set up, those it was sent without a clock (an opening played in force mode)
        // included, and the one it is about to make. So the first move of a game spreads the clock
        // over movesPerControl - 1 moves, the last but one over a single move, and the last
        // starts the next control's count.
        const int made = movesMadeBy(engineSide());
        EngineState.movesDone = (made + 1) % EngineState.movesPerControl;
        movesDue = EngineState.movesPerControl - EngineState.movesDone;
    }

    // The budget of the last move is held back: a reserve of about one move. In a control of one
    // move that budget is the whole control, so a share of the clock is held back instead.
    double heldBack = 100.0 * EngineState.timeBudget;
    if (EngineState.movesPerControl == 1)
        heldBack = std::min(heldBack, ONE_MOVE_RESERVE_SHARE * std::max(0.0, EngineState.ownClock));
    double budget = (EngineState.ownClock - heldBack) / movesDue / 100.0;
    if (budget > 0.0) {
        EngineState.timeBudget = budget;
    } else {
        // The clock is at or under the last move's budget: what is left is shared over the moves
        // still due, never more than a second a move.
        double share = std::max(0.0, EngineState.ownClock / 100.0 / movesDue);
        EngineState.timeBudget = std::min(MIN_BUDGET, share);
    }
}

// st N: N seconds for every move, until the next `level` or `st`. The search stops a little short
// of N, so that the time to start thinking and to send the move stays inside the interface's clock.
void handleSt(const char* line) {
    double seconds = 0.0;
    if (std::sscanf(line, "st %lf", &seconds) != 1 || !std::isfinite(seconds) || seconds <= 0.0) {
        reportUnreadable(line);
        return;
    }
    EngineState.fixedMoveTime = 1;
    EngineState.timeBudget = seconds - std::min(FIXED_TIME_MARGIN, FIXED_TIME_SHARE * seconds);
}

bool noUsableClock() {
    if (EngineState.fixedMoveTime) return false;
    if (EngineState.levelWithoutTime) return true;
    const bool levelGiven = EngineState.movesPerControl > 0;
    return !EngineState.clockSeen && !levelGiven;
}

bool startNextIterationWithoutClock(int depthCompleted) {
    if (depthCompleted < NO_CLOCK_LEAST_DEPTH) return true;
    SearchLimits.timeBudget = NO_CLOCK_SECONDS;
    return elapsedSeconds < NO_CLOCK_SECONDS;
}

// otim T: the opponent's clock; read and not used.
void handleOtim(const char* line) {
    double clock = 0.0;
    if (std::sscanf(line, "otim %lf", &clock) != 1) reportUnreadable(line);
}

// sd N: the deepest iteration a root search may start.
void handleSd(const char* line) {
    int depth = 0;
    if (std::sscanf(line, "sd %i", &depth) != 1) {
        reportUnreadable(line);
        return;
    }
    EngineState.maxDepth = depth;
}
