#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/state.h"
#include "driver/timecontrol.h"

namespace {

// Runs one clock command the way the command loop hands it over: the whole line.
void runCommand(const std::string& line) {
    const char* text = line.c_str();
    if (line.compare(0, 5, "level") == 0)
        handleLevel(text);
    else if (line.compare(0, 4, "time") == 0)
        handleTime(text);
    else if (line.compare(0, 4, "otim") == 0)
        handleOtim(text);
    else if (line.compare(0, 2, "sd") == 0)
        handleSd(text);
    else if (line.compare(0, 2, "st") == 0)
        handleSt(text);
    else
        FAIL() << "not a clock command: " << line;
}

class TimeControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = EngineState;
        EngineState.movesPerControl = 0;
        EngineState.baseMinutes = 0;
        EngineState.baseSeconds = 0;
        EngineState.movesDone = 0;
        EngineState.suddenDeath = 0;
        EngineState.fixedMoveTime = 0;
        EngineState.ownClock = 0.0;
        EngineState.timeBudget = 0.0;
        EngineState.maxDepth = DEFAULT_MAX_DEPTH;
    }
    void TearDown() override { EngineState = saved; }

    void runSilently(const std::vector<std::string>& lines) {
        testing::internal::CaptureStdout();
        for (const std::string& line : lines) runCommand(line);
        output = testing::internal::GetCapturedStdout();
    }

    EngineStateRecord saved;
    std::string output;
};

struct ClockCase {
    const char* name;
    std::vector<std::string> commands;
    int movesPerControl;
    int movesDone;
    double timeBudget;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

std::string caseName(const ::testing::TestParamInfo<ClockCase>& param) {
    return param.param.name;
}

class ClockFigures : public TimeControlTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockFigures, GiveTheBudget) {
    const ClockCase& c = GetParam();
    runSilently(c.commands);
    EXPECT_EQ(EngineState.movesPerControl, c.movesPerControl);
    EXPECT_EQ(EngineState.movesDone, c.movesDone);
    EXPECT_NEAR(EngineState.timeBudget, c.timeBudget, 1e-9);
    EXPECT_EQ(output, "");
}

// The figures of repeating and sudden-death controls.
INSTANTIATE_TEST_SUITE_P(
    Level, ClockFigures,
    ::testing::Values(
        ClockCase{"FortyInFive", {"level 40 5 0"}, 40, 0, 7.0},
        ClockCase{"SuddenDeathFive", {"level 0 5 0"}, 40, 0, 7.0},
        ClockCase{"MinutesAndSeconds", {"level 40 5:30 0"}, 40, 0, 8.0},
        ClockCase{"UnderASecondAMove", {"level 40 0:30 0"}, 40, 0, 0.0},
        ClockCase{"ZeroPaddedSeconds", {"level 1 1:08 0"}, 1, 0, 68.0},
        ClockCase{"FirstTime", {"level 40 5 0", "time 30000"}, 40, 1, (30000.0 - 700.0) / 39 / 100},
        ClockCase{"SecondTime",
                  {"level 40 5 0", "time 30000", "time 29200"},
                  40,
                  2,
                  (29200.0 - 100.0 * ((30000.0 - 700.0) / 39 / 100)) / 38 / 100},
        ClockCase{"ClockBelowLastBudget", {"level 40 5 0", "time 700"}, 40, 1, 1.0},
        ClockCase{"OneMovePerControl", {"level 1 1 0", "time 30000"}, 1, 0, 240.0},
        ClockCase{"OneMoveTwice", {"level 1 1 0", "time 30000", "time 30000"}, 1, 0, 60.0},
        ClockCase{"OtimChangesNothing", {"level 40 5 0", "otim 12345"}, 40, 0, 7.0}),
    caseName);

// A fixed time per move: a little under it, whatever the clock says, until the next level or st.
INSTANTIATE_TEST_SUITE_P(
    FixedTime, ClockFigures,
    ::testing::Values(
        ClockCase{"HalfASecondUnder", {"level 40 5 0", "st 180", "time 18000", "otim 18000"}, 40, 0, 179.5},
        ClockCase{"ATenthUnderWhenShort", {"st 2", "time 200", "time 150"}, 0, 0, 1.8},
        ClockCase{"NextStReplacesIt", {"st 180", "st 30"}, 0, 0, 29.5},
        ClockCase{"LevelEndsIt", {"st 180", "level 40 5 0", "time 30000"}, 40, 1, (30000.0 - 700.0) / 39 / 100}),
    caseName);

TEST(ClockFigureValues, MatchThePublishedDecimals) {
    EXPECT_NEAR((30000.0 - 700.0) / 39 / 100, 7.5128, 1e-4);
    EXPECT_NEAR((29200.0 - 751.28205128) / 38 / 100, 7.4865, 1e-4);
}

