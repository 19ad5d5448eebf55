#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/movetext.h"
#include "driver/game.h"
#include "driver/state.h"
#include "driver/timecontrol.h"
#include "movegen/movegen.h"
#include "search/limits.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

// Plays a move in coordinate text on the game, "*" for the first legal one.
bool playText(const std::string& text) {
    if (text != "*") return playUserMove(text.c_str()) != 0;
    MoveList list;
    const int count = generateLegalMoves(GamePosition, GamePieceMap, list, EngineState.sideToMove,
                                         EngineState.lastMove);
    for (int i = 0; i < count; i++) {
        char move[6];
        moveText(list[i], move);
        if (playUserMove(move) != 0) return true;
    }
    return false;
}

// Runs one clock command the way the command loop hands it over: the whole line. The game's
// lines are played as the front end plays them: "new" and "setboard FEN" set a game up,
// "usermove X" plays a move the engine was sent ("usermove *" the first legal one), "engine"
// lets the engine search (one ply deep) and play its move, "ponder X" plays X as the engine's
// guess and searches on it, as pondering does, "undo" and "remove" take one and two plies back.
void runCommand(const std::string& line) {
    const char* text = line.c_str();
    if (line == "new") {
        ASSERT_TRUE(startGame(START_POSITION_LINE));
    } else if (line.compare(0, 9, "setboard ") == 0) {
        ASSERT_TRUE(startGame(text)) << line;
    } else if (line.compare(0, 9, "usermove ") == 0) {
        ASSERT_TRUE(playText(line.substr(9))) << line;
    } else if (line == "engine") {
        const Move r = searchGameMove({NO_TIME_LIMIT, 1, 0});
        ASSERT_NE(0u, r);
        playGameMove(r);
    } else if (line.compare(0, 7, "ponder ") == 0) {
        ASSERT_TRUE(playText(line.substr(7))) << line;
        searchGameMove({NO_TIME_LIMIT, 1, 0});
    } else if (line == "undo" || line == "remove") {
        ASSERT_TRUE(takeBackPlies(line == "undo" ? 1 : 2)) << line;
    } else if (line.compare(0, 5, "level") == 0)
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
    static void SetUpTestSuite() {
        initBoardTables();
        initStepTables();
        TranspositionTable.hashMegabytes = 1;
        allocateHashTable();
    }

    void SetUp() override {
        saved = EngineState;
        // No game until a test sets one up: the clock alone.
        EngineState.hasPosition = 0;
        EngineState.analyzeMode = 0;
        EngineState.movesPerControl = 0;
        EngineState.baseMinutes = 0;
        EngineState.baseSeconds = 0;
        EngineState.movesDone = 0;
        EngineState.suddenDeath = 0;
        EngineState.fixedMoveTime = 0;
        EngineState.clockSeen = 0;
        EngineState.levelWithoutTime = 0;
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
                  {"level 40 5 0", "new", "time 30000", "usermove e2e4", "usermove e7e5", "time 29200"},
                  40,
                  2,
                  (29200.0 - 100.0 * ((30000.0 - 700.0) / 39 / 100)) / 38 / 100},
        ClockCase{"ClockBelowLastBudget", {"level 40 5 0", "time 700"}, 40, 1, 7.0 / 39},
        // A control of one move: the clock less a tenth of it, move after move.
        ClockCase{"OneMovePerControl", {"level 1 1 0", "time 6000"}, 1, 0, 54.0},
        ClockCase{"OneMoveLargerClock", {"level 1 1 0", "time 30000"}, 1, 0, 270.0},
        ClockCase{"OneMoveTwice", {"level 1 1 0", "time 6000", "time 11400"}, 1, 0, 102.6},
        // A short last budget is held back whole.
        ClockCase{"OneMoveAfterASmallBudget", {"level 1 0:05 0", "time 6000"}, 1, 0, 55.0},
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

// Situations where the plain formula would squander or overdraw the clock. With no budget left
// by the formula, the clock is shared over the moves due, a second a move at most.
INSTANTIATE_TEST_SUITE_P(
    Mended, ClockFigures,
    ::testing::Values(
        ClockCase{"FloorSharesTheClock", {"level 40 5 0", "time 150"}, 40, 1, 1.5 / 39},
        ClockCase{"FloorOfEmptyClock", {"level 40 5 0", "time 0"}, 40, 1, 0.0},
        ClockCase{"FloorOfNegativeClock", {"level 40 5 0", "time -50"}, 40, 1, 0.0},
        ClockCase{"FloorNeverAboveASecond", {"level 2 10 0", "time 20000"}, 2, 1, 1.0},
        ClockCase{"SuddenDeathResumedAtOneSecond", {"level 0 1 0", "time 100"}, 40, 0, 1.0 / 40},
        ClockCase{"TimeBeforeLevel", {"time 30000"}, 0, 0, 30000.0 / 40 / 100},
        ClockCase{"SuddenDeathKeepsMovesDone", {"level 0 5 0", "time 30000", "time 30000"}, 40, 0,
                  (30000.0 - 100.0 * (30000.0 - 700.0) / 40 / 100) / 40 / 100}),
    caseName);

// Knights out and back: a game that never ends, four plies a round.
const char* const Shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};

