// The game commands through the protocol: new, setboard, usermove, go, force, result, memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/engine_programs.h"
#include "e2e/game_mirror.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Without a clock the engine thinks for seconds a move; the tests that look at the replies rather
// than the search have it search two plies.
const char* const SHALLOW = "sd 2\n";

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The engine's answer to a user move: the diagram after the user's move, the search's lines, the
// diagram after the engine's move, the move line, an empty line and the eval line.
struct FullReply {
    bool wellFormed = false;
    std::string userDiagram, engineDiagram, move;
    int evalScore = 0;
};

std::string joinLines(const std::vector<std::string>& lines, size_t from, size_t count) {
    std::string out;
    for (size_t i = from; i < from + count && i < lines.size(); i++) out += lines[i] + "\n";
    return out;
}

FullReply parseFullReply(const std::string& out) {
    FullReply r;
    const std::vector<std::string> lines = splitLines(out);
    if (lines.size() < 21 || out.back() != '\n') return r;
    const size_t n = lines.size();
    const std::string& moveLine = lines[n - 3];
    if (moveLine.rfind("move ", 0) != 0 || !lines[n - 2].empty()) return r;
    if (lines[n - 1].rfind("eval score = ", 0) != 0) return r;
    r.userDiagram = joinLines(lines, 0, 9);
    r.engineDiagram = joinLines(lines, n - 12, 9);
    r.move = moveLine.substr(5);
    r.evalScore = std::stoi(lines[n - 1].substr(13));
    // Between the diagrams only comments and thinking output.
    for (size_t i = 9; i < n - 12; i++) {
        const std::string& l = lines[i];
        const bool thinking = !l.empty() && (l[0] == '-' || (l[0] >= '0' && l[0] <= '9'));
        if (l[0] != '#' && l != "depth score time nodes move" && !thinking) return r;
    }
    r.wellFormed = true;
    return r;
}

// The move of a reply that is a single move line and nothing else but search output.
std::string singleMoveLine(const std::string& out) {
    std::string move;
    for (const std::string& l : splitLines(out)) {
        if (l.rfind("move ", 0) != 0) continue;
        if (!move.empty()) return "";
        move = l.substr(5);
    }
    if (out.find("###ABCDEFGH###") != std::string::npos) return "";
    if (out.find("eval score") != std::string::npos) return "";
    return move;
}

class GameTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { initMirrorTables(); }
};

INSTANTIATE_TEST_SUITE_P(Programs, GameTest, BothPrograms(), ProgramName);

TEST_P(GameTest, NewThenGoMovesForWhiteWithTheMoveLineOnly) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    MirrorGame game;
    ASSERT_TRUE(setupMirror(game, START_FEN));
    EXPECT_EQ(s.exchange(std::string(SHALLOW) + "new\n"), mirrorDiagram(game));
    const std::string move = singleMoveLine(s.exchange("go\n"));
    ASSERT_TRUE(contains(generatorMoveTexts(game), move)) << move;
    ASSERT_TRUE(playMirrorMove(game, move));
    // Black is to move now; the engine answers black's move as white.
    ASSERT_TRUE(playMirrorMove(game, "e7e5"));
    const FullReply r = parseFullReply(s.exchange("usermove e7e5\n"));
    ASSERT_TRUE(r.wellFormed);
    EXPECT_EQ(r.userDiagram, mirrorDiagram(game));
    ASSERT_TRUE(contains(generatorMoveTexts(game), r.move)) << r.move;
    ASSERT_TRUE(playMirrorMove(game, r.move));
    EXPECT_EQ(r.engineDiagram, mirrorDiagram(game));
    EXPECT_TRUE(s.quit());
}

