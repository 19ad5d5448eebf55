// What a person's actions in xboard send, as xboard's own debug log shows them: take-backs,
// Machine White in the middle of a game, a game loaded from a FEN, a fixed time per move, Move Now,
// quit while thinking, analysis, and the interface's result arriving while the engine thinks.
// Every sequence ends with a legal move from the engine in the position the interface has, which
// is kept beside it here, set up afresh and replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/engine_programs.h"
#include "e2e/game_mirror.h"
#include "e2e/interface_game.h"

namespace {

const char* const SEARCH_SETTINGS = "level 40 5 0\nsd 3\n";

enum StepKind {
    NEW,       // new
    SETBOARD,  // setboard TEXT
    FORCE,     // force
    SEND,      // TEXT as it stands (colour words, clock commands): no change to the game
    USER,      // usermove of TEXT's first legal alternative; answered unless in force mode
    RETRACTED, // usermove of the move that the last take-back took back
    UNDO,      // undo
    REMOVE,    // remove
    GO,        // go: the engine moves
};

struct Step {
    StepKind kind;
    const char* text;
};

struct InterfaceCase {
    const char* name;
    std::vector<Step> steps;
};

const InterfaceCase InterfaceCases[] = {
    // Human against engine, 1.e4 .. 2.d4 .. 3.Nf3 .., then Retract Move and the same move again.
    {"RetractMoveAndGoOn",
     {{NEW, ""}, {USER, "e2e4"}, {USER, "d2d4|*"}, {USER, "g1f3|*"}, {REMOVE, ""}, {RETRACTED, ""},
      {USER, "*"}}},
    // Edit Game: the back button twice, then another move and Machine Black... or White.
    {"UndoTwiceThenAMove",
     {{NEW, ""}, {FORCE, ""}, {USER, "e2e4"}, {USER, "c7c5"}, {USER, "g1f3"}, {UNDO, ""}, {UNDO, ""},
      {USER, "e7e5"}, {SEND, "white"}, {GO, ""}}},
    // After 1.e4 c5 the person picks Mode > Machine White: the engine is to move as white.
    {"MachineWhiteMidGame",
     {{NEW, ""}, {USER, "e2e4"}, {FORCE, ""}, {SEND, "black"}, {SEND, "white"}, {GO, ""}, {USER, "*"}}},
    // A game loaded from a FEN, or Edit Position then Edit Game: its moves are only played.
    {"ForceSetboardMovesGo",
     {{NEW, ""}, {FORCE, ""}, {SETBOARD, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"},
      {USER, "f1b5"}, {USER, "a7a6"}, {USER, "b5a4"}, {SEND, "white"}, {SEND, "black"}, {GO, ""},
      {USER, "*"}}},
    // Extra move from the engine undone by the interface, then the game goes on.
    {"UndoOfTheEnginesMove",
     {{NEW, ""}, {USER, "d2d4"}, {FORCE, ""}, {UNDO, ""}, {USER, "d7d5"}, {GO, ""}}},
};

class InterfaceSequence : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { initMirrorTables(); }
};

INSTANTIATE_TEST_SUITE_P(Programs, InterfaceSequence, BothPrograms(), ProgramName);

TEST_P(InterfaceSequence, EndsWithALegalMoveInTheInterfacesPosition) {
    for (const InterfaceCase& c : InterfaceCases) {
        SCOPED_TRACE(c.name);
        XboardSession s(GetParam());
        ASSERT_TRUE(s.ok());
        s.exchange(SEARCH_SETTINGS);
        InterfaceGame game;
        bool force = false;
        std::string retracted;
        int engineMoves = 0;
        bool lastWasEngineMove = false;
        for (const Step& step : c.steps) {
            std::string line;
            bool engineMoves_ = false;
            switch (step.kind) {
            case NEW:
                game.setUp(START_FEN);
                force = false;
                line = "new";
                break;
            case SETBOARD:
                game.setUp(step.text);
                line = std::string("setboard ") + step.text;
                break;
            case FORCE:
                force = true;
                line = "force";
                break;
            case SEND: line = step.text; break;
            case USER:
            case RETRACTED: {
                const std::string move = game.play(step.kind == USER ? step.text : retracted);
                ASSERT_FALSE(move.empty()) << step.text;
                line = "usermove " + move;
                engineMoves_ = !force;
                break;
            }
            case UNDO:
                retracted = game.takeBack(1);
                line = "undo";
                break;
            case REMOVE:
                retracted = game.takeBack(2);
                line = "remove";
                break;
            case GO:
                force = false;
                engineMoves_ = true;
                line = "go";
                break;
            }
            const std::string out = s.exchange(line + "\n");
            ASSERT_TRUE(s.ok()) << line;
            EXPECT_EQ(std::string::npos, out.find("Illegal")) << line << "\n" << out;
            EXPECT_EQ(std::string::npos, out.find("Error")) << line << "\n" << out;
            const std::vector<std::string> moves = moveLines(out);
            if (engineMoves_) {
                ASSERT_EQ(1u, moves.size()) << line << "\n" << out;
                ASSERT_TRUE(game.isLegal(moves[0])) << line << ": " << moves[0];
                game.play(moves[0]);
                engineMoves++;
            } else {
                EXPECT_TRUE(moves.empty()) << line << "\n" << out;
            }
            lastWasEngineMove = engineMoves_;
            // Every diagram shows the interface's position.
            const std::string diagram = lastDiagram(out);
            if (!diagram.empty()) {
                EXPECT_EQ(game.diagram(), diagram) << line;
            }
        }
        EXPECT_TRUE(lastWasEngineMove);
        // The engine holds the interface's position: a user move is answered with a legal move.
        const std::string move = game.play("*");
        const std::vector<std::string> reply = moveLines(s.exchange("usermove " + move + "\n"));
        ASSERT_EQ(1u, reply.size());
        EXPECT_TRUE(game.isLegal(reply[0])) << reply[0];
        EXPECT_TRUE(s.quit());
    }
}

TEST_P(InterfaceSequence, NothingToTakeBackIsAClearErrorAndChangesNothing) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    InterfaceGame game;
    game.setUp(START_FEN);
    EXPECT_EQ("Error (nothing to undo): undo\n", s.exchange("undo\n"));  // no position yet
    s.exchange(std::string(SEARCH_SETTINGS) + "new\nforce\n");
    EXPECT_EQ("Error (nothing to undo): undo\n", s.exchange("undo\n"));
    EXPECT_EQ("Error (nothing to undo): remove\n", s.exchange("remove\n"));
    game.play("e2e4");
    s.exchange("usermove e2e4\n");
    EXPECT_EQ("Error (nothing to undo): remove\n", s.exchange("remove\n"));
    const std::vector<std::string> moves = moveLines(s.exchange("go\n"));
    ASSERT_EQ(1u, moves.size());
    EXPECT_TRUE(game.isLegal(moves[0]));
    EXPECT_TRUE(s.quit());
}

