// The strength levels' plans and the choice by lot among the best root lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "book/book.h"
#include "search/strength.h"

namespace {

class StrengthTest : public ::testing::Test {
protected:
    void SetUp() override { resetStrength(); }
    void TearDown() override { resetStrength(); }
};

TEST_F(StrengthTest, WeakerLevelsSearchLessAndChooseMoreWidely) {
    StrengthPlan last = strengthPlan(STRENGTH_MIN_ELO);
    EXPECT_GE(last.nodeLimit, 100u);
    for (int elo = STRENGTH_MIN_ELO + 50; elo < STRENGTH_FULL_ELO; elo += 50) {
        const StrengthPlan p = strengthPlan(elo);
        EXPECT_GT(p.nodeLimit, last.nodeLimit) << elo;
        EXPECT_LE(p.window, last.window) << elo;
        EXPECT_LE(p.temperature, last.temperature) << elo;
        EXPECT_GE(p.temperature, 1) << elo;
        EXPECT_GE(p.lineCount, 2) << elo;
        // Never so wide that a minor piece is given away for nothing.
        EXPECT_LT(p.window, 300) << elo;
        last = p;
    }
    // Outside the levels offered the nearest level's plan.
    EXPECT_EQ(strengthPlan(0).nodeLimit, strengthPlan(STRENGTH_MIN_ELO).nodeLimit);
}

TEST_F(StrengthTest, LimitWeakensOnlyBelowFullStrength) {
    EXPECT_FALSE(strengthLimited());
    setStrength(1, 1200);
    EXPECT_TRUE(strengthLimited());
    setStrength(1, STRENGTH_FULL_ELO);
    EXPECT_FALSE(strengthLimited());
    setStrength(1, 99999);
    EXPECT_EQ(Strength.elo, STRENGTH_FULL_ELO);
    setStrength(0, 1000);
    EXPECT_FALSE(strengthLimited());
    EXPECT_EQ(Strength.elo, 1000);
}

// The lines a search might rank (best first), and how often each is drawn in many draws.
std::vector<int> drawCounts(const std::vector<int>& scores, const StrengthPlan& plan, int draws) {
    std::vector<int> counts(scores.size(), 0);
    for (int i = 0; i < draws; i++) counts[size_t(chooseLimitedLine(scores.data(), int(scores.size()), plan))]++;
    return counts;
}

TEST_F(StrengthTest, ChoiceStaysInTheWindowAndFavoursTheBest) {
    setStrengthSeed(12345);
    startStrengthGame();
    const StrengthPlan plan = {1000, 4, 100, 40};
    // A queen up for the best line: nothing else is ever played.
    const std::vector<int> queen = drawCounts({950, 40, 35, 30}, plan, 500);
    EXPECT_EQ(queen[0], 500);
    // Close lines share the draws, the best the most; one past the window never.
    const std::vector<int> close = drawCounts({30, 20, -40, -71}, plan, 4000);
    EXPECT_GT(close[0], close[1]);
    EXPECT_GT(close[1], close[2]);
    EXPECT_GT(close[2], 0);
    EXPECT_EQ(close[3], 0);
    // One line only: always it.
    const int only[1] = {5};
    EXPECT_EQ(chooseLimitedLine(only, 1, plan), 0);
}

TEST_F(StrengthTest, TheSameSeedDrawsTheSameGameAndAnotherSeedAnother) {
    const StrengthPlan plan = {1000, 4, 200, 100};
    const std::vector<int> scores = {10, 5, 0, -5};
    // The lines drawn over twelve moves of a game from seed.
    const auto game = [&](uint32_t seed) {
        setStrengthSeed(seed);
        startStrengthGame();
        std::vector<int> drawn;
        for (int move = 0; move < 12; move++) drawn.push_back(chooseLimitedLine(scores.data(), 4, plan));
        return drawn;
    };
    std::vector<std::vector<int>> first, again;
    for (uint32_t seed = 1; seed <= 8; seed++) first.push_back(game(seed));
    for (uint32_t seed = 1; seed <= 8; seed++) again.push_back(game(seed));
    EXPECT_EQ(first, again);
    int differing = 0;
    for (size_t i = 1; i < first.size(); i++) differing += first[i] != first[0];
    EXPECT_GT(differing, 0);
    // Seed 0: each game a seed of its own, never 0.
    setStrengthSeed(0);
    startStrengthGame();
    EXPECT_NE(Strength.gameSeed, 0u);
}

// The thinking times come from a generator of their own: drawing them, or not, leaves the moves
// drawn from a seed as they are; the times themselves come again from the seed too.
TEST_F(StrengthTest, ThinkingTimesComeFromTheSeedAndLeaveTheMovesAlone) {
    const StrengthPlan plan = {1000, 4, 200, 100};
    const std::vector<int> scores = {10, 5, 0, -5};
    const auto game = [&](bool withTimes, std::vector<double>* shares) {
        setStrengthSeed(31);
        startStrengthGame();
        std::vector<int> drawn;
        for (int move = 0; move < 40; move++) {
            drawn.push_back(chooseLimitedLine(scores.data(), 4, plan));
            if (withTimes) shares->push_back(drawThinkingShare());
        }
        return drawn;
    };
    std::vector<double> shares, again;
    const std::vector<int> moves = game(true, &shares);
    EXPECT_EQ(game(false, nullptr), moves);
    EXPECT_EQ(game(true, &again), moves);
    EXPECT_EQ(again, shares);
    for (double s : shares) {
        EXPECT_GE(s, THINKING_SHARE_LEAST);
        EXPECT_LT(s, 1.0);
    }
    EXPECT_LT(*std::min_element(shares.begin(), shares.end()), 0.5);
    EXPECT_GT(*std::max_element(shares.begin(), shares.end()), 0.7);
}

// The weaker the level, the fewer plies the book answers; from STRENGTH_FULL_BOOK_ELO on, all of them.
TEST_F(StrengthTest, BookDepthGrowsWithTheLevel) {
    EXPECT_EQ(strengthBookPlies(STRENGTH_MIN_ELO), 4);
    int last = 0;
    for (int elo = STRENGTH_MIN_ELO; elo < STRENGTH_FULL_BOOK_ELO; elo += 25) {
        const int plies = strengthBookPlies(elo);
        EXPECT_GE(plies, last) << elo;
        EXPECT_LE(plies, 17) << elo;
        last = plies;
    }
    EXPECT_EQ(strengthBookPlies(STRENGTH_FULL_BOOK_ELO), BOOK_MAX_PLY + 1);
    EXPECT_EQ(strengthBookPlies(STRENGTH_FULL_ELO), BOOK_MAX_PLY + 1);
}

}  // namespace
