// The time plan of a UCI `go`: movetime, the side's clock with its increment and movestogo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "driver/timecontrol.h"
#include "driver/uci.h"
#include "search/limits.h"

namespace {

UciGoRecord noLimits() {
    return {{UCI_NOT_GIVEN, UCI_NOT_GIVEN}, {UCI_NOT_GIVEN, UCI_NOT_GIVEN}, 0, UCI_NOT_GIVEN,
            UCI_NOT_GIVEN, UCI_NOT_GIVEN, 0, 0};
}

struct PlanCase {
    const char* name;
    int64_t wtime, btime, winc, binc, movesToGo, moveTime;
    Colour side;
    double optimum, maximum;
    int clocked;
};

const int64_t N = UCI_NOT_GIVEN;

// On the clock: the move overhead (20 ms by default), a twentieth of the clock and, unless an
// increment larger than the overhead comes with each move of a game without movestogo, a reserve
// of a second (half the clock under two seconds) are never planned; the rest is shared over movestogo
// (30 moves without it), plus the increment, less the overhead; the maximum is four optimums, at
// most a part of the clock that grows as the control's end nears. movetime keeps the overhead, and
// at least a tenth, at most 50 ms.
const PlanCase Cases[] = {
    {"movetime", N, N, N, N, 0, 1000, WHITE, 0.950, 0.950, 0},
    {"short movetime keeps the overhead", N, N, N, N, 0, 100, WHITE, 0.080, 0.080, 0},
    {"movetime 0 still answers", N, N, N, N, 0, 0, WHITE, 0.001, 0.001, 0},
    {"thirty moves by default, the increment", 10000, 10000, 100, 100, 0, N, WHITE, 0.396, 1.584, 1},
    {"the side to move's clock", 1000, 60000, 0, 2000, 0, N, BLACK, 3.8793333, 15.5173333, 1},
    {"movestogo", 30000, 30000, N, N, 10, N, WHITE, 2.728, 9.618, 1},
    {"first move of 40 in 60 s", 60000, 60000, N, N, 40, N, WHITE, 1.3795, 5.518, 1},
    {"last move of a control keeps a second", 3000, 3000, N, N, 1, N, WHITE, 1.464, 1.464, 1},
    {"last move of a short control keeps half", 1000, 1000, N, N, 1, N, WHITE, 0.344, 0.344, 1},
    {"increment above the clock", 100, 100, 100, 100, 0, N, WHITE, 0.02375, 0.02375, 1},
    {"an increment under the overhead keeps the reserve", 1000, 1000, 10, 10, 0, N, WHITE, 0.0043333, 0.0173333, 1},
    {"sudden death keeps the reserve", 60000, 60000, N, N, 0, N, WHITE, 1.846, 7.384, 1},
    {"clock nearly gone", 30, 30, N, N, 0, N, WHITE, 0.001, 0.001, 1},
    {"overdrawn clock", -50, -50, N, N, 0, N, WHITE, 0.001, 0.001, 1},
    {"a clock of -1 is overdrawn too", -1, -1, N, N, 0, N, WHITE, 0.001, 0.001, 1},
    {"overdrawn clocks with movestogo", -1, -1, 0, 0, 5, N, WHITE, 0.001, 0.001, 1},
    {"movetime -1 answers at once", N, N, N, N, 0, -1, WHITE, 0.001, 0.001, 0},
    {"the lowest clock of all is overdrawn", INT64_MIN + 1, 1000, N, N, 0, N, WHITE, 0.001, 0.001, 1},
    {"movetime and clock: the shorter of each", 10000, 10000, N, N, 0, 500, WHITE, 0.2626667, 0.450, 1},
    {"only the other side's clock: ours is empty", 2000, N, 100, 100, 0, N, BLACK, 0.001, 0.001, 1},
    {"clocks at zero with an increment are a clock", 0, 0, 100, 100, 0, N, WHITE, 0.001, 0.001, 1},
};

class UciPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(UciPlanTest, Plan) {
    const PlanCase& c = GetParam();
    UciGoRecord go = noLimits();
    go.time[WHITE] = c.wtime;
    go.time[BLACK] = c.btime;
    go.increment[WHITE] = c.winc;
    go.increment[BLACK] = c.binc;
    go.movesToGo = c.movesToGo;
    go.moveTime = c.moveTime;
    const UciTimePlan plan = uciTimePlan(go, c.side);
    EXPECT_NEAR(plan.optimum, c.optimum, 1e-6);
    EXPECT_NEAR(plan.maximum, c.maximum, 1e-6);
    EXPECT_EQ(plan.clocked, c.clocked);
}

INSTANTIATE_TEST_SUITE_P(Cases, UciPlanTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<PlanCase>& test) {
                             std::string name;
                             for (const char* p = test.param.name; *p; p++)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(UciPlan, NoClockMeansNoTimeLimit) {
    UciGoRecord go = noLimits();
    go.depth = 6;
    go.nodes = 1000;
    EXPECT_EQ(uciTimePlan(go, WHITE).maximum, NO_TIME_LIMIT);
    EXPECT_EQ(uciTimePlan(go, WHITE).clocked, 0);
    // Increments alone are no clock.
    go.increment[WHITE] = go.increment[BLACK] = 1000;
    EXPECT_EQ(uciTimePlan(go, WHITE).maximum, NO_TIME_LIMIT);
}

// Move Overhead is charged to every move of the plan and to movetime.
TEST(UciPlan, MoveOverheadIsHeldBack) {
    UciGoRecord go = noLimits();
    go.moveTime = 1000;
    EXPECT_NEAR(uciTimePlan(go, WHITE, 300).maximum, 0.700, 1e-9);
    EXPECT_NEAR(uciTimePlan(go, WHITE, 0).maximum, 0.950, 1e-9);  // the answer's margin stays
    EXPECT_NEAR(uciTimePlan(go, WHITE, 5000).maximum, 0.001, 1e-9);
    go = noLimits();
    go.time[WHITE] = go.time[BLACK] = 60000;
    go.movesToGo = 40;
    const UciTimePlan plan = uciTimePlan(go, WHITE, 300);
    EXPECT_NEAR(plan.optimum, 1.0925, 1e-9);
    EXPECT_NEAR(plan.maximum, 4.370, 1e-9);
}

// Both clocks at zero and no increment: an interface that keeps no time (KDE Knights sends
// `go wtime 0 btime 0 movestogo 13`). The move gets the seconds of a game without a clock.
TEST(UciPlan, ZeroClocksAreNoClock) {
    UciGoRecord go = noLimits();
    go.time[WHITE] = go.time[BLACK] = 0;
    go.movesToGo = 13;
    const UciTimePlan plan = uciTimePlan(go, BLACK);
    EXPECT_EQ(plan.untimed, 1);
    EXPECT_EQ(plan.clocked, 0);
    EXPECT_EQ(plan.maximum, NO_CLOCK_SECONDS);
    go.movesToGo = 0;
    go.time[BLACK] = UCI_NOT_GIVEN;
    EXPECT_EQ(uciTimePlan(go, WHITE).untimed, 1);
    go.increment[WHITE] = go.increment[BLACK] = -1;  // adds nothing
    EXPECT_EQ(uciTimePlan(go, WHITE).untimed, 1);
    go.moveTime = 500;  // movetime is a limit of its own
    EXPECT_EQ(uciTimePlan(go, WHITE).untimed, 0);
}

// A whole game on the clock, each move twice its optimum (at most the maximum; at the maximum
// with every: true) and lag ms more for the way to the interface and back; the clock gains the
// increment after the move. The lowest clock of the game.
int64_t lowestClock(int64_t start, int64_t increment, int64_t movesToGo, int moves, int lag,
                    bool maximumEveryMove) {
    int64_t clock = start, lowest = start;
    for (int move = 0; move < moves; move++) {
        UciGoRecord go = noLimits();
        go.time[WHITE] = clock;
        go.increment[WHITE] = increment;
        go.movesToGo = movesToGo;
        const UciTimePlan plan = uciTimePlan(go, WHITE);
        const double used = maximumEveryMove ? plan.maximum : std::min(plan.maximum, 2.0 * plan.optimum);
        clock -= int64_t(used * 1000.0) + lag;
        lowest = std::min(lowest, clock);
        clock += increment;
        if (movesToGo == 1) clock += start;  // a fresh control after every move
    }
    return lowest;
}

TEST(UciPlan, NoGameIsLostOnTime) {
    EXPECT_GT(lowestClock(10000, 100, 0, 300, 20, true), 0);  // 10 s + 0.1 s, a long game
    EXPECT_GT(lowestClock(1000, 10, 0, 300, 8, true), 0);     // 1 s + 0.01 s, lag under the increment
    EXPECT_GT(lowestClock(1000, 0, 1, 100, 20, true), 0);     // 1 s a move
    EXPECT_GT(lowestClock(2000, 1000, 0, 100, 20, true), 0);  // an increment as large as the clock
    EXPECT_GT(lowestClock(20000, 0, 40, 40, 20, true), 0);    // 40 moves in 20 s
    // Sudden death: the share shrinks with the clock, down to the lag alone.
    EXPECT_GT(lowestClock(60000, 0, 0, 100, 10, false), 0);
}

// Repeating controls of moves in base ms, movestogo counting down, each move over its optimum by
// the factor given (at most the maximum) and lag ms more: the lowest clock over three controls.
int64_t lowestClockOverControls(int64_t base, int moves, double overOptimum, int lag) {
    int64_t clock = base, lowest = base;
    for (int control = 0; control < 3; control++) {
        for (int move = 0; move < moves; move++) {
            UciGoRecord go = noLimits();
            go.time[WHITE] = go.time[BLACK] = clock;
            go.movesToGo = moves - move;
            const UciTimePlan plan = uciTimePlan(go, WHITE);
            clock -= int64_t(std::min(plan.maximum, overOptimum * plan.optimum) * 1000.0) + lag;
            lowest = std::min(lowest, clock);
        }
        clock += base;
    }
    return lowest;
}

// At the end of a repeating control the reserve is still there: a second of lag at the last
// move finds time on the clock even when every move took half as long again as planned.
TEST(UciPlan, ControlsEndWithTimeToSpare) {
    EXPECT_GT(lowestClockOverControls(60000, 40, 1.0, 20), 1400);  // 40 moves in 60 s
    EXPECT_GT(lowestClockOverControls(60000, 40, 1.5, 20), 800);
    EXPECT_GT(lowestClockOverControls(300000, 40, 1.5, 20), 1000);  // 40 moves in 5 minutes
    EXPECT_GT(lowestClockOverControls(20000, 40, 1.0, 20), 1000);   // 40 moves in 20 s
}

}  // namespace