TEST_P(GameTest, UserMoveGetsDiagramSearchDiagramMoveAndEval) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    MirrorGame game;
    ASSERT_TRUE(setupMirror(game, START_FEN));
    s.exchange(std::string(SHALLOW) + "new\n");
    const std::string out = s.exchange("usermove e2e4\n");
    const FullReply r = parseFullReply(out);
    ASSERT_TRUE(r.wellFormed) << out;
    ASSERT_TRUE(playMirrorMove(game, "e2e4"));
    EXPECT_EQ(r.userDiagram, mirrorDiagram(game));
    ASSERT_TRUE(contains(generatorMoveTexts(game), r.move)) << r.move;
    ASSERT_TRUE(playMirrorMove(game, r.move));
    EXPECT_EQ(r.engineDiagram, mirrorDiagram(game));
    // Without a book the search answers; no time control yet, so it answers at once.
    EXPECT_NE(out.find("depth score time nodes move\n"), std::string::npos) << out;
    EXPECT_TRUE(s.quit());
}

TEST_P(GameTest, ForceModeThenGoAlwaysMovesForTheSideToMove) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    MirrorGame game;
    ASSERT_TRUE(setupMirror(game, START_FEN));
    s.exchange(std::string(SHALLOW) + "new\nforce\n");
    // In force mode every user move is played and shown, none answered.
    std::string out = s.exchange("usermove e2e4\nusermove e7e5\n");
    ASSERT_TRUE(playMirrorMove(game, "e2e4"));
    std::string expected = mirrorDiagram(game);
    ASSERT_TRUE(playMirrorMove(game, "e7e5"));
    expected += mirrorDiagram(game);
    EXPECT_EQ(out, expected);
    // go: the engine moves for white, and again for black.
    for (int i = 0; i < 2; i++) {
        const std::string move = singleMoveLine(s.exchange("go\n"));
        ASSERT_TRUE(contains(generatorMoveTexts(game), move)) << move;
        ASSERT_TRUE(playMirrorMove(game, move));
    }
    // White's user move is answered...
    const std::string user = generatorMoveTexts(game).front();
    ASSERT_TRUE(playMirrorMove(game, user));
    FullReply r = parseFullReply(s.exchange("usermove " + user + "\n"));
    ASSERT_TRUE(r.wellFormed);
    EXPECT_EQ(r.userDiagram, mirrorDiagram(game));
    ASSERT_TRUE(playMirrorMove(game, r.move));
    EXPECT_EQ(r.engineDiagram, mirrorDiagram(game));
    // ...and go still makes the engine move for the side to move, in or out of force mode.
    for (const char* lines : {"go\n", "force\nwhite\nblack\ngo\n"}) {
        const std::string move = singleMoveLine(s.exchange(lines));
        ASSERT_TRUE(contains(generatorMoveTexts(game), move)) << lines << move;
        ASSERT_TRUE(playMirrorMove(game, move));
    }
    // Out of force mode again, the next user move is answered.
    const std::string next = generatorMoveTexts(game).front();
    ASSERT_TRUE(playMirrorMove(game, next));
    r = parseFullReply(s.exchange("usermove " + next + "\n"));
    ASSERT_TRUE(r.wellFormed);
    EXPECT_EQ(r.userDiagram, mirrorDiagram(game));
    ASSERT_TRUE(playMirrorMove(game, r.move));
    EXPECT_EQ(r.engineDiagram, mirrorDiagram(game));
    EXPECT_TRUE(s.quit());
}

// "computer mates" follows `result` when the engine's last search found a mate for it, at any ply
// of the game: the mate score is 29000 plus the game's ply.
struct MateCase {
    const char* fen;
    const char* moves;  // played in force mode before go
    const char* engineMove;
    bool mates;
};

const MateCase MateCases[] = {
    {"6k1/5ppp/8/7n/8/8/8/R5K1 w - - 0 1", "", "a1a8", true},
    {"6k1/5ppp/8/7n/8/8/8/R5K1 w - - 0 1", "usermove g1h1\nusermove h5f4\n", "a1a8", true},
    // The engine a rook down, and the start position: no mate for the engine.
    {"6k1/5ppp/8/8/8/8/8/R5K1 b - - 0 1", "", "", false},
    {START_FEN, "", "", false},
};

