// Pondering in xboard mode: after its move, with `hard`, the engine thinks on the reply it expects
// ("# pondering on MOVE"). A ponder hit goes on as the engine's own search; any other move, and
// every command that changes or ends the game, stops it and leaves the game as the interface has it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/engine_programs.h"
#include "e2e/game_mirror.h"
#include "e2e/interface_game.h"

namespace {

const char* const PONDER_MARK = "# pondering on ";
const char* const DIAGRAM_TOP = "###ABCDEFGH###\n";
// Thinking lines on, and the same budget for every move.
const char* const SETTINGS = "post\nst 1\n";

// One engine in xboard mode, with the interface's game beside it.
class PonderGame {
public:
    explicit PonderGame(const std::string& program) : session_(program) { game.setUp(START_FEN); }

    bool ok() { return session_.ok(); }
    EngineProcess& engine() { return session_.engine(); }

    // Sends the lines and reads up to the pong of a ping sent after them: the engine answers ping
    // while it ponders, so the marker changes nothing there.
    std::string exchange(const std::string& lines, int timeoutMs = 30000) {
        const std::string number = std::to_string(++pings_);
        engine().send(lines + "ping " + number + "\n");
        bool found = false;
        std::string out = engine().readUntil("pong " + number + "\n", timeoutMs, &found);
        EXPECT_TRUE(found) << lines << out;
        return out;
    }

    // Sends the lines, the last of them the interface's move (already played on game), or go, and
    // reads up to the engine's reply, which must be legal there; it is played on game too. With
    // diagramMs, the milliseconds until the first diagram (the interface's move taken) go there.
    std::string answered(const std::string& lines, long long* diagramMs = nullptr) {
        const long long start = monotonicMilliseconds();
        engine().send(lines);
        std::string out;
        if (diagramMs) {
            out = engine().readUntil(DIAGRAM_TOP, 10000);
            *diagramMs = monotonicMilliseconds() - start;
        }
        bool found = false;
        out += engine().readUntil("\nmove ", 30000, &found);
        out += engine().readUntil("\n", 5000);
        EXPECT_TRUE(found) << lines << out;
        const std::vector<std::string> moves = moveLines(out);
        if (moves.size() != 1u) {
            ADD_FAILURE() << lines << out;
            return out;
        }
        EXPECT_TRUE(game.isLegal(moves[0])) << lines << moves[0] << "\n" << out;
        game.play(moves[0]);
        played.push_back(moves[0]);
        const std::string diagram = lastDiagram(out);
        if (!diagram.empty()) {
            EXPECT_EQ(game.diagram(), diagram) << out;
        }
        return out;
    }

    // The interface's move: played on game and sent, and the engine's reply read.
    std::string userMove(const std::string& alternatives, long long* diagramMs = nullptr) {
        const std::string move = game.play(alternatives);
        EXPECT_FALSE(move.empty()) << alternatives;
        played.push_back(move);
        return answered("usermove " + move + "\n", diagramMs);
    }

    // Reads up to the guess the engine ponders on and returns it, "" when none comes.
    std::string guess() {
        bool found = false;
        engine().readUntil(PONDER_MARK, 10000, &found);
        if (!found) return "";
        std::string text = engine().readUntil("\n", 5000);
        if (!text.empty()) text.pop_back();
        return text;
    }

    InterfaceGame game;
    std::vector<std::string> played;  // every move of the game, the interface's and the engine's

private:
    XboardSession session_;
    int pings_ = 0;
};

class PonderTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { initMirrorTables(); }
};

INSTANTIATE_TEST_SUITE_P(Programs, PonderTest, BothPrograms(), ProgramName);

TEST_P(PonderTest, OnlyAfterHardAndUntilEasy) {
    PonderGame p(GetParam());
    ASSERT_TRUE(p.ok());
    p.exchange(std::string(SETTINGS) + "new\n");
    p.userMove("e2e4");
    EXPECT_EQ(std::string::npos, p.exchange("").find(PONDER_MARK));
    p.exchange("hard\n");
    p.userMove("d2d4|*");
    EXPECT_FALSE(p.guess().empty());
    // easy stops it: the guess is taken back, and the game is the interface's.
    p.exchange("easy\n");
    p.userMove("*");
    EXPECT_EQ(std::string::npos, p.exchange("").find(PONDER_MARK));
    EXPECT_TRUE(p.engine().send("quit\n"));
}

// A ponder hit goes on with the search it has: from the guess to the move there is one search,
// its thinking lines under one header, its node count only growing, and no search begins again
// after the move arrives. (How deep the pondered seconds go depends on the machine; that the move
// comes from the search already under way does not.)
TEST_P(PonderTest, PonderHitGoesOnWithTheSearchItHas) {
    PonderGame p(GetParam());
    ASSERT_TRUE(p.ok());
    p.exchange(std::string(SETTINGS) + "hard\nnew\n");
    p.userMove("e2e4");
    const std::string guess = p.guess();
    ASSERT_TRUE(p.game.isLegal(guess)) << guess;
    // The opponent thinks for a while, then its clock lines and the guessed move come.
    sleep(2);
    p.game.play(guess);
    p.played.push_back(guess);
    const std::string hit = p.answered("time 6000\notim 6000\nusermove " + guess + "\n");
    size_t headers = 0;
    unsigned long lastNodesSeen = 0;
    int lines = 0;
    for (const std::string& l : splitLines(hit)) {
        if (l == "depth score time nodes move") headers++;
        int depth = 0, score = 0;
        long time = 0;
        unsigned long nodes = 0;
        char move[16];
        if (l.empty() || l[0] < '1' || l[0] > '9' ||
            std::sscanf(l.c_str(), "%d %d %ld %lu %15s", &depth, &score, &time, &nodes, move) != 5)
            continue;
        EXPECT_GE(nodes, lastNodesSeen) << l << "\n" << hit;
        lastNodesSeen = nodes;
        lines++;
    }
    EXPECT_EQ(headers, 1u) << hit;
    EXPECT_GT(lines, 0) << hit;
}

