// The strength limit through both protocols: the lowest level plays other moves than the full
// engine in ordinary positions yet takes a hanging queen, the highest plays as the full engine,
// the same seed replays a game, and settings it cannot use are told and change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/engine_programs.h"
#include "e2e/game_mirror.h"

namespace {

// Positions from the openings people play, four or five moves a side in.
const char* const OPENINGS[] = {
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6",
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7",
    "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6",
    "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6",
    "e2e4 e7e6 d2d4 d7d5 b1c3 f8b4 e4e5 c7c5",
    "e2e4 c7c6 d2d4 d7d5 b1c3 d5e4 c3e4 c8f5",
    "d2d4 d7d5 c2c4 c7c6 g1f3 g8f6 b1c3 d5c4",
    "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4 e2e3 e8g8",
    "c2c4 e7e5 b1c3 g8f6 g1f3 b8c6 g2g3 d7d5",
    "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 g8f6",
    "e2e4 d7d6 d2d4 g8f6 b1c3 g7g6 f2f4 f8g7",
    "d2d4 f7f5 g2g3 g8f6 f1g2 e7e6 g1f3 f8e7",
    "d2d4 g8f6 c2c4 g7g6 b1c3 d7d5 c4d5 f6d5",
    "e2e4 e7e5 g1f3 b8c6 d2d4 e5d4 f3d4 g8f6",
    "d2d4 d7d5 c1f4 g8f6 e2e3 e7e6 g1f3 c7c5",
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 g7g6",
    "e2e4 e7e5 g1f3 g8f6 f3e5 d7d6 e5f3 f6e4",
    "d2d4 g8f6 c2c4 e7e6 g1f3 b7b6 g2g3 c8b7",
    "e2e4 g8f6 e4e5 f6d5 d2d4 d7d6 g1f3 c8g4",
};

// An engine in UCI mode in a fresh empty folder (no book).
class Uci {
public:
    explicit Uci(const std::string& program) : engine_(program, dir_.path()) {
        send("uci\n");
        bool found = false;
        engine_.readUntil("uciok\n", 10000 * timeoutScale(), &found);
        ok_ = found;
    }
    bool ok() const { return ok_; }
    void send(const std::string& text) { ok_ = engine_.send(text) && ok_; }

    // Sends the lines, the last a go, and returns everything up to the end of the bestmove line.
    std::string search(const std::string& lines) {
        send(lines);
        bool found = false;
        std::string out = engine_.readUntil("bestmove ", 120000 * timeoutScale(), &found);
        if (!found) {
            ok_ = false;
            return out;
        }
        return out + engine_.readUntil("\n", 5000 * timeoutScale());
    }

    // The move of a search's bestmove line.
    std::string move(const std::string& lines) {
        const std::string out = search(lines);
        const size_t at = out.rfind("bestmove ");
        return at == std::string::npos ? "" : out.substr(at + 9, out.find_first_of(" \n", at + 9) - at - 9);
    }

    // The output of lines up to the readyok of an isready sent behind them.
    std::string exchange(const std::string& lines) {
        send(lines + "isready\n");
        bool found = false;
        const std::string out = engine_.readUntil("readyok\n", 30000 * timeoutScale(), &found);
        ok_ = ok_ && found;
        return out;
    }

private:
    TempDir dir_;
    EngineProcess engine_;
    bool ok_ = false;
};

// A search's output without its times and speeds, which differ from run to run, nor the lines
// of the move under search, which come only after the first second.
std::string withoutTimes(const std::string& out) {
    std::string kept;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("info currmove ", 0) == 0) continue;
        std::istringstream in(line);
        for (std::string w; in >> w;) {
            if (w == "nps" || w == "time") {
                in >> w;
                continue;
            }
            kept += w + " ";
        }
    }
    return kept;
}

// Level 800 with no thinking time of its own: these tests play many moves, each wanted as soon as
// it is searched.
const char* const LIMIT_800 =
    "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 800\n"
    "setoption name Strength Thinking Time value false\n";

// A game against itself from the start position on the clock (or go's words given), ply plies
// long: its moves.
std::vector<std::string> selfGame(Uci& uci, int plies, const std::string& go = "go wtime 60000 btime 60000") {
    std::vector<std::string> moves;
    std::string line = "position startpos moves";
    for (int i = 0; i < plies; i++) {
        const std::string m = uci.move(line + "\n" + go + "\n");
        if (m.empty() || m == "0000") break;
        moves.push_back(m);
        line += " " + m;
    }
    return moves;
}