// Situations where the plain formula would squander or overdraw the clock.
INSTANTIATE_TEST_SUITE_P(
    Mended, ClockFigures,
    ::testing::Values(
        ClockCase{"FloorIsHalfTheClock", {"level 40 5 0", "time 150"}, 40, 1, 0.75},
        ClockCase{"FloorOfEmptyClock", {"level 40 5 0", "time 0"}, 40, 1, 0.0},
        ClockCase{"TimeBeforeLevel", {"time 30000"}, 0, 0, 30000.0 / 40 / 100},
        ClockCase{"SuddenDeathKeepsMovesDone", {"level 0 5 0", "time 30000", "time 30000"}, 40, 0,
                  (30000.0 - 100.0 * (30000.0 - 700.0) / 40 / 100) / 40 / 100}),
    caseName);

TEST_F(TimeControlTest, RepeatingControlCyclesThroughTheMovesDue) {
    runSilently({"level 40 5 0"});
    for (int move = 1; move <= 39; move++) {
        double before = EngineState.timeBudget;
        runSilently({"time 100000"});
        ASSERT_EQ(EngineState.movesDone, move);
        ASSERT_NEAR(EngineState.timeBudget, (100000.0 - 100.0 * before) / (40 - move) / 100, 1e-9);
    }
    // The 39th time command spread the clock over one move; the next control starts again.
    runSilently({"time 100000"});
    EXPECT_EQ(EngineState.movesDone, 0);
}

TEST_F(TimeControlTest, SuddenDeathAlwaysSpreadsOverFortyMoves) {
    runSilently({"level 0 5 0"});
    for (int move = 1; move <= 45; move++) {
        double before = EngineState.timeBudget;
        runSilently({"time 30000"});
        ASSERT_NEAR(EngineState.timeBudget, (30000.0 - 100.0 * before) / 40 / 100, 1e-9)
            << "after " << move << " time commands";
        ASSERT_LT(EngineState.timeBudget, 10.0);
    }
}

TEST_F(TimeControlTest, TimeBeforeLevelNeverDividesByZero) {
    for (int move = 0; move < 50; move++) runSilently({"time 6000"});
    EXPECT_TRUE(std::isfinite(EngineState.timeBudget));
    EXPECT_GT(EngineState.timeBudget, 0.0);
    EXPECT_LT(EngineState.timeBudget, 60.0 / 40 + 1e-9);
}

TEST_F(TimeControlTest, LevelAfterSuddenDeathRepeatsAgain) {
    runSilently({"level 0 5 0", "time 30000", "level 40 5 0", "time 30000"});
    EXPECT_EQ(EngineState.movesDone, 1);
    EXPECT_NEAR(EngineState.timeBudget, (30000.0 - 700.0) / 39 / 100, 1e-9);
}

TEST_F(TimeControlTest, SdSetsTheDepthLimit) {
    runSilently({"sd 1"});
    EXPECT_EQ(EngineState.maxDepth, 1);
    runSilently({"sd 0"});
    EXPECT_EQ(EngineState.maxDepth, 0);
    runSilently({"sd 12"});
    EXPECT_EQ(EngineState.maxDepth, 12);
}

class UnreadableCommand : public TimeControlTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnreadableCommand, ChangesNothing) {
    runSilently({"level 40 5:30 0", "time 30000", "sd 7"});
    EngineStateRecord before = EngineState;
    runSilently({GetParam()});
    EXPECT_EQ(EngineState.movesPerControl, before.movesPerControl);
    EXPECT_EQ(EngineState.baseMinutes, before.baseMinutes);
    EXPECT_EQ(EngineState.baseSeconds, before.baseSeconds);
    EXPECT_EQ(EngineState.movesDone, before.movesDone);
    EXPECT_EQ(EngineState.suddenDeath, before.suddenDeath);
    EXPECT_EQ(EngineState.ownClock, before.ownClock);
    EXPECT_EQ(EngineState.timeBudget, before.timeBudget);
    EXPECT_EQ(EngineState.maxDepth, before.maxDepth);
    EXPECT_EQ(EngineState.fixedMoveTime, before.fixedMoveTime);
    // A comment line, so that an interface shows it and plays on.
    EXPECT_EQ(output.rfind("# ", 0), 0u) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, UnreadableCommand,
    ::testing::Values("level", "level x y", "level 40", "level 40 abc 0", "level 40 5:x 0",
                      "level -1 5 0", "level 40 -5 0",
                      "level 40 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa 0",
                      "time", "time abc", "time nan", "time inf", "otim x", "sd", "sd x", "st", "st x",
                      "st 0", "st -3", "st inf"));

}  // namespace
