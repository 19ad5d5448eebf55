// The xboard clock in a game: the engine's clock kept here as an interface keeps it, the time each
// move took taken off it. The times are printed as figures, not judged: the machine may be loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "e2e/engine_programs.h"
#include "e2e/game_mirror.h"
#include "e2e/interface_game.h"

namespace {

class ClockGame : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { initMirrorTables(); }
};

INSTANTIATE_TEST_SUITE_P(Programs, ClockGame, BothPrograms(), ProgramName);

// A game resumed with one second left in a one-minute sudden death: the opening comes in force
// mode, then the engine plays white against a random mover, each move on what is left of the
// second. That second once went in halves (508, 248, 123 ms ...), and the game was lost on time
// within twenty plies; shared over the moves to come, it lasts.
TEST_P(ClockGame, ResumedWithOneSecondLeftOfSuddenDeath) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    MirrorGame game;
    ASSERT_TRUE(setupMirror(game, START_FEN));
    std::string lines = "new\nlevel 0 1 0\nforce\n";
    for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"}) {
        ASSERT_TRUE(playMirrorMove(game, m));
        lines += std::string("usermove ") + m + "\n";
    }
    s.exchange(lines);

    std::mt19937 random(20);
    long clock = 100;  // centiseconds, as `time` gives them
    std::vector<long long> took;
    std::string trigger = "go\n";
    while (took.size() < 20) {
        const long long start = monotonicMilliseconds();
        const std::string out =
            s.exchange("time " + std::to_string(std::max(clock, 1L)) + "\notim 3000\n" + trigger);
        const long long ms = monotonicMilliseconds() - start;
        const std::vector<std::string> moves = moveLines(out);
        ASSERT_EQ(1u, moves.size()) << out;
        ASSERT_TRUE(contains(generatorMoveTexts(game), moves[0])) << out;
        ASSERT_TRUE(playMirrorMove(game, moves[0]));
        took.push_back(ms);
        clock -= long(ms / 10);
        const std::vector<std::string> replies = rulesMoveTexts(game);
        if (replies.empty()) break;  // the random mover is mated or stalemated
        const std::string reply = replies[random() % replies.size()];
        ASSERT_TRUE(playMirrorMove(game, reply));
        if (generatorMoveTexts(game).empty()) break;  // the engine is mated or stalemated
        trigger = "usermove " + reply + "\n";
    }
    long long total = 0, longest = 0;
    for (long long ms : took) {
        total += ms;
        longest = std::max(longest, ms);
    }
    std::printf("[%s] one second left of a 1-minute sudden death: %zu moves, %lld ms in all, "
                "the longest %lld ms, %ld cs left\n",
                ProgramName(::testing::TestParamInfo<const char*>(GetParam(), 0)).c_str(),
                took.size(), total, longest, clock);
    RecordProperty("moves", int(took.size()));
    RecordProperty("total_ms", int(total));
    RecordProperty("longest_ms", int(longest));
    EXPECT_TRUE(s.quit());
}

// Interfaces that keep no clock: KDE Knights sends only `xboard` and bare moves, or with its
// "40 moves in 10 minutes" `level 40 0 0`. The engine then thinks a few seconds a move, never less
// deep than six plies, and `sd` still limits the depth: with sd 7 every move is searched to seven.
TEST_P(ClockGame, WithoutAClockEveryMoveIsSearchedDeep) {
    for (const char* settings : {"", "level 40 0 0\n", "level 40 0 0\ntime 6000\notim 6000\n"}) {
        SCOPED_TRACE(settings);
        XboardSession s(GetParam());
        ASSERT_TRUE(s.ok());
        MirrorGame game;
        ASSERT_TRUE(setupMirror(game, START_FEN));
        s.exchange(std::string(settings) + "sd 7\n");
        for (const char* m : {"e2e4", "d2d4"}) {
            ASSERT_TRUE(playMirrorMove(game, m));
            const std::string out = s.exchange(std::string(m) + "\n");
            EXPECT_EQ(deepestLine(out), 7) << out;
            const size_t at = out.rfind("\nmove ");
            ASSERT_NE(at, std::string::npos) << out;
            const std::string reply = out.substr(at + 6, out.find('\n', at + 1) - at - 6);
            ASSERT_TRUE(playMirrorMove(game, reply)) << out;
        }
        EXPECT_TRUE(s.quit());
    }
}

}  // namespace