// Another move: pondering stops at once, and the engine answers the position the interface has.
TEST_P(PonderTest, PonderMissStopsAtOnceAndAnswersTheRealMove) {
    PonderGame p(GetParam());
    ASSERT_TRUE(p.ok());
    p.exchange(std::string(SETTINGS) + "hard\nnew\n");
    p.userMove("e2e4");
    const std::string guess = p.guess();
    ASSERT_TRUE(p.game.isLegal(guess)) << guess;
    usleep(500 * 1000);
    std::string other;
    for (const char* m : {"d2d4", "g1f3", "b1c3", "c2c4"})
        if (m != guess && p.game.isLegal(m)) {
            other = m;
            break;
        }
    long long took = 0;
    p.userMove(other, &took);
    EXPECT_LT(took, AT_ONCE_MS * timeoutScale());
    // It ponders again, on the game as it is.
    EXPECT_TRUE(p.game.isLegal(p.guess()));
    EXPECT_TRUE(p.engine().send("quit\n"));
}

// A command that changes or ends the game while the engine ponders, what the interface's game
// becomes, and how the game then goes on.
enum GoOn {
    USER_MOVE,        // the interface's move, answered
    GO,               // go: the engine moves
    FORCED_MOVE_GO,   // the interface's move (no answer in force mode), then go
    NEW_GAME,         // new and 1.e4, answered
    EXITS,            // the engine has ended
};

struct StopCase {
    const char* name;
    const char* command;
    int takeBack;       // plies the command takes back; -1: a new game from setup
    const char* setup;  // its FEN
    GoOn goOn;
};

const char* const LOADED = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";

const StopCase StopCases[] = {
    {"new", "new", -1, START_FEN, USER_MOVE},
    {"setboard", "setboard", -1, LOADED, USER_MOVE},
    {"force", "force", 0, "", FORCED_MOVE_GO},
    {"undo", "undo", 1, "", GO},
    {"remove", "remove", 2, "", USER_MOVE},
    {"result", "result 1/2-1/2 {Draw by agreement}", 0, "", NEW_GAME},
    {"move_now", "?", 0, "", USER_MOVE},
    {"quit", "quit", 0, "", EXITS},
};

TEST_P(PonderTest, EveryCommandThatChangesTheGameStopsPonderingFirst) {
    for (const StopCase& c : StopCases) {
        SCOPED_TRACE(c.name);
        PonderGame p(GetParam());
        ASSERT_TRUE(p.ok());
        p.exchange("post\nst 0.3\nhard\nnew\n");
        p.userMove("e2e4");
        p.userMove("d2d4|*");
        ASSERT_TRUE(p.game.isLegal(p.guess()));
        usleep(200 * 1000);

        std::string command = c.command;
        if (c.takeBack < 0) {
            p.game.setUp(c.setup);
            if (command == "setboard") command += std::string(" ") + c.setup;
        } else if (c.takeBack > 0) {
            p.game.takeBack(c.takeBack);
        }
        if (c.goOn == EXITS) {
            EXPECT_TRUE(p.engine().send(command + "\n"));
            int status = -1;
            const std::string rest = p.engine().readToEnd(3000 * timeoutScale());
            EXPECT_TRUE(moveLines(rest).empty()) << rest;
            EXPECT_TRUE(p.engine().waitExit(2000 * timeoutScale(), &status));
            EXPECT_EQ(0, status);
            continue;
        }
        const std::string out = p.exchange(command + "\n");
        EXPECT_TRUE(moveLines(out).empty()) << out;
        EXPECT_EQ(std::string::npos, out.find("Error")) << out;
        EXPECT_EQ(std::string::npos, out.find("Illegal")) << out;
        const std::string diagram = lastDiagram(out);
        if (!diagram.empty()) {
            EXPECT_EQ(p.game.diagram(), diagram) << out;
        }

        switch (c.goOn) {
        case USER_MOVE: p.userMove("*"); break;
        case GO: p.answered("go\n"); break;
        case FORCED_MOVE_GO: {
            const std::string move = p.game.play("*");
            EXPECT_TRUE(moveLines(p.exchange("usermove " + move + "\n")).empty());
            p.answered("go\n");
            break;
        }
        case NEW_GAME:
            p.exchange("new\n");
            p.game.setUp(START_FEN);
            p.userMove("e2e4");
            break;
        case EXITS: break;
        }
        // And the game goes on: the engine ponders and answers again.
        EXPECT_TRUE(p.game.isLegal(p.guess()));
        p.userMove("*");
        EXPECT_TRUE(p.engine().send("quit\n"));
    }
}

}  // namespace
