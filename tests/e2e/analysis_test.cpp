// Analysis as a person reads it: the whole expected line in xboard's analyze mode and in the lines
// posted while pondering, mates as the protocol writes them (100000 + N), and the thinking lines
// of the engine's own moves as they always were (one move).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/engine_programs.h"
#include "e2e/game_mirror.h"
#include "e2e/interface_game.h"

namespace {

const char* const MIDDLEGAME = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

// The words of a line.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// The moves of the line, played in turn from fen by the rules of chess: the number that were legal.
int legalInTurn(const std::string& fen, const std::vector<std::string>& moves) {
    MirrorGame game;
    if (!setupMirror(game, fen)) return -1;
    int n = 0;
    for (const std::string& m : moves) {
        if (!playMirrorMove(game, m)) break;
        n++;
    }
    return n;
}

// The xboard thinking lines of out: DEPTH SCORE TIME NODES and what follows.
struct ThinkingLine {
    int depth;
    long score;
    std::vector<std::string> moves;
};
std::vector<ThinkingLine> thinkingLines(const std::string& out) {
    std::vector<ThinkingLine> lines;
    for (const std::string& l : splitLines(out)) {
        const std::vector<std::string> w = words(l);
        if (w.size() < 5 || w[0].find_first_not_of("0123456789") != std::string::npos) continue;
        lines.push_back({std::stoi(w[0]), std::stol(w[1]), std::vector<std::string>(w.begin() + 4, w.end())});
    }
    return lines;
}

class AnalysisTest : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { initMirrorTables(); }

    // Analyses fen in xboard mode until a line of the next depth comes: the lines read, the last
    // of them the iteration line of depth (a fail high at a depth comes before its iteration line).
    std::vector<ThinkingLine> analyse(const std::string& fen, int depth) {
        XboardSession s(GetParam());
        EXPECT_TRUE(s.ok());
        EngineProcess& e = s.engine();
        // In one write, as interfaces send them.
        e.send("protover 2\npost\nforce\nsetboard " + fen + "\nanalyze\n");
        bool found = false;
        const std::string out = e.readUntil("\n" + std::to_string(depth + 1) + " ", 60000, &found);
        EXPECT_TRUE(found) << out;
        e.send("exit\n");
        EXPECT_TRUE(s.quit());
        return upToDepth(thinkingLines(out), depth);
    }

    static std::vector<ThinkingLine> upToDepth(std::vector<ThinkingLine> lines, int depth) {
        while (!lines.empty() && lines.back().depth != depth) lines.pop_back();
        return lines;
    }
};

INSTANTIATE_TEST_SUITE_P(Programs, AnalysisTest, BothPrograms(), ProgramName);

TEST_P(AnalysisTest, AnalyzeShowsTheWholeLineLegalInTurn) {
    const std::vector<ThinkingLine> lines = analyse(MIDDLEGAME, 9);
    ASSERT_FALSE(lines.empty());
    const ThinkingLine& last = lines.back();
    EXPECT_EQ(9, last.depth);
    EXPECT_GE(last.moves.size(), 5u);
    for (const ThinkingLine& l : lines)
        EXPECT_EQ(int(l.moves.size()), legalInTurn(MIDDLEGAME, l.moves)) << l.depth;
}

// Mate in N is 100000 + N, mated in N is -100000 - N, and the line ends in that mate.
TEST_P(AnalysisTest, AnalyzeWritesMatesAsTheProtocolRecommends) {
    const struct {
        const char* fen;
        long score;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 100001},
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 100003},
        {"k7/8/2K5/8/8/8/8/1R6 b - - 0 1", -100003},
    };
    for (const auto& c : cases) {
        const std::vector<ThinkingLine> lines = analyse(c.fen, 10);
        ASSERT_FALSE(lines.empty()) << c.fen;
        const ThinkingLine& last = lines.back();
        EXPECT_EQ(c.score, last.score) << c.fen;
        const long moves = c.score > 0 ? c.score - 100000 : -100000 - c.score;
        EXPECT_EQ(size_t(c.score > 0 ? 2 * moves - 1 : 2 * moves), last.moves.size()) << c.fen;
        EXPECT_EQ(int(last.moves.size()), legalInTurn(c.fen, last.moves)) << c.fen;
    }
}