TEST_P(GameTest, ResultAnnouncesAMateFoundForTheEngine) {
    for (const MateCase& c : MateCases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.moves);
        XboardSession s(GetParam());
        ASSERT_TRUE(s.ok());
        MirrorGame game;
        ASSERT_TRUE(setupMirror(game, c.fen));
        s.exchange(std::string("level 40 5 0\nsd 3\nforce\nsetboard ") + c.fen + "\n" + c.moves);
        for (const std::string& line : splitLines(c.moves)) ASSERT_TRUE(playMirrorMove(game, line.substr(9)));
        const std::string out = s.exchange("go\n");
        const std::string move = singleMoveLine(out);
        ASSERT_TRUE(contains(generatorMoveTexts(game), move)) << out;
        if (*c.engineMove) {
            EXPECT_EQ(move, c.engineMove);
        }
        if (c.mates) {
            EXPECT_NE(out.find("\n3 " + std::to_string(29000 + game.ply) + " "), std::string::npos) << out;
        }
        EXPECT_EQ(s.exchange("result 1-0 {White mates}\n"), c.mates ? "\ncomputer mates\n" : "");
        EXPECT_TRUE(s.quit());
    }
}

// Set-up positions are played by their own rights: the en-passant square of the setboard line
// stands for the double push before the position, and a castling right ends when its rook is taken
// in its corner. Each case alone, then all of them in one write.
struct SetUpCase {
    const char* fen;
    std::vector<std::string> moves;  // played in force mode first
    const char* last;                // then this line
    const char* reply;               // its move or error line; nullptr: a legal move but notMove
    const char* notMove;
};

const SetUpCase SetUpCases[] = {
    // En passant is the only move, for white and for black.
    {"k7/8/5p2/5ppP/7K/6PP/8/8 w - g6 0 1", {}, "go", "move h5g6", nullptr},
    {"8/8/8/1Pp5/1K6/2r5/8/q3k3 w - c6 0 1", {}, "go", "move b5c6", nullptr},
    {"8/1B6/R7/4k3/3Pp3/2K5/8/5R2 b - d3 0 1", {}, "go", "move e4d3", nullptr},
    // The rook on the corner was taken: the rook that reached the corner later has no right.
    {"4k2r/7r/2N5/8/8/8/1B6/5K2 w k - 0 1", {"b2h8", "h7h8", "c6b8"}, "go", nullptr, "e8g8"},
    {"1k6/1b6/8/8/7R/8/8/4K2R b K - 0 1", {"b7h1", "h4h8", "b8a7", "h8h1", "a7a8"}, "usermove e1g1",
     "Illegal move: e1g1", nullptr},
    // A right whose rook is not on its square is dropped at setup.
    {"4k3/8/8/8/8/8/7R/4K3 w K - 0 1", {"h2h1", "e8d8"}, "usermove e1g1", "Illegal move: e1g1", nullptr},
};

std::string setUpLines(const SetUpCase& c) {
    std::string lines = std::string("setboard ") + c.fen + "\nforce\n";
    for (const std::string& m : c.moves) lines += m + "\n";
    return lines + c.last + "\n";
}

// The move lines and error lines of the output, in order.
std::vector<std::string> movesAndErrors(const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& l : splitLines(out))
        if (l.rfind("move ", 0) == 0 || l.rfind("Illegal move", 0) == 0 || l.rfind("Error", 0) == 0)
            found.push_back(l);
    return found;
}