TEST_F(TimeControlTest, RepeatingControlCyclesThroughTheMovesDue) {
    runSilently({"level 40 5 0", "new"});
    for (int move = 1; move <= 85; move++) {
        double before = EngineState.timeBudget;
        runSilently({"time 100000"});
        // 39, 38, ..., 1 for the moves of the control but its last, which starts the next count.
        const int due = 40 - move % 40;
        ASSERT_EQ(EngineState.movesDone, move % 40) << "move " << move;
        ASSERT_NEAR(EngineState.timeBudget, (100000.0 - 100.0 * before) / due / 100, 1e-9);
        runSilently({std::string("usermove ") + Shuffle[(2 * move - 2) % 4],
                     std::string("usermove ") + Shuffle[(2 * move - 1) % 4]});
    }
}

// The moves still due in the control (the divisor of the budget) at each `time` line of a game.
struct DivisorCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<int> divisors;
};

void PrintTo(const DivisorCase& c, std::ostream* os) { *os << c.name; }

std::string divisorCaseName(const ::testing::TestParamInfo<DivisorCase>& param) {
    return param.param.name;
}

class MovesDue : public TimeControlTest, public ::testing::WithParamInterface<DivisorCase> {};

TEST_P(MovesDue, FollowTheGame) {
    const DivisorCase& c = GetParam();
    std::vector<int> divisors;
    runSilently({"level 40 5 0"});
    for (const std::string& line : c.lines) {
        runSilently({line});
        if (line.compare(0, 5, "time ") == 0) divisors.push_back(EngineState.movesPerControl - EngineState.movesDone);
    }
    EXPECT_EQ(divisors, c.divisors);
}

// The opening: 1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6, sent without the clock, as an interface
// loads an opening in force mode.
#define OPENING "usermove e2e4", "usermove e7e5", "usermove g1f3", "usermove b8c6", "usermove f1b5", \
                "usermove a7a6", "usermove b5a4", "usermove g8f6"
// A middlegame with white to move and one with black to move; the move numbers of the FEN count
// for nothing, the game starts at the setup.
#define MIDGAME_WHITE "setboard r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQK2R w KQ - 4 20"
#define MIDGAME_BLACK "setboard r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQK2R b KQ - 4 20"

// The lines come in the interface's order: the clock first, then the move the engine answers,
// or straight away the engine's move (the interface's `go`).
INSTANTIATE_TEST_SUITE_P(
    Game, MovesDue,
    ::testing::Values(
        // From the start position the divisors are the control's own: 39, 38, 37, ...
        DivisorCase{"StartEngineWhite",
                    {"new", "time 30000", "engine", "time 30000", "usermove *", "engine", "time 30000",
                     "usermove *", "engine"},
                    {39, 38, 37}},
        DivisorCase{"StartEngineBlack",
                    {"new", "time 30000", "usermove e2e4", "engine", "time 30000", "usermove *", "engine",
                     "time 30000", "usermove *"},
                    {39, 38, 37}},
        // The opening's four moves a side count as the engine's: its first move is its fifth.
        DivisorCase{"OpeningEngineWhite",
                    {"new", OPENING, "time 30000", "engine", "time 30000", "usermove *", "engine"},
                    {35, 34}},
        DivisorCase{"OpeningEngineBlack",
                    {"new", OPENING, "time 30000", "usermove e1g1", "engine", "time 30000", "usermove *",
                     "engine", "time 30000", "usermove *"},
                    {35, 34, 33}},
        DivisorCase{"SetupWhiteToMove", {MIDGAME_WHITE, "time 30000", "engine", "time 30000", "usermove *"},
                    {39, 38}},
        // Black to move in the setup: the engine playing black starts with it, the engine playing
        // white after black's first move.
        DivisorCase{"SetupBlackToMoveEngineBlack",
                    {MIDGAME_BLACK, "time 30000", "engine", "time 30000", "usermove *", "engine",
                     "time 30000", "usermove *"},
                    {39, 38, 37}},
        DivisorCase{"SetupBlackToMoveEngineWhite",
                    {MIDGAME_BLACK, "time 30000", "usermove *", "engine", "time 30000", "usermove *",
                     "engine", "time 30000", "usermove *"},
                    {39, 38, 37}},
        // Black's first move comes in force mode, before the clock; then the engine moves for white.
        DivisorCase{"SetupBlackToMoveThenForcedMove",
                    {MIDGAME_BLACK, "usermove *", "time 30000", "engine", "time 30000", "usermove *"},
                    {39, 38}},
        // Take-backs count back: remove takes the engine's move and the one before it back.
        DivisorCase{"TakeBacks",
                    {"new", "time 30000", "engine", "time 30000", "usermove a7a6", "engine", "time 30000",
                     "usermove b7b6", "engine", "remove", "time 30000", "undo", "time 30000", "undo",
                     "time 30000"},
                    {39, 38, 37, 37, 38, 38}},
        // While the engine ponders, its guess at the opponent's move stands on the board; the
        // guess is taken back when another move comes.
        DivisorCase{"Pondering",
                    {"new", "time 30000", "usermove e2e4", "engine", "ponder *", "time 30000", "undo",
                     "usermove *", "engine", "ponder *", "time 30000"},
                    {39, 38, 37}}),
    divisorCaseName);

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