// The info lines of a UCI `go depth D` of fen, as the xboard lines: depth, score (a mate in N as
// 100000 + N, mated in N as -100000 - N) and the pv.
std::vector<ThinkingLine> uciLines(const char* program, const std::string& fen, int depth) {
    TempDir dir;
    EngineProcess e(program, dir.path());
    e.send("uci\nposition fen " + fen + "\ngo depth " + std::to_string(depth) + "\n");
    bool found = false;
    const std::string out = e.readUntil("bestmove ", 60000, &found);
    EXPECT_TRUE(found) << out;
    e.send("quit\n");
    std::vector<ThinkingLine> lines;
    for (const std::string& l : splitLines(out)) {
        const std::vector<std::string> w = words(l);
        auto at = [&w](const std::string& word) { return std::find(w.begin(), w.end(), word) - w.begin(); };
        const size_t d = at("depth"), score = at("score"), pv = at("pv");
        if (w.empty() || w[0] != "info" || pv >= w.size() || score + 2 >= w.size() || d + 1 >= w.size()) continue;
        long value = std::stol(w[score + 2]);
        if (w[score + 1] == "mate") value = value > 0 ? 100000 + value : -100000 + value;
        lines.push_back({std::stoi(w[d + 1]), value, std::vector<std::string>(w.begin() + pv + 1, w.end())});
    }
    return lines;
}

// Every line shown, in xboard's analyze mode and over UCI: its moves legal in turn, at least half
// its depth of them unless the game ends in them, and a mate's score the distance of its line,
// which ends in that mate. In xboard's analysis no depth shows two lines: a root move's fail high,
// whose line and score the search does not know yet, is left out. Here analysis showed
// "3 -274 0 3020 f6d6", "5 6 2 48186 g5f6" and, at a mate, "4 -29000 0 405 g8h8"; depth 8 of the
// last case once showed three moves.
TEST_P(AnalysisTest, EveryLineShownHoldsHalfItsDepthInBothProtocols) {
    const struct {
        const char* fen;
        int depth;
    } cases[] = {
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 7},  // mate in 3
        {"rnbqk2r/ppp1bppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR w KQkq - 3 5", 7},
        {"6k1/8/6K1/8/8/8/8/1R6 b - - 0 1", 7},  // mated in 2
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 8},
    };
    for (const auto& c : cases) {
        const std::vector<ThinkingLine> xboard = analyse(c.fen, c.depth);
        const std::vector<ThinkingLine> uci = uciLines(GetParam(), c.fen, c.depth);
        ASSERT_FALSE(xboard.empty()) << c.fen;
        ASSERT_FALSE(uci.empty()) << c.fen;
        for (size_t i = 1; i < xboard.size(); i++) EXPECT_LT(xboard[i - 1].depth, xboard[i].depth) << c.fen;
        for (const std::vector<ThinkingLine>* shown : {&xboard, &uci}) {
            const char* protocol = shown == &xboard ? "xboard" : "uci";
            for (const ThinkingLine& l : *shown) {
                MirrorGame game;
                ASSERT_TRUE(setupMirror(game, c.fen));
                size_t legal = 0;
                for (const std::string& m : l.moves) {
                    if (!playMirrorMove(game, m)) break;
                    legal++;
                }
                const bool gameEnds = rulesMoveTexts(game).empty();
                EXPECT_EQ(l.moves.size(), legal) << protocol << " " << c.fen << " depth " << l.depth;
                EXPECT_TRUE(2 * l.moves.size() >= size_t(l.depth) || gameEnds)
                    << protocol << " " << c.fen << " depth " << l.depth << ": " << l.moves.size();
                if (l.score >= 100000 || l.score <= -100000) {
                    const long n = l.score > 0 ? l.score - 100000 : -100000 - l.score;
                    EXPECT_EQ(size_t(l.score > 0 ? 2 * n - 1 : 2 * n), l.moves.size()) << protocol << " " << c.fen;
                    EXPECT_TRUE(gameEnds) << protocol << " " << c.fen;
                }
            }
        }
    }
}

