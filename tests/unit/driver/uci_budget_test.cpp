// The time budget of a UCI `go`: movetime, the side's clock with its increment and movestogo.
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

struct BudgetCase {
    const char* name;
    int64_t wtime, btime, winc, binc, movesToGo, moveTime;
    Colour side;
    double seconds;
};

const int64_t N = UCI_NOT_GIVEN;

// 50 ms of every clock is never planned, nor a tenth of it; movetime keeps a margin of a tenth,
// at most 50 ms.
const BudgetCase Cases[] = {
    {"movetime", N, N, N, N, 0, 1000, WHITE, 0.950},
    {"short movetime keeps a tenth", N, N, N, N, 0, 100, WHITE, 0.090},
    {"movetime 0 still answers", N, N, N, N, 0, 0, WHITE, 0.001},
    {"forty moves by default, most of the increment", 10000, 10000, 100, 100, 0, N, WHITE, 0.325},
    {"the side to move's clock", 1000, 60000, 0, 2000, 0, N, BLACK, 3.0},
    {"movestogo", 30000, 30000, N, N, 10, N, WHITE, 3.0},
    {"last move of a control keeps its reserve", 1000, 1000, N, N, 1, N, WHITE, 0.850},
    {"increment above the clock", 100, 100, 100, 100, 0, N, WHITE, 0.040},
    {"clock nearly gone", 30, 30, N, N, 0, N, WHITE, 0.001},
    {"overdrawn clock", -50, -50, N, N, 0, N, WHITE, 0.001},
    {"movetime and clock: the shorter", 10000, 10000, N, N, 0, 500, WHITE, 0.250},
    {"only the other side's clock: ours is empty", 2000, N, 100, 100, 0, N, BLACK, 0.001},
};

class UciBudgetTest : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(UciBudgetTest, Budget) {
    const BudgetCase& c = GetParam();
    UciGoRecord go = noLimits();
    go.time[WHITE] = c.wtime;
    go.time[BLACK] = c.btime;
    go.increment[WHITE] = c.winc;
    go.increment[BLACK] = c.binc;
    go.movesToGo = c.movesToGo;
    go.moveTime = c.moveTime;
    EXPECT_NEAR(uciTimeBudget(go, c.side), c.seconds, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, UciBudgetTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<BudgetCase>& test) {
                             std::string name;
                             for (const char* p = test.param.name; *p; p++)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(UciBudget, NoClockMeansNoTimeLimit) {
    UciGoRecord go = noLimits();
    go.depth = 6;
    go.nodes = 1000;
    EXPECT_EQ(uciTimeBudget(go, WHITE), NO_TIME_LIMIT);
    // Increments alone are no clock.
    go.increment[WHITE] = go.increment[BLACK] = 1000;
    EXPECT_EQ(uciTimeBudget(go, WHITE), NO_TIME_LIMIT);
}

// A whole game on the clock: every move takes its budget and a generous 40 ms more for the way to
// the interface and back, the clock gains the increment after the move. The clock never falls.
int64_t lowestClock(int64_t start, int64_t increment, int64_t movesToGo, int moves) {
    int64_t clock = start, lowest = start;
    for (int move = 0; move < moves; move++) {
        UciGoRecord go = noLimits();
        go.time[WHITE] = clock;
        go.increment[WHITE] = increment;
        go.movesToGo = movesToGo;
        const double used = uciTimeBudget(go, WHITE) * 1000.0 + 40.0;
        clock -= int64_t(used);
        lowest = std::min(lowest, clock);
        clock += increment;
        if (movesToGo == 1) clock += start;  // a fresh control after every move
    }
    return lowest;
}

TEST(UciBudget, NoGameIsLostOnTime) {
    EXPECT_GT(lowestClock(10000, 100, 0, 300), 0);   // 10 s + 0.1 s, a long game
    EXPECT_GT(lowestClock(1000, 0, 1, 100), 0);      // 1 s a move
    EXPECT_GT(lowestClock(60000, 0, 0, 100), 0);     // sudden death: the share shrinks with the clock
    EXPECT_GT(lowestClock(2000, 1000, 0, 100), 0);   // an increment as large as the clock
}

}  // namespace