// Whether move is legal after the moves from the start position.
bool legalAfter(const std::vector<std::string>& moves, const std::string& move) {
    initMirrorTables();
    MirrorGame g;
    if (!setupMirror(g, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")) return false;
    for (const std::string& m : moves)
        if (!playMirrorMove(g, m)) return false;
    const std::vector<std::string> legal = rulesMoveTexts(g);
    return std::find(legal.begin(), legal.end(), move) != legal.end();
}

class StrengthTest : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Programs, StrengthTest, BothPrograms(), ProgramName);

TEST_P(StrengthTest, LowestLevelPlaysOtherMovesThanTheFullEngineButTakesAHangingQueen) {
    Uci full(GetParam()), weak(GetParam());
    ASSERT_TRUE(full.ok() && weak.ok());
    weak.send(std::string(LIMIT_800) + "setoption name Strength Seed value 5\nucinewgame\n");
    int differing = 0;
    for (const char* opening : OPENINGS) {
        const std::string position = std::string("position startpos moves ") + opening + "\n";
        const std::string strong = full.move(position + "go depth 8\n");
        const std::string played = weak.move(position + "go wtime 60000 btime 60000\n");
        ASSERT_FALSE(played.empty()) << opening;
        differing += played != strong;
    }
    std::printf("level 800: %d of 20 moves differ from the full engine's at depth 8\n", differing);
    EXPECT_GT(differing, 10) << "of 20 positions";
    // A queen left en prise, to a bishop and to a pawn: taken at every seed.
    const char* const hanging[] = {
        "rnb1kbnr/pppp1ppp/8/4p1q1/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 3 c1g5",
        "rnbqkb1r/pppp1ppp/5n2/4p3/3PP1Q1/8/PPP2PPP/RNB1KBNR b KQkq - 0 3 f6g4",
    };
    for (const char* text : hanging) {
        const std::string fen(text, std::string(text).rfind(' '));
        const std::string capture = std::string(text).substr(fen.size() + 1);
        for (int seed = 1; seed <= 10; seed++) {
            weak.send("setoption name Strength Seed value " + std::to_string(seed) + "\nucinewgame\n");
            EXPECT_EQ(weak.move("position fen " + fen + "\ngo wtime 60000 btime 60000\n"), capture)
                << fen << " seed " << seed;
        }
    }
    EXPECT_TRUE(full.ok() && weak.ok());
}

TEST_P(StrengthTest, HighestLevelPlaysAsTheFullEngine) {
    Uci full(GetParam()), top(GetParam());
    ASSERT_TRUE(full.ok() && top.ok());
    top.send("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1900\n");
    for (int i = 0; i < 3; i++) {
        const std::string go = std::string("position startpos moves ") + OPENINGS[i] + "\ngo depth 7\n";
        // The same lines, node for node, and the same move.
        EXPECT_EQ(withoutTimes(top.search(go)), withoutTimes(full.search(go))) << OPENINGS[i];
    }
}

TEST_P(StrengthTest, TheSameSeedReplaysTheGame) {
    Uci a(GetParam()), b(GetParam());
    ASSERT_TRUE(a.ok() && b.ok());
    const std::string setup = std::string(LIMIT_800) + "setoption name Strength Seed value 77\nucinewgame\n";
    a.send(setup);
    b.send(setup);
    // Long enough to tell games apart (a game may end sooner in mate).
    const std::vector<std::string> first = selfGame(a, 30);
    ASSERT_GE(first.size(), 12u);
    // Another process, and the same one after a new game.
    EXPECT_EQ(selfGame(b, 30), first);
    a.send("ucinewgame\n");
    EXPECT_EQ(selfGame(a, 30), first);
    // The seed set after the game's ucinewgame, as GNOME Chess sends its options: the same game.
    Uci c(GetParam());
    c.send(std::string(LIMIT_800) + "ucinewgame\nsetoption name Strength Seed value 77\n");
    EXPECT_EQ(selfGame(c, 30), first);
    // Another seed plays another game.
    a.send("setoption name Strength Seed value 78\nucinewgame\n");
    EXPECT_NE(selfGame(a, 30), first);
    // The seed is told at the first search of each game.
    const std::string out = b.search("ucinewgame\nposition startpos\ngo wtime 60000 btime 60000\n");
    EXPECT_NE(out.find("info string strength 800 Elo, seed 77\n"), std::string::npos) << out;
}

// A game of program against itself in xboard mode at level 800 from seed 77 with settings (the
// clock among them), the engine moving for each side in turn with `go`: its first 20 moves.
std::vector<std::string> xboardGame(const char* program, const std::string& settings) {
    TempDir dir;
    EngineProcess e(program, dir.path());
    e.send("xboard\nprotover 2\nelo 800\nelo seed 77\nnew\n" + settings);
    std::vector<std::string> moves;
    for (int i = 0; i < 20; i++) {
        e.send("go\n");
        // The move, or the result when the game is over.
        std::string line;
        do {
            bool found = false;
            line = e.readUntil("\n", 60000 * timeoutScale(), &found);
            if (!found) line = "{";
        } while (line.rfind("move ", 0) != 0 && line.find('{') == std::string::npos);
        if (line.rfind("move ", 0) != 0) break;
        moves.push_back(line.substr(5, line.size() - 6));
    }
    e.send("quit\n");
    return moves;
}

// In xboard and console mode the same through `elo`: the game replays from its seed, moves
// chosen against the engine's own moves in force mode.
TEST_P(StrengthTest, XboardEloCommandPlaysAtTheLevelAndReplaysFromTheSeed) {
    const std::string settings = "elo think off\nlevel 0 1 0\n";
    const std::vector<std::string> first = xboardGame(GetParam(), settings);
    ASSERT_GE(first.size(), 12u);
    EXPECT_EQ(xboardGame(GetParam(), settings), first);
    // The UCI game from the same seed is the same game.
    Uci uci(GetParam());
    uci.send(std::string(LIMIT_800) + "setoption name Strength Seed value 77\nucinewgame\n");
    EXPECT_EQ(selfGame(uci, 20), first);
}

// A weaker level's own thinking time. It changes no move: a game from a seed is the same with it
// and without it. It holds the move back on a clock the full engine would think long on, and the
// input still acts at once: `?`, stop and ponderhit answer, quit and the end of the input end the
// run. A go with depth or nodes and an xboard search under `sd` answer with no wait.
TEST_P(StrengthTest, ThinkingTimeChangesNoMoveAndGivesWayToTheInput) {
    // Each move waits part of 60 ms.
    Uci on(GetParam()), off(GetParam());
    ASSERT_TRUE(on.ok() && off.ok());
    on.send("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 800\n"
            "setoption name Strength Seed value 77\nucinewgame\n");
    off.send(std::string(LIMIT_800) + "setoption name Strength Seed value 77\nucinewgame\n");
    const std::vector<std::string> game = selfGame(off, 20, "go movetime 60");
    ASSERT_GE(game.size(), 12u);
    EXPECT_EQ(selfGame(on, 20, "go movetime 60"), game);
    const std::vector<std::string> xboard = xboardGame(GetParam(), "elo think off\nst 0.06\n");
    ASSERT_GE(xboard.size(), 12u);
    EXPECT_EQ(xboardGame(GetParam(), "st 0.06\n"), xboard);

    // Ten hours on the clock, or an hour a move: the level would wait for minutes.
    const std::string clock = " wtime 36000000 btime 36000000\n";
    const int soon = 20000 * timeoutScale();
    bool found = false;
    {
        TempDir dir;
        EngineProcess e(GetParam(), dir.path());
        e.send("uci\nsetoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 800\n");
        for (const char* go : {"go depth 2", "go nodes 300"}) {
            e.send(std::string("position startpos\n") + go + clock);
            e.readUntil("bestmove ", soon, &found);
            EXPECT_TRUE(found) << go;
        }
        e.send("position startpos\ngo" + clock);
        e.readUntil("bestmove ", 1000, &found);
        EXPECT_FALSE(found) << "no wait on the clock";
        e.send("stop\n");
        e.readUntil("bestmove ", soon, &found);
        EXPECT_TRUE(found) << "stop";
        e.send("position startpos\ngo ponder" + clock + "ponderhit\n");
        e.readUntil("bestmove ", soon, &found);
        EXPECT_TRUE(found) << "ponderhit";
        e.send("position startpos moves e2e4\ngo" + clock);
        e.readUntil("bestmove ", 500, &found);
        EXPECT_FALSE(found);
        e.send("quit\n");
        int status = -1;
        EXPECT_TRUE(e.waitExit(soon, &status) && status == 0) << "quit";
    }
    {
        TempDir dir;
        EngineProcess e(GetParam(), dir.path());
        e.send("xboard\nprotover 2\nelo 800\nnew\nst 3600\nsd 2\ngo\n");
        e.readUntil("\nmove ", soon, &found);
        EXPECT_TRUE(found) << "sd";
    }
    {
        TempDir dir;
        EngineProcess e(GetParam(), dir.path());
        e.send("xboard\nprotover 2\nelo 800\nnew\nst 3600\ngo\n");
        e.readUntil("\nmove ", 1000, &found);
        EXPECT_FALSE(found) << "no wait under st";
        e.send("?\n");
        // The wait read the thinking line's end: the move's line starts the output.
        e.readUntil("move ", soon, &found);
        EXPECT_TRUE(found) << "?";
        e.readUntil("\n", soon);
        e.send("force\ne7e5\ngo\n");
        e.readUntil("\nmove ", 500, &found);
        EXPECT_FALSE(found);
        e.closeInput();
        int status = -1;
        EXPECT_TRUE(e.waitExit(soon, &status) && status == 0) << "the end of the input";
    }
}

// As GNOME Chess sends a level: its lines in one write, the options before the game's first move
// (over UCI after the game's ucinewgame); and the input closed while a weaker level searches.
TEST_P(StrengthTest, LevelsSentInABurstAndTheInputClosedMidSearch) {
    {
        TempDir dir;
        EngineProcess e(GetParam(), dir.path());
        e.send("xboard\nrandom\nelo 1000\nst 1\nforce\ne2e4\ngo\n");
        bool found = false;
        const std::string out = e.readUntil("\nmove ", 30000 * timeoutScale(), &found);
        const std::string move = e.readUntil("\n", 5000 * timeoutScale());
        ASSERT_TRUE(found) << out;
        EXPECT_NE(out.find("# strength 1000 Elo, seed "), std::string::npos) << out;
        EXPECT_TRUE(legalAfter({"e2e4"}, move.substr(0, move.size() - 1))) << move;
        // The next level's search, cut by the end of the input: the run ends, status 0.
        e.send("elo 1850\nforce\nd2d4\ngo\n");
        e.closeInput();
        e.readToEnd(10000 * timeoutScale());
        int status = -1;
        EXPECT_TRUE(e.waitExit(5000 * timeoutScale(), &status) && status == 0);
    }
    {
        TempDir dir;
        EngineProcess e(GetParam(), dir.path());
        e.send("uci\nucinewgame\n");
        bool found = false;
        e.readUntil("uciok\n", 10000 * timeoutScale(), &found);
        ASSERT_TRUE(found);
        e.send("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1000\nisready\n"
               "position startpos\ngo wtime 30000 btime 30000\n");
        const std::string out = e.readUntil("bestmove ", 30000 * timeoutScale(), &found);
        const std::string move = e.readUntil("\n", 5000 * timeoutScale());
        ASSERT_TRUE(found) << out;
        EXPECT_NE(out.find("info string strength 1000 Elo, seed "), std::string::npos) << out;
        EXPECT_TRUE(legalAfter({}, move.substr(0, move.find_first_of(" \n")))) << move;
        // A level that searches long enough to be cut: its bestmove, then the end of the run.
        e.send("setoption name UCI_Elo value 1850\nposition startpos moves e2e4\ngo wtime 600000 btime 600000\n");
        e.closeInput();
        const std::string last = e.readToEnd(10000 * timeoutScale());
        const size_t at = last.find("bestmove ");
        ASSERT_NE(at, std::string::npos) << last;
        EXPECT_TRUE(legalAfter({"e2e4"}, last.substr(at + 9, last.find_first_of(" \n", at + 9) - at - 9))) << last;
        int status = -1;
        EXPECT_TRUE(e.waitExit(5000 * timeoutScale(), &status) && status == 0);
    }
}

// The lowest levels' budget runs out inside the first iteration in a busy middle game: the move
// still comes from the lines searched, that of the last line shown, and never from the order the
// moves were listed in before any search (there O-O-O, leaving the queen to the e5 pawn).
TEST_P(StrengthTest, LowestLevelsPlayAMoveTheySearched) {
    const char* const fen = "r2qr1k1/pbp2pp1/7p/2Ppp3/3Q1Nnb/P1N2PP1/1P2P2P/R3KB1R w KQ - 0 16";
    for (int elo : {800, 1100}) {
        for (int seed = 1; seed <= 3; seed++) {
            TempDir dir;
            EngineProcess e(GetParam(), dir.path());
            e.send("xboard\nprotover 2\nelo " + std::to_string(elo) + "\nelo seed " + std::to_string(seed) +
                   "\nelo think off\nsetboard " + fen + "\nst 5\npost\ngo\n");
            bool found = false;
            const std::string out = e.readUntil("\nmove ", 30000 * timeoutScale(), &found);
            const std::string move = e.readUntil("\n", 5000 * timeoutScale());
            e.send("quit\n");
            ASSERT_TRUE(found) << out;
            const std::string played = move.substr(0, move.size() - 1);
            const size_t header = out.find("depth score time nodes move\n");
            ASSERT_NE(header, std::string::npos) << out;
            // The lines up to the move's own line, each ending in its line feed.
            const std::string lines = out.substr(header, out.size() - header - 5);
            EXPECT_NE(lines.find("\n1 "), std::string::npos) << "no line of depth 1, level " << elo << "\n" << out;
            const size_t last = lines.rfind(' ', lines.size() - 2);
            EXPECT_EQ(lines.substr(last + 1, lines.size() - last - 2), played) << "level " << elo << "\n" << out;
            EXPECT_NE(played, "e1c1") << "level " << elo << " seed " << seed;
        }
    }
}

TEST_P(StrengthTest, SettingsThatCannotBeUsedAreToldAndChangeNothing) {
    Uci uci(GetParam());
    ASSERT_TRUE(uci.ok());
    const std::string told = uci.exchange(
        "setoption name UCI_Elo value 799\nsetoption name UCI_Elo value 1901\nsetoption name UCI_Elo value x\n"
        "setoption name UCI_LimitStrength value maybe\nsetoption name Strength Seed value -1\n"
        "setoption name Strength Thinking Time value 5\n");
    EXPECT_EQ(countOccurrences(told, "info string UCI_Elo takes a rating from 800 to 1900, not: "), 3) << told;
    EXPECT_NE(told.find("info string UCI_LimitStrength is true or false, not: maybe"), std::string::npos) << told;
    EXPECT_NE(told.find("info string Strength Seed takes a number from 0 to 2147483647, not: -1"), std::string::npos);
    EXPECT_NE(told.find("info string Strength Thinking Time is true or false, not: 5"), std::string::npos) << told;
    // Still at full strength: no level told at the search; the limit alone plays at the default.
    const std::string out = uci.search("position startpos\ngo depth 3\n");
    EXPECT_EQ(out.find("strength"), std::string::npos) << out;
    const std::string limited = uci.search("setoption name UCI_LimitStrength value true\nposition startpos\ngo depth 3\n");
    EXPECT_NE(limited.find("info string strength 1500 Elo, seed "), std::string::npos) << limited;

    const SessionResult r = runSession(GetParam(),
        "xboard\nelo 799\nelo 1901\nelo fast\nelo seed x\nelo 1200 1300\nelo\nelo 1200\nelo off\nelo\nquit\n");
    EXPECT_EQ(countOccurrences(r.output, "Error (elo takes off, seed N or a rating from 800 to 1900): elo "), 5)
        << r.output;
    // Each error is one line: the command it quotes ends at its line feed, no empty line after it.
    EXPECT_NE(r.output.find("): elo 799\nError (elo takes"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("): elo 1200 1300\n# strength full\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("# strength full\n# strength 1200 Elo, seed "), std::string::npos) << r.output;
    const SessionResult think = runSession(GetParam(), "xboard\nelo think\nelo think maybe\nelo 1200\nelo think off\nquit\n");
    EXPECT_EQ(countOccurrences(think.output, "Error (elo think takes on or off): elo think"), 2) << think.output;
    EXPECT_NE(think.output.find(" Elo, seed "), std::string::npos) << think.output;
    EXPECT_NE(think.output.find(", no thinking time\n"), std::string::npos) << think.output;
    EXPECT_EQ(countOccurrences(r.output, "# strength full\n"), 3) << r.output;
}

}  // namespace