struct UsableClockCase {
    const char* name;
    std::vector<std::string> commands;
    bool noClock;
};

void PrintTo(const UsableClockCase& c, std::ostream* os) { *os << c.name; }

class UsableClock : public TimeControlTest, public ::testing::WithParamInterface<UsableClockCase> {};

// What counts as no clock: nothing at all (KDE Knights without a time control), a level with
// neither base nor increment (Knights' "40 moves in 10 minutes" sends level 40 0 0), and that
// level whatever time follows it. A level with a base or an increment, a time, or st is a clock.
TEST_P(UsableClock, IsToldApart) {
    runSilently(GetParam().commands);
    EXPECT_EQ(noUsableClock(), GetParam().noClock);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UsableClock,
    ::testing::Values(UsableClockCase{"Nothing", {}, true}, UsableClockCase{"SdAlone", {"sd 4"}, true},
                      UsableClockCase{"LevelWithoutTime", {"level 40 0 0"}, true},
                      UsableClockCase{"LevelWithoutTimeInSeconds", {"level 40 0:00 0"}, true},
                      UsableClockCase{"LevelWithoutIncrementGiven", {"level 40 0"}, true},
                      UsableClockCase{"LevelWithoutTimeThenTime", {"level 40 0 0", "time 6000"}, true},
                      UsableClockCase{"StAfterLevelWithoutTime", {"level 40 0 0", "st 3"}, false},
                      UsableClockCase{"LevelWithoutTimeAfterSt", {"st 3", "level 0 0 0"}, true},
                      UsableClockCase{"IncrementOnly", {"level 0 0 2"}, false},
                      UsableClockCase{"FractionalIncrementOnly", {"level 0 0 0.5"}, false},
                      UsableClockCase{"Level", {"level 40 5 0"}, false},
                      UsableClockCase{"TimeAlone", {"time 6000"}, false},
                      UsableClockCase{"StAlone", {"st 2"}, false}),
    [](const ::testing::TestParamInfo<UsableClockCase>& p) { return std::string(p.param.name); });

// Without a clock the time does not count until six iterations are complete; from then on the
// move has its seconds, counted from the search's start.
TEST_F(TimeControlTest, WithoutAClockTheTimeCountsFromDepthSix) {
    SearchLimits.timeBudget = NO_TIME_LIMIT;
    elapsedSeconds = 30.0;
    EXPECT_TRUE(startNextIterationWithoutClock(NO_CLOCK_LEAST_DEPTH - 1));
    EXPECT_EQ(SearchLimits.timeBudget, NO_TIME_LIMIT);
    EXPECT_FALSE(startNextIterationWithoutClock(NO_CLOCK_LEAST_DEPTH));
    EXPECT_EQ(SearchLimits.timeBudget, NO_CLOCK_SECONDS);
    elapsedSeconds = 0.5;
    SearchLimits.timeBudget = NO_TIME_LIMIT;
    EXPECT_TRUE(startNextIterationWithoutClock(NO_CLOCK_LEAST_DEPTH + 2));
    EXPECT_EQ(SearchLimits.timeBudget, NO_CLOCK_SECONDS);
    elapsedSeconds = 0.0;
    SearchLimits = START_SEARCH_LIMITS;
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
