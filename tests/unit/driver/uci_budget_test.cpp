// The time plan of a UCI `go`: movetime, the side's clock with its increment and movestogo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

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

// On the clock: 20 ms of lag and a twentieth of the clock are never planned; the rest is shared
// over movestogo (30 moves without it), plus the increment, less the lag; the maximum is four
// optimums, at most a part of the clock that grows as the control's end nears. movetime keeps a
// margin of a tenth, at most 50 ms.
const PlanCase Cases[] = {
    {"movetime", N, N, N, N, 0, 1000, WHITE, 0.950, 0.950, 0},
    {"short movetime keeps a tenth", N, N, N, N, 0, 100, WHITE, 0.090, 0.090, 0},
    {"movetime 0 still answers", N, N, N, N, 0, 0, WHITE, 0.001, 0.001, 0},
    {"thirty moves by default, the increment", 10000, 10000, 100, 100, 0, N, WHITE, 0.396, 1.584, 1},
    {"the side to move's clock", 1000, 60000, 0, 2000, 0, N, BLACK, 3.8793333, 15.5173333, 1},
    {"movestogo", 30000, 30000, N, N, 10, N, WHITE, 2.828, 9.968, 1},
    {"last move of a control", 1000, 1000, N, N, 1, N, WHITE, 0.744, 0.744, 1},
    {"increment above the clock", 100, 100, 100, 100, 0, N, WHITE, 0.02375, 0.02375, 1},
    {"one second and a hundredth", 1000, 1000, 10, 10, 0, N, WHITE, 0.021, 0.084, 1},
    {"clock nearly gone", 30, 30, N, N, 0, N, WHITE, 0.001, 0.0026917, 1},
    {"overdrawn clock", -50, -50, N, N, 0, N, WHITE, 0.001, 0.001, 1},
    {"movetime and clock: the shorter of each", 10000, 10000, N, N, 0, 500, WHITE, 0.296, 0.450, 1},
    {"only the other side's clock: ours is empty", 2000, N, 100, 100, 0, N, BLACK, 0.001, 0.001, 1},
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

}  // namespace
