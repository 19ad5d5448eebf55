// The interface's clock commands, turned into the seconds the next search may use.
#pragma once

constexpr double MIN_BUDGET = 1.0;
constexpr double SELFTEST_BUDGET = 1000000.0;
constexpr int SUDDEN_DEATH_MOVES = 40;
// What `st` keeps back of its seconds: a tenth of them, at most half a second.
constexpr double FIXED_TIME_MARGIN = 0.5;
constexpr double FIXED_TIME_SHARE = 0.1;
// A control of one move gives the move the clock less this share of it (the budget of the move
// before, which the formula holds back otherwise, is the whole clock there).
constexpr double ONE_MOVE_RESERVE_SHARE = 0.1;
// Without a usable clock every move is searched for NO_CLOCK_SECONDS, and never less deep than
// NO_CLOCK_LEAST_DEPTH: no iteration up to that depth is cut short by the time.
constexpr double NO_CLOCK_SECONDS = 5.0;
constexpr int NO_CLOCK_LEAST_DEPTH = 6;

void handleLevel(const char* line);
void handleTime(const char* line);
void handleOtim(const char* line);
void handleSd(const char* line);
void handleSt(const char* line);

// Whether the interface has given no clock to plan by: no `time` and no `st` (nor a `level` with a
// base), or a `level` with neither base nor increment. The budget is then NO_CLOCK_SECONDS.
bool noUsableClock();

// The iteration rule of a search without a clock (search/limits.h IterationGate): the time counts
// only from NO_CLOCK_LEAST_DEPTH on. The search begins with no time limit; once that depth is
// complete the budget becomes NO_CLOCK_SECONDS from the search's start, and no further iteration
// starts after it.
bool startNextIterationWithoutClock(int depthCompleted);
