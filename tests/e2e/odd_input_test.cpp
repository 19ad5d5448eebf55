// Input as interfaces other than xboard send it, and input that arrives oddly: a game never set up,
// bare moves, lines in one burst with the move the engine must answer, the end of the input in every
// state, a flood of lines during a search, a non-blocking input, NUL bytes and indented commands.
// Every move the engine prints is checked legal in the game the interface holds.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "e2e/engine_programs.h"
#include "e2e/game_mirror.h"
#include "e2e/interface_game.h"

namespace {

class OddInput : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { initMirrorTables(); }
};

INSTANTIATE_TEST_SUITE_P(Programs, OddInput, BothPrograms(), ProgramName);

// One exchange of a game: the lines sent, the moves they play for the interface (in order, before
// the engine answers), and whether the engine must answer with a move.
struct GameStep {
    const char* lines;
    const char* userMoves;  // space-separated, "" for none
    bool engineMoves;
};

struct GameCase {
    const char* name;
    std::vector<GameStep> steps;
};

// gnome-chess sends no protover, no new and bare moves; chessx rejects the usermove feature (the
// session has sent protover already).
const GameCase GameCases[] = {
    {"GnomeChessAsWhite",
     {{"random\neasy\nsd 2\ngo\n", "", true}, {"force\ne7e5\ngo\n", "e7e5", true}}},
    {"GnomeChessAsBlack",
     {{"random\neasy\nsd 2\nforce\ne2e4\ngo\n", "e2e4", true}, {"force\nd2d4\ngo\n", "d2d4", true}}},
    {"ChessxRejectsUsermove",
     {{"rejected usermove\nnew\nlevel 40 5 0\nsd 3\ne2e4\n", "e2e4", true},
      {"g1f3\n", "g1f3", true}}},
    {"BareMovesInForceModeThenGo",
     {{"new\nforce\ne2e4\ne7e5\ng1f3\n", "e2e4 e7e5 g1f3", false}, {"sd 2\ngo\n", "", true}}},
    {"UsermoveBeforeAnyGame", {{"sd 2\nusermove e2e4\n", "e2e4", true}}},
};

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

TEST_P(OddInput, GamesFromInterfacesThatSendNoNewOrBareMovesGetLegalMoves) {
    for (const GameCase& c : GameCases) {
        SCOPED_TRACE(c.name);
        XboardSession s(GetParam());
        ASSERT_TRUE(s.ok());
        InterfaceGame game;
        game.setUp(START_FEN);
        for (const GameStep& step : c.steps) {
            for (const std::string& m : words(step.userMoves)) ASSERT_FALSE(game.play(m).empty()) << m;
            const std::string out = s.exchange(step.lines);
            ASSERT_TRUE(s.ok()) << step.lines;
            EXPECT_EQ(std::string::npos, out.find("Error")) << out;
            EXPECT_EQ(std::string::npos, out.find("Illegal")) << out;
            const std::vector<std::string> moves = moveLines(out);
            if (!step.engineMoves) {
                EXPECT_TRUE(moves.empty()) << out;
                continue;
            }
            ASSERT_EQ(1u, moves.size()) << step.lines << out;
            ASSERT_TRUE(game.isLegal(moves[0])) << moves[0];
            game.play(moves[0]);
        }
        EXPECT_TRUE(s.quit());
    }
}

TEST_P(OddInput, BareMovesAreJudgedAsUsermoveIs) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    EXPECT_NE(std::string::npos, s.exchange("new\nforce\ne2e5\n").find("\nIllegal move: e2e5\n"));
    EXPECT_EQ("Illegal move: e7e5\n", s.exchange("e7e5\n"));
    EXPECT_EQ("Illegal move: a1a1q\n", s.exchange("a1a1q\n"));
    // Words of another shape are no moves: ignored as before.
    EXPECT_EQ("", s.exchange("e2e4e\nz2z4\ne2\n"));
    // A setboard that cannot be used leaves no position: no start position is made up for it.
    EXPECT_EQ("tellusererror Illegal position: nonsense w - - 0 1\n", s.exchange("setboard nonsense w - - 0 1\n"));
    EXPECT_EQ("Illegal move (no position): e2e4\n", s.exchange("e2e4\n"));
    EXPECT_EQ("Error (no position): go\n", s.exchange("go\n"));
    EXPECT_TRUE(s.quit());
}

// Starts a search of a minute (st 60) for black after 1.e4, with more lines in the same write.
void sendMoveWithBurst(XboardSession& s, const std::string& burst) {
    s.exchange("new\nst 60\n");
    s.engine().send("usermove e2e4\n" + burst);
}