void expectSetUpReply(const SetUpCase& c, const std::string& reply, const std::string& out) {
    SCOPED_TRACE(c.fen);
    if (c.reply) {
        EXPECT_EQ(c.reply, reply) << out;
        return;
    }
    MirrorGame game;
    ASSERT_TRUE(setupMirror(game, c.fen));
    for (const std::string& m : c.moves) ASSERT_TRUE(playMirrorMove(game, m)) << m;
    EXPECT_FALSE(contains(rulesMoveTexts(game), c.notMove));
    ASSERT_EQ(reply.rfind("move ", 0), 0u) << out;
    EXPECT_NE(reply.substr(5), c.notMove) << out;
    EXPECT_TRUE(contains(rulesMoveTexts(game), reply.substr(5))) << out;
}

TEST_P(GameTest, SetUpPositionsArePlayedByTheirOwnRights) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    s.exchange(SHALLOW);
    std::string burst;
    for (const SetUpCase& c : SetUpCases) {
        burst += setUpLines(c);
        const std::string out = s.exchange(setUpLines(c));
        ASSERT_TRUE(s.ok()) << out;
        const std::vector<std::string> replies = movesAndErrors(out);
        ASSERT_EQ(1u, replies.size()) << out;
        expectSetUpReply(c, replies[0], out);
    }
    const std::string out = s.exchange(burst);
    const std::vector<std::string> replies = movesAndErrors(out);
    ASSERT_EQ(sizeof SetUpCases / sizeof SetUpCases[0], replies.size()) << out;
    for (size_t i = 0; i < replies.size(); i++) expectSetUpReply(SetUpCases[i], replies[i], out);
    EXPECT_TRUE(s.quit());
}

TEST_P(GameTest, MemoryRebuildsTheTableAndPlayGoesOn) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    for (const char* line : {"memory 16\n", "memory 68\n", "memory x\n", "memory\n", "memory 0\n",
                             "memory -5\n", "memory 1\n"})
        EXPECT_EQ(s.exchange(line), "") << line;
    MirrorGame game;
    ASSERT_TRUE(setupMirror(game, START_FEN));
    s.exchange("new\n");
    const std::string move = singleMoveLine(s.exchange("level 40 1 0\nsd 4\ngo\n"));
    EXPECT_TRUE(contains(generatorMoveTexts(game), move)) << move;
    EXPECT_TRUE(s.quit());
}

// ---- Bad input: a clear reply, then the engine plays on as if it had not been sent ----

enum FollowUp { USERMOVE_FROM_START, GO_FROM_START, NO_POSITION_UNTIL_NEW };

struct BadInputCase {
    const char* before;  // lines sent first
    const char* input;
    const char* reply;   // exactly what input prints
    FollowUp follow;
};