// Whole sessions piped in at once. A line that ends or changes the game (new, force, undo, result)
// waiting behind the move the engine answers drops that answer, which would land in another game;
// a result that only comes after another game has started does not.
struct PipedCase {
    const char* name;
    const char* input;
    int moveLines;
    const char* finalMoves;  // the game the engine should then hold, from the start position
};

const PipedCase PipedCases[] = {
    {"ResultOfALaterGame",
     "new\nusermove e2e4\nsetboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
     "usermove d2d4\nresult 1-0\n", 1, ""},
    {"NewBehindTheMove", "new\nusermove e2e4\nnew\nusermove d2d4\n", 1, "d2d4 *"},
    {"ForceBehindTheMove", "new\nusermove e2e4\nforce\nusermove e7e5\n", 0, "e2e4 e7e5"},
    {"UndoBehindTheMove", "new\nusermove e2e4\nundo\nusermove d2d4\n", 1, "d2d4 *"},
    {"ResultOfThisGame", "new\nusermove e2e4\nresult 1/2-1/2 {adjudication}\nforce\n", 0, "e2e4"},
};

TEST_P(InterfaceSequence, WaitingResultDropsOnlyTheMoveOfItsOwnGame) {
    for (const PipedCase& c : PipedCases) {
        SCOPED_TRACE(c.name);
        XboardSession s(GetParam());
        ASSERT_TRUE(s.ok());
        s.exchange(SEARCH_SETTINGS);
        const std::string out = s.exchange(c.input);
        const std::vector<std::string> moves = moveLines(out);
        ASSERT_EQ(size_t(c.moveLines), moves.size()) << out;
        if (!*c.finalMoves) continue;
        // The engine holds the game of the last moves: the engine's reply in the place of *.
        InterfaceGame game;
        game.setUp(START_FEN);
        size_t engineMove = 0;
        for (const std::string& m : splitLines(std::string(c.finalMoves) + "\n")) {
            size_t start = 0;
            while (start < m.size()) {
                size_t end = m.find(' ', start);
                if (end == std::string::npos) end = m.size();
                const std::string text = m.substr(start, end - start);
                ASSERT_FALSE(game.play(text == "*" ? moves.at(engineMove++) : text).empty()) << text;
                start = end + 1;
            }
        }
        const std::string reply = s.exchange("go\n");
        ASSERT_EQ(1u, moveLines(reply).size()) << reply;
        EXPECT_TRUE(game.isLegal(moveLines(reply)[0])) << reply;
        EXPECT_TRUE(s.quit());
    }
}