// A mate the search found but could not count shows at the mate bound, in analysis and in the
// lines of the engine's own moves: never as a score just under it. Here depth 10 showed 28981.
TEST_P(AnalysisTest, NoScoreJustUnderTheMateBound) {
    const std::string fen = "rnbr4/3pkn2/pppb4/3B2pp/3PP1P1/P1PK3N/QP3R1P/RNB5 w - - 7 23";
    std::vector<ThinkingLine> lines = analyse(fen, 10);
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    const std::string out = s.exchange("post\nst 100\nsd 10\nforce\nsetboard " + fen + "\ngo\n");
    const std::vector<ThinkingLine> own = thinkingLines(out);
    ASSERT_FALSE(own.empty()) << out;
    lines.insert(lines.end(), own.begin(), own.end());
    for (const ThinkingLine& l : lines) {
        const long size = l.score < 0 ? -l.score : l.score;
        EXPECT_FALSE(size >= 28000 && size < 29000) << l.depth << " " << l.score;
    }
    EXPECT_TRUE(s.quit());
}

TEST_P(AnalysisTest, OwnMovesKeepTheirOneMoveLines) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    const std::string out = s.exchange(std::string("post\nst 100\nsd 6\nforce\nsetboard ") + MIDDLEGAME + "\ngo\n");
    const std::vector<ThinkingLine> lines = thinkingLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    for (const ThinkingLine& l : lines) EXPECT_EQ(1u, l.moves.size()) << out;
    // A mate keeps the search's own score there.
    const std::string mate = s.exchange("force\nsetboard 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\nsd 3\ngo\n");
    const std::vector<ThinkingLine> mateLines = thinkingLines(mate);
    ASSERT_FALSE(mateLines.empty()) << mate;
    EXPECT_EQ(29000, mateLines.back().score) << mate;
    EXPECT_EQ(1u, mateLines.back().moves.size()) << mate;
    EXPECT_TRUE(s.quit());
}

TEST_P(AnalysisTest, PostedPonderLinesShowTheWholeLine) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    EngineProcess& e = s.engine();
    e.send(std::string("post\nst 1\nhard\nforce\nsetboard ") + MIDDLEGAME + "\ngo\n");
    bool found = false;
    std::string out = e.readUntil("# pondering on ", 30000, &found);
    ASSERT_TRUE(found) << out;
    const std::string guess = words(e.readUntil("\n", 5000)).at(0);
    // The engine's move, then its guess: the pondered lines start after both.
    const std::vector<std::string> played = moveLines(out);
    ASSERT_EQ(1u, played.size()) << out;
    MirrorGame game;
    ASSERT_TRUE(setupMirror(game, MIDDLEGAME));
    ASSERT_TRUE(playMirrorMove(game, played[0]));
    ASSERT_TRUE(playMirrorMove(game, guess));
    out = e.readUntil("\n7 ", 30000, &found);
    ASSERT_TRUE(found) << out;
    const std::vector<ThinkingLine> lines = upToDepth(thinkingLines(out), 6);
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_GE(lines.back().moves.size(), 3u) << out;
    for (const ThinkingLine& l : lines) {
        MirrorGame g = game;
        size_t legal = 0;
        for (const std::string& m : l.moves) {
            if (!playMirrorMove(g, m)) break;
            legal++;
        }
        EXPECT_EQ(l.moves.size(), legal) << out;
    }
    EXPECT_TRUE(s.quit());
}

}  // namespace