// Lines in the same write as the move the engine must answer act on its search at once.
TEST_P(OddInput, LinesInTheMovesBurstActOnItsSearch) {
    {
        SCOPED_TRACE("move now");
        XboardSession s(GetParam());
        ASSERT_TRUE(s.ok());
        sendMoveWithBurst(s, "?\nping 3\n");
        bool found = false;
        const std::string out = s.engine().readUntil("pong 3\n", 20000, &found);
        ASSERT_TRUE(found) << out;  // a minute's search would not end in time
        InterfaceGame game;
        game.setUp(START_FEN);
        game.play("e2e4");
        ASSERT_EQ(1u, moveLines(out).size()) << out;
        EXPECT_TRUE(game.isLegal(moveLines(out)[0]));
        EXPECT_TRUE(s.quit());
    }
    {
        SCOPED_TRACE("quit");
        XboardSession s(GetParam());
        ASSERT_TRUE(s.ok());
        sendMoveWithBurst(s, "quit\n");
        int status = -1;
        EXPECT_TRUE(s.engine().waitExit(20000, &status));
        EXPECT_EQ(0, status);
        EXPECT_TRUE(moveLines(s.engine().readToEnd(2000)).empty());
    }
    // new and force: the old game's move is dropped, and the next game is the interface's.
    for (const char* line : {"new\n", "force\n"}) {
        SCOPED_TRACE(line);
        XboardSession s(GetParam());
        ASSERT_TRUE(s.ok());
        sendMoveWithBurst(s, std::string(line) + "sd 2\nping 4\n");
        bool found = false;
        const std::string out = s.engine().readUntil("pong 4\n", 20000, &found);
        ASSERT_TRUE(found) << out;
        EXPECT_TRUE(moveLines(out).empty()) << out;
        InterfaceGame game;
        game.setUp(START_FEN);
        if (std::string(line) == "force\n") game.play("e2e4");
        const std::vector<std::string> moves = moveLines(s.exchange("go\n"));
        ASSERT_EQ(1u, moves.size());
        EXPECT_TRUE(game.isLegal(moves[0])) << moves[0];
        EXPECT_TRUE(s.quit());
    }
}

// A flood of lines during a search hides nothing behind it, and none of them is lost.
TEST_P(OddInput, SeventyLinesDuringASearchHideNothing) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    s.exchange("new\nst 60\n");
    s.engine().send("usermove e2e4\n");
    bool found = false;
    s.engine().readUntil("depth score time nodes move\n", 10000, &found);
    ASSERT_TRUE(found);
    std::string flood;
    for (int i = 0; i < 70; i++) flood += "otim 6000\n";
    for (int i = 0; i < 30; i++) flood += "ping " + std::to_string(i) + "\n";
    s.engine().send(flood + "?\n");
    const std::string out = s.engine().readUntil("pong 29\n", 20000, &found);
    ASSERT_TRUE(found) << out;
    EXPECT_EQ(30, countOccurrences(out, "pong "));
    ASSERT_EQ(1u, moveLines(out).size()) << out;
    EXPECT_LT(out.find("move "), out.find("pong 0\n"));
    EXPECT_TRUE(s.quit());
}