// The score of the last line of the given depth in the thinking output, or a value no score takes.
int lastScoreAtDepth(const std::string& out, int depth) {
    int score = -99999;
    const std::string prefix = std::to_string(depth) + " ";
    for (const std::string& l : splitLines(out))
        if (l.rfind(prefix, 0) == 0) score = std::stoi(l.substr(prefix.size()));
    return score;
}

// After a search that the clock stopped, the eval line gives the score of the last completed
// iteration, not that of the first move of the unfinished one. Black is a queen down here.
TEST_P(InterfaceSequence, EvalLineAfterATimedSearchIsTheLastIterationsScore) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    s.exchange("level 40 1 0\nsetboard rnb1kbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3\n");
    const std::string out = s.exchange("usermove g1f3\n");
    const std::vector<std::string> lines = splitLines(out);
    ASSERT_GE(lines.size(), 2u);
    ASSERT_EQ(0u, lines.back().rfind("eval score = ", 0)) << out;
    const int eval = std::stoi(lines.back().substr(13));
    const int depth = deepestLine(out);
    ASSERT_GT(depth, 1) << out;
    EXPECT_LT(depth, 96);
    // The deepest depth may be an iteration that did not complete (a fail-high line only).
    EXPECT_TRUE(eval == lastScoreAtDepth(out, depth) || eval == lastScoreAtDepth(out, depth - 1)) << out;
    EXPECT_LT(eval, -500) << out;
    InterfaceGame game;
    game.setUp("rnb1kbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3");
    game.play("g1f3");
    ASSERT_EQ(1u, moveLines(out).size()) << out;
    ASSERT_TRUE(game.isLegal(moveLines(out)[0]));
    game.play(moveLines(out)[0]);
    EXPECT_EQ(game.diagram(), lastDiagram(out));
    EXPECT_TRUE(s.quit());
}

// st N: the engine takes a little under N seconds, whatever time says (here 2 seconds of 200).
TEST_P(InterfaceSequence, FixedTimePerMoveHoldsThroughTheClockCommands) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    s.exchange("new\nst 2\ntime 200\notim 200\n");
    const long long start = monotonicMilliseconds();
    const std::string out = s.exchange("usermove e2e4\n");
    const long long took = monotonicMilliseconds() - start;
    ASSERT_EQ(1u, moveLines(out).size()) << out;
    InterfaceGame game;
    game.setUp(START_FEN);
    game.play("e2e4");
    EXPECT_TRUE(game.isLegal(moveLines(out)[0]));
    EXPECT_GE(took, 1700) << out;  // the budget of `time 200` alone would be 50 ms
    if (timeoutScale() == 1) {
        EXPECT_LT(took, 2000) << out;  // never past the interface's 2 seconds
    }
    EXPECT_TRUE(s.quit());
}

// Starts a search of at least a minute (st 60) for black after 1.e4 and waits until it thinks.
bool startLongSearch(XboardSession& s, const std::string& settings = "st 60\n") {
    s.exchange("new\n" + settings);
    s.engine().send("usermove e2e4\n");
    bool found = false;
    s.engine().readUntil("depth score time nodes move\n", 10000, &found);
    return found;
}

// Lines read while the engine thinks.
TEST_P(InterfaceSequence, MoveNowPlaysTheMoveFoundSoFar) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    InterfaceGame game;
    game.setUp(START_FEN);
    game.play("e2e4");
    ASSERT_TRUE(startLongSearch(s));
    EngineProcess& e = s.engine();
    e.readFor(1000);
    bool found = false;
    const long long start = monotonicMilliseconds();
    e.send("?\nping 7\n");
    const std::string out = e.readUntil("pong 7\n", 10000, &found);
    const long long took = monotonicMilliseconds() - start;
    ASSERT_TRUE(found) << out;
    EXPECT_LT(took, AT_ONCE_MS * timeoutScale()) << out;
    const std::vector<std::string> moves = moveLines(out);
    ASSERT_EQ(1u, moves.size()) << out;
    EXPECT_TRUE(game.isLegal(moves[0]));
    // The pong comes after the move.
    EXPECT_LT(out.find("move "), out.find("pong 7"));
    EXPECT_TRUE(s.quit());
}