const BadInputCase BadInputs[] = {
    // After a setboard that could not be used there is no position until the next good one.
    {"setboard x", "usermove e2e4", "Illegal move (no position): e2e4\n", NO_POSITION_UNTIL_NEW},
    {"setboard x", "go", "Error (no position): go\n", NO_POSITION_UNTIL_NEW},
    {"setboard x", "xusermove e7e5", "Illegal move (no position): e7e5\n", NO_POSITION_UNTIL_NEW},
    {"setboard x", "e2e4", "Illegal move (no position): e2e4\n", NO_POSITION_UNTIL_NEW},
    {"new", "e2e5", "Illegal move: e2e5\n", USERMOVE_FROM_START},
    {"new", "usermove e2e5", "Illegal move: e2e5\n", USERMOVE_FROM_START},
    {"new", "usermove e7e5", "Illegal move: e7e5\n", USERMOVE_FROM_START},
    {"new", "usermove e3e4", "Illegal move: e3e4\n", USERMOVE_FROM_START},
    {"new", "usermove e1g1", "Illegal move: e1g1\n", USERMOVE_FROM_START},
    {"new", "usermove d1d3", "Illegal move: d1d3\n", USERMOVE_FROM_START},
    {"new", "usermove z9e4", "Illegal move: z9e4\n", USERMOVE_FROM_START},
    {"new", "usermove e2", "Illegal move: e2\n", USERMOVE_FROM_START},
    {"new", "usermove e2e4qq", "Illegal move: e2e4qq\n", USERMOVE_FROM_START},
    {"new", "usermove 1234", "Illegal move: 1234\n", USERMOVE_FROM_START},
    {"new", "usermove O-O", "Illegal move: O-O\n", USERMOVE_FROM_START},
    {"new", "usermove", "Error (no move given): usermove\n", USERMOVE_FROM_START},
    {"new\nforce", "usermove b1b3", "Illegal move: b1b3\n", GO_FROM_START},
    {"new\nforce", "usermove a2a1", "Illegal move: a2a1\n", GO_FROM_START},
    {"new", "setboard", "tellusererror Illegal position\n", NO_POSITION_UNTIL_NEW},
    {"new", "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
     "tellusererror Illegal position: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\n", NO_POSITION_UNTIL_NEW},
    {"new", "setboard 8/8/8/8/8/8/8/8 w - - 0 1", "tellusererror Illegal position: 8/8/8/8/8/8/8/8 w - - 0 1\n",
     NO_POSITION_UNTIL_NEW},
    {"new", "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",
     "tellusererror Illegal position: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1\n", NO_POSITION_UNTIL_NEW},
    {"new", "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1",
     "tellusererror Illegal position: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1\n", NO_POSITION_UNTIL_NEW},
    {"new", "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
     "tellusererror Illegal position: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1\n", NO_POSITION_UNTIL_NEW},
    {"new", "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w KQkq - 0 1",
     "tellusererror Illegal position: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w KQkq - 0 1\n", NO_POSITION_UNTIL_NEW},
    {"new", "setboard rnbqkbnP/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR w KQkq - 0 1",
     "tellusererror Illegal position: rnbqkbnP/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR w KQkq - 0 1\n", NO_POSITION_UNTIL_NEW},
    {"new", "setboard 4k3/8/8/8/8/8/4R3/4K3 w - - 0 1", "tellusererror Illegal position: 4k3/8/8/8/8/8/4R3/4K3 w - - 0 1\n",
     NO_POSITION_UNTIL_NEW},
    {"new\nusermove e2e4", "setboard 4k3/8/8/8/8/8/8/8 b - - 0 1",
     "tellusererror Illegal position: 4k3/8/8/8/8/8/8/8 b - - 0 1\n", NO_POSITION_UNTIL_NEW},
    // A side to move other than w or b.
    {"new\nusermove e2e4", "setboard 4k3/8/8/8/8/8/8/4K3 x - - 0 1", "tellusererror Illegal position: 4k3/8/8/8/8/8/8/4K3 x - - 0 1\n",
     NO_POSITION_UNTIL_NEW},
};

// The start position, then e2e4: the full reply must show exactly that game.
void expectNormalUsermove(XboardSession& s) {
    MirrorGame game;
    ASSERT_TRUE(setupMirror(game, START_FEN));
    ASSERT_TRUE(playMirrorMove(game, "e2e4"));
    const std::string out = s.exchange("usermove e2e4\n");
    const FullReply r = parseFullReply(out);
    ASSERT_TRUE(r.wellFormed) << out;
    EXPECT_EQ(r.userDiagram, mirrorDiagram(game));
    ASSERT_TRUE(contains(generatorMoveTexts(game), r.move)) << r.move;
    ASSERT_TRUE(playMirrorMove(game, r.move));
    EXPECT_EQ(r.engineDiagram, mirrorDiagram(game));
}

