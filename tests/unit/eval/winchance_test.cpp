// The winning-chance curves: their shape, whatever the fitted constants are.
#include <gtest/gtest.h>

#include <climits>

#include "board/types.h"
#include "eval/winchance.h"

namespace {

TEST(WinChance, EvenScoreIsEvenAndTheCurveIsOddAndRising) {
    EXPECT_DOUBLE_EQ(winningChances(0), 0.0);
    double previous = -1.0;
    for (int cp = -3000; cp <= 3000; cp += 25) {
        const double w = winningChances(cp);
        EXPECT_GT(w, previous) << cp;
        EXPECT_LT(w, 1.0) << cp;
        EXPECT_NEAR(w, -winningChances(-cp), 1e-12) << cp;
        previous = w;
    }
}

TEST(WinChance, WdlSumsTo1000AndMirrorsTheScore) {
    int previousWin = -1;
    for (int cp = -2000; cp <= 2000; ++cp) {
        const WdlRecord r = wdlOfScore(cp);
        ASSERT_EQ(r.win + r.draw + r.loss, 1000) << cp;
        ASSERT_GE(r.draw, 0) << cp;
        ASSERT_GE(r.win, previousWin) << cp;
        previousWin = r.win;
        const WdlRecord m = wdlOfScore(-cp);
        // Rounding may put the odd per mille on either side of a mirrored pair.
        ASSERT_NEAR(r.win, m.loss, 1) << cp;
        ASSERT_NEAR(r.loss, m.win, 1) << cp;
    }
    const WdlRecord even = wdlOfScore(0);
    EXPECT_EQ(even.win, even.loss);
    EXPECT_GT(even.draw, 0);
}

TEST(WinChance, ExtremeScoresAreWonOrLost) {
    struct Case {
        int cp;
        int win, draw, loss;
    };
    const Case cases[] = {
        {MATE_SCORE, 1000, 0, 0},
        {-MATE_SCORE, 0, 0, 1000},
        {INT_MAX, 1000, 0, 0},
        {INT_MIN, 0, 0, 1000},
    };
    for (const Case& c : cases) {
        const WdlRecord r = wdlOfScore(c.cp);
        EXPECT_EQ(r.win, c.win) << c.cp;
        EXPECT_EQ(r.draw, c.draw) << c.cp;
        EXPECT_EQ(r.loss, c.loss) << c.cp;
    }
    EXPECT_NEAR(winningChances(INT_MAX), 1.0, 1e-6);
    EXPECT_NEAR(winningChances(INT_MIN), -1.0, 1e-6);
}

}  // namespace