TEST_P(InterfaceSequence, QuitDuringASearchExitsAtOnce) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(startLongSearch(s));
    EngineProcess& e = s.engine();
    e.readFor(300);
    const long long start = monotonicMilliseconds();
    e.send("quit\n");
    int status = -1;
    ASSERT_TRUE(e.waitExit(5000, &status));
    EXPECT_LT(monotonicMilliseconds() - start, AT_ONCE_MS * timeoutScale());
    EXPECT_EQ(0, status);
}

// ping outside a search is answered at once; during one, after the move (and a search goes on).
TEST_P(InterfaceSequence, PingIsAnsweredInItsTurn) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    EXPECT_EQ("pong 1\n", s.exchange("ping 1\n"));
    ASSERT_TRUE(startLongSearch(s, "level 40 0:40 0\n"));  // one second a move
    EngineProcess& e = s.engine();
    e.send("ping 2\n");
    bool found = false;
    const std::string out = e.readUntil("pong 2\n", 10000, &found);
    ASSERT_TRUE(found) << out;
    ASSERT_EQ(1u, moveLines(out).size()) << out;
    EXPECT_LT(out.find("move "), out.find("pong 2"));
    EXPECT_TRUE(s.quit());
}

// Analysis Mode: thinking lines for the position until exit, again for each new position, never a
// move line; `.` answered with the status line.
TEST_P(InterfaceSequence, AnalyzeThinksUntilExitAndNeverMoves) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    s.exchange("new\nforce\n");
    EngineProcess& e = s.engine();
    e.send("analyze\n");
    bool found = false;
    std::string out = e.readUntil("\n5 ", 20000, &found);
    ASSERT_TRUE(found) << out;
    e.send(".\n");
    out = e.readUntil("stat01: ", 5000, &found);
    ASSERT_TRUE(found) << out;
    out = e.readUntil("\n", 5000);
    // TIME NODES DEPTH MOVESLEFT TOTALMOVES: twenty moves in the start position.
    long time = 0, depth = 0, left = 0, total = 0;
    unsigned long nodes = 0;
    ASSERT_EQ(5, sscanf(out.c_str(), "%ld %lu %ld %ld %ld", &time, &nodes, &depth, &left, &total)) << out;
    EXPECT_EQ(20, total);
    EXPECT_GE(depth, 5);
    EXPECT_GT(nodes, 0u);
    // A new position: its own analysis, with black's replies.
    e.send("usermove e2e4\n");
    out = e.readUntil("depth score time nodes move\n", 5000, &found);
    ASSERT_TRUE(found) << out;
    EXPECT_NE(std::string::npos, out.find("#4 ----P---")) << out;
    out = e.readUntil("\n3 ", 20000, &found);
    ASSERT_TRUE(found) << out;
    // exit: back to normal with the position kept, and no move printed at any point.
    out += s.exchange("exit\n");
    ASSERT_TRUE(s.ok());
    EXPECT_TRUE(moveLines(out).empty()) << out;
    InterfaceGame game;
    game.setUp(START_FEN);
    game.play("e2e4");
    const std::vector<std::string> moves = moveLines(s.exchange("sd 2\ngo\n"));
    ASSERT_EQ(1u, moves.size());
    EXPECT_TRUE(game.isLegal(moves[0]));
    EXPECT_TRUE(s.quit());
}

// help lists the commands at the console prompt, one line each; an interface gets nothing.
TEST_P(InterfaceSequence, HelpListsTheCommandsAtTheConsoleOnly) {
    const SessionResult console = runSession(GetParam(), "help\nquit\n");
    ASSERT_TRUE(console.exited);
    const std::vector<std::string> lines = splitLines(afterBanner(console.output));
    for (const char* command : {"new ", "setboard ", "usermove ", "go ", "force ", "undo ", "remove ",
                                "analyze ", "exit ", "st ", "ping ", "? ", "quit "}) {
        EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
                      return l.rfind(command, 0) == 0 || l.rfind(std::string("> ") + command, 0) == 0;
                  })) << command;
    }
    const SessionResult xboard = runSession(GetParam(), "xboard\nhelp\nquit\n");
    EXPECT_EQ("> feature done=0\n", afterBanner(xboard.output));
}

}  // namespace