// The end of the input ends the program at once, whatever it is doing. A search for the engine's
// move plays the move found so far first, and lines that waited behind it are still handled.
TEST_P(OddInput, EndOfInputEndsTheRunInEveryState) {
    struct EndCase {
        const char* name;
        const char* lines;
        const char* waitFor;  // output that shows the state has been reached
        int moves;            // move lines after the end of the input
        const char* after;    // and a piece of what comes after it, "" for nothing
    };
    const EndCase cases[] = {
        {"waiting", "new\nping 1\n", "pong 1\n", 0, ""},
        {"thinking", "new\nst 60\nusermove e2e4\n", "depth score time nodes move\n", 1, ""},
        {"pondering", "new\nhard\nst 1\nusermove e2e4\n", "# pondering on", 0, ""},
        {"analysing", "new\nforce\nanalyze\n", "depth score time nodes move\n", 0, ""},
        {"lines behind a search", "new\nst 60\nusermove e2e4\nping 2\notim 100\n",
         "depth score time nodes move\n", 1, "pong 2\n"},
        {"thinking on four threads", "cores 4\nnew\nst 60\nusermove e2e4\n", "depth score time nodes move\n",
         1, ""},
        // The helpers are still searching, or waiting for the next search, as the program ends.
        {"pondering on eight threads", "cores 8\nnew\nhard\nst 1\nusermove e2e4\n", "# pondering on", 0, ""},
        {"analysing on eight threads", "cores 8\nnew\nforce\nanalyze\n", "depth score time nodes move\n", 0,
         ""},
        {"eight threads behind a search", "cores 8\nnew\nst 60\nusermove e2e4\nping 3\n",
         "depth score time nodes move\n", 1, "pong 3\n"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        XboardSession s(GetParam());
        ASSERT_TRUE(s.ok());
        s.engine().send(c.lines);
        bool found = false;
        const std::string out = s.engine().readUntil(c.waitFor, 20000, &found);
        ASSERT_TRUE(found) << out;
        s.engine().closeInput();
        const std::string rest = s.engine().readToEnd(10000);
        int status = -1;
        EXPECT_TRUE(s.engine().waitExit(10000, &status));
        EXPECT_EQ(0, status);
        const std::vector<std::string> moves = moveLines(rest);
        ASSERT_EQ(size_t(c.moves), moves.size()) << rest;
        if (c.moves == 1) {
            InterfaceGame game;
            game.setUp(START_FEN);
            game.play("e2e4");
            EXPECT_TRUE(game.isLegal(moves[0])) << rest;
        }
        EXPECT_NE(std::string::npos, rest.find(c.after)) << rest;
        if (c.moves == 1 && c.after[0]) {
            EXPECT_LT(rest.find("move "), rest.find(c.after)) << rest;
        }
    }
}

// A session piped in whole, at the console and in xboard mode: the input has ended before the
// engine's search looks at it, and the search's move still goes out, once.
TEST_P(OddInput, PipedSessionEndsWithTheEnginesMove) {
    for (const char* input : {"new\nusermove e2e4\n", "xboard\nnew\nusermove e2e4\n",
                              "xboard\nnew\nlevel 0 5 0\ntime 30000\nusermove e2e4\n",
                              "cores 2\nnew\nusermove e2e4\n"}) {
        SCOPED_TRACE(input);
        const SessionResult r = runSession(GetParam(), input);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(0, r.exitStatus);
        const std::vector<std::string> moves = moveLines(r.output);
        ASSERT_EQ(1u, moves.size()) << r.output;
        InterfaceGame game;
        game.setUp(START_FEN);
        game.play("e2e4");
        EXPECT_TRUE(game.isLegal(moves[0])) << r.output;
    }
}

// An input opened non-blocking is waited on: a read that finds nothing yet is not its end.
TEST_P(OddInput, NonBlockingInputIsWaitedOn) {
    TempDir dir;
    const std::string wrapper = dir.path() + "/nonblocking";
    {
        std::ofstream f(wrapper);
        f << "#!/usr/bin/env python3\n"
             "import fcntl, os, sys\n"
             "flags = fcntl.fcntl(0, fcntl.F_GETFL)\n"
             "fcntl.fcntl(0, fcntl.F_SETFL, flags | os.O_NONBLOCK)\n"
             "os.execv('"
          << GetParam() << "', ['engine'])\n";
    }
    chmod(wrapper.c_str(), 0755);
    EngineProcess e(wrapper, dir.path());
    ASSERT_TRUE(e.started());
    e.readFor(500);  // the engine is at its first read, with nothing to read
    EXPECT_TRUE(e.send("xboard\nping 1\n"));
    bool found = false;
    std::string out = e.readUntil("pong 1\n", 10000, &found);
    EXPECT_TRUE(found) << out;
    e.readFor(300);
    EXPECT_TRUE(e.send("ping 2\n"));
    out = e.readUntil("pong 2\n", 10000, &found);
    EXPECT_TRUE(found) << out;
    EXPECT_TRUE(e.send("quit\n"));
    int status = -1;
    EXPECT_TRUE(e.waitExit(10000, &status));
    EXPECT_EQ(0, status);
}

// A NUL byte is dropped from its line and does not end it; blanks before a command are skipped.
TEST_P(OddInput, NulBytesAndIndentedCommands) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    EXPECT_EQ("pong 1\npong 2\n", s.exchange(std::string("ping 1\0\nping 2\n", 15)));
    EXPECT_EQ("pong 5\n", s.exchange(std::string("pi\0ng 5\n", 8)));
    EXPECT_EQ("pong 9\npong 10\n", s.exchange("   ping 9\n\t ping 10\n"));
    InterfaceGame game;
    game.setUp(START_FEN);
    game.play("e2e4");
    const std::vector<std::string> moves = moveLines(s.exchange("  new\n  sd 2\n\tusermove e2e4\n"));
    ASSERT_EQ(1u, moves.size());
    EXPECT_TRUE(game.isLegal(moves[0])) << moves[0];
    EXPECT_TRUE(s.quit());
}

// At the console the same: a move before any game, answered.
TEST_P(OddInput, ConsoleMoveBeforeAnyGameIsAnswered) {
    TempDir dir;
    EngineProcess e(GetParam(), dir.path());
    ASSERT_TRUE(e.started());
    e.send("sd 2\ne2e4\n");
    bool found = false;
    const std::string out = e.readUntil("eval score = ", 20000, &found);
    ASSERT_TRUE(found) << out;
    InterfaceGame game;
    game.setUp(START_FEN);
    game.play("e2e4");
    ASSERT_EQ(1u, moveLines(out).size()) << out;
    EXPECT_TRUE(game.isLegal(moveLines(out)[0]));
    e.send("quit\n");
    int status = -1;
    EXPECT_TRUE(e.waitExit(10000, &status));
}

}  // namespace