TEST_P(GameTest, BadInputGetsAClearReplyAndChangesNothing) {
    for (const BadInputCase& c : BadInputs) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.input);
        XboardSession s(GetParam());
        ASSERT_TRUE(s.ok());
        s.exchange(SHALLOW);
        if (*c.before) s.exchange(std::string(c.before) + "\n");
        EXPECT_EQ(s.exchange(std::string(c.input) + "\n"), c.reply);
        switch (c.follow) {
        case USERMOVE_FROM_START: expectNormalUsermove(s); break;
        case GO_FROM_START: {
            MirrorGame game;
            ASSERT_TRUE(setupMirror(game, START_FEN));
            const std::string move = singleMoveLine(s.exchange("go\n"));
            EXPECT_TRUE(contains(generatorMoveTexts(game), move)) << move;
            break;
        }
        case NO_POSITION_UNTIL_NEW:
            EXPECT_EQ(s.exchange("usermove e2e4\n"), "Illegal move (no position): e2e4\n");
            EXPECT_EQ(s.exchange("go\n"), "Error (no position): go\n");
            s.exchange("new\n");
            expectNormalUsermove(s);
            break;
        }
        EXPECT_TRUE(s.quit());
    }
}

// The reply to a position that cannot be played names the FEN as it came, without its line end
// and cut to fit in a line of 255 characters with its line feed: PyChess probes every engine with
// the empty board and shows an error unless the reply holds the FEN it sent.
TEST_P(GameTest, IllegalPositionReplyNamesTheFenAsSent) {
    const std::string longFen = "8/8/8/8/8/8/8/8 w - - 0 1 " + std::string(214, 'x');  // 240 characters
    const struct {
        std::string line, reply;
    } cases[] = {
        {"setboard 8/8/8/8/8/8/8/8 w - - 0 1", "tellusererror Illegal position: 8/8/8/8/8/8/8/8 w - - 0 1"},
        {"setboard   k7/8/8/8/8/8/8/8  w - - 0 1\r", "tellusererror Illegal position: k7/8/8/8/8/8/8/8  w - - 0 1"},
        {"setboard " + longFen, "tellusererror Illegal position: " + longFen.substr(0, 222)},
        {"setboard", "tellusererror Illegal position"},
        {"setboard  ", "tellusererror Illegal position"},
    };
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string reply = s.exchange(c.line + "\n");
        EXPECT_EQ(c.reply + "\n", reply);
        EXPECT_LE(reply.size(), 255u);
    }
    EXPECT_TRUE(s.quit());
}

TEST_P(GameTest, SetboardWithoutCountersIsAccepted) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    MirrorGame game;
    ASSERT_TRUE(setupMirror(game, START_FEN));
    EXPECT_EQ(s.exchange(std::string(SHALLOW) + "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\n"),
              mirrorDiagram(game));
    expectNormalUsermove(s);
    EXPECT_TRUE(s.quit());
}

}  // namespace

namespace {

// xboard ends a game by itself (a claimed draw, an adjudication) while the engine is still
// thinking about the move it was sent, then starts the next game at once. The move the engine
// finds afterwards belongs to no game: printed, it would be taken as the first move of the next
// one and lose it by forfeit. It is neither printed nor played.
TEST_P(GameTest, MoveOfAGameThatEndedDuringTheSearchIsDropped) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    s.exchange("new\nlevel 40 1 0\n");  // a budget of 1.5 seconds a move
    EngineProcess& e = s.engine();
    e.send("usermove e2e4\n");
    bool searching = false;
    e.readUntil("depth score time nodes move\n", 10000, &searching);
    ASSERT_TRUE(searching);
    e.send("result 1/2-1/2 {Draw by adjudication}\nforce\nnew\n");
    const std::string out = s.exchange("");
    EXPECT_EQ(std::string::npos, out.find("move ")) << out;
    EXPECT_NE(std::string::npos, out.find("#8 rnbqkbnr\n#7 pppppppp\n#6 --------\n#5 --------\n#4 --------\n"))
        << out;
    // The next game goes on from the start position.
    MirrorGame game;
    ASSERT_TRUE(setupMirror(game, START_FEN));
    ASSERT_TRUE(playMirrorMove(game, "d2d4"));
    const FullReply r = parseFullReply(s.exchange("usermove d2d4\n"));
    ASSERT_TRUE(r.wellFormed);
    EXPECT_EQ(r.userDiagram, mirrorDiagram(game));
    EXPECT_TRUE(s.quit());
}

}  // namespace
