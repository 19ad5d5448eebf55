// A UCI engine as a child process: our own program, searched by nodes so the answers are fixed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/board.h"
#include "analysis/engine.h"

namespace {

EngineConfig ourEngine() {
    EngineConfig config;
    config.command = VORNIX64_PATH;
    config.hashMb = 16;
    config.threads = 1;
    return config;
}

TEST(EngineProcess, SearchesAPositionAndReportsTheLastLine) {
    UciEngine engine;
    ASSERT_TRUE(startEngine(engine, ourEngine())) << engine.lastError;
    EXPECT_NE(engine.name.find("Vornix"), std::string::npos) << engine.name;
    ASSERT_TRUE(startEngineGame(engine));
    SearchBudget budget;
    budget.nodes = 20000;
    EngineAnswer answer;
    // White mates in one: Ra8#.
    ASSERT_TRUE(searchPosition(engine, "6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", {}, budget, answer));
    EXPECT_EQ(answer.bestMove, "a1a8");
    ASSERT_TRUE(answer.hasScore);
    EXPECT_TRUE(answer.score.mate);
    EXPECT_EQ(answer.score.value, 1);
    ASSERT_FALSE(answer.pv.empty());
    EXPECT_EQ(answer.pv[0], "a1a8");
    // Moves after the FEN are played by the engine: black to move is mated after them.
    ASSERT_TRUE(searchPosition(engine, START_FEN, {"f2f3", "e7e5", "g2g4"}, budget, answer));
    EXPECT_EQ(answer.bestMove, "d8h4");
    stopEngine(engine);
    EXPECT_EQ(engine.pid, -1);
}

TEST(EngineProcess, ProgramThatIsNoEngineFailsToStart) {
    EngineConfig config = ourEngine();
    config.command = "/bin/false";
    UciEngine engine;
    EXPECT_FALSE(startEngine(engine, config));
    EXPECT_NE(engine.lastError.find("did not start"), std::string::npos) << engine.lastError;
    config.command = "/nonexistent/engine";
    EXPECT_FALSE(startEngine(engine, config));
}

TEST(EngineProcess, InfoLinesGiveScoresButNotBounds) {
    EngineAnswer answer;
    readInfoLine("info depth 7 seldepth 9 score cp 31 nodes 1234 time 20 pv e2e4 e7e5", answer);
    EXPECT_EQ(answer.depth, 7);
    EXPECT_EQ(answer.nodes, 1234);
    EXPECT_TRUE(answer.hasScore);
    EXPECT_EQ(answer.score.value, 31);
    EXPECT_EQ(answer.pv, (std::vector<std::string>{"e2e4", "e7e5"}));
    readInfoLine("info depth 8 score cp 90 lowerbound nodes 2000 pv d2d4", answer);
    EXPECT_EQ(answer.score.value, 31);
    readInfoLine("info depth 8 multipv 2 score cp -50 pv a2a3", answer);
    EXPECT_EQ(answer.score.value, 31);
    EXPECT_EQ(answer.pv[0], "d2d4");
    readInfoLine("info depth 9 score mate -3 pv g1f3", answer);
    EXPECT_TRUE(answer.score.mate);
    EXPECT_EQ(answer.score.value, -3);
    readInfoLine("info string score cp 500", answer);
    EXPECT_EQ(answer.score.value, -3);
}

}  // namespace
