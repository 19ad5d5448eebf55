// The console self-tests that end the program.
#include <gtest/gtest.h>

#include <string>

#include "e2e/engine_programs.h"

class SelfTest : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Programs, SelfTest, BothPrograms(), ProgramName);

TEST_P(SelfTest, PerftCountsDepthSixAndEndsTheProgram) {
    // Anything after perft must go unread: the program ends with the count.
    SessionResult r = runSession(GetParam(), "xboard\nperft\nprotover 2\n", 300000);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitStatus, 0);
    const std::string startDiagram =
        "###ABCDEFGH###\n#8 rnbqkbnr\n#7 pppppppp\n#6 --------\n#5 --------\n"
        "#4 --------\n#3 --------\n#2 PPPPPPPP\n#1 RNBQKBNR\n";
    EXPECT_EQ(afterBanner(r.output),
              "> feature done=0\nDoing Perft depth 6:\n" + startDiagram + "Nodecount:119060324 \n");
}
