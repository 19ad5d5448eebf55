// A person's game in xboard itself, under Xvfb (xvfb-run): the person's side is played by key presses sent to
// xboard's window with xdotool (moves typed into the board's type-in box, menu items by their
// keyboard equivalents). The game has a Retract Move, a switch to Machine White in its middle,
// Edit Game with two steps back and Machine White again, and Analysis Mode with a move in it.
// xboard's debug log is read after every step: the engine must answer in time, every move it
// plays must be legal in the game xboard holds, and nothing may be rejected or called illegal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/engine_process.h"
#include "e2e/game_mirror.h"
#include "interop/xboard_run.h"

namespace {

const char* const XBOARD = "/usr/games/xboard";
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// How long the engine may take to answer at depth 4 before it counts as stalled.
const int ANSWER_LIMIT_MS = 20000;

// What the engine was told and what it answered, in order, from xboard's debug log. xboard logs
// "usermove" and its move text as two writes, which the log shows as two pieces of one line.
struct EngineTalk {
    std::vector<std::string> sent;      // commands to the engine
    std::vector<std::string> received;  // lines from the engine
    std::vector<std::pair<bool, std::string>> both;  // true: sent
};

// The pieces of one log line: each starts at "<first : " (from the engine) or ">first : " (to it),
// with the time stamp xboard may put before the marker left out of the piece before.
std::vector<std::pair<bool, std::string>> logPieces(const std::string& line) {
    struct Mark { size_t begin, text; bool sent; };
    std::vector<Mark> marks;
    const std::string tag = "first : ";
    for (size_t at = line.find(tag); at != std::string::npos; at = line.find(tag, at + 1)) {
        if (at == 0 || (line[at - 1] != '<' && line[at - 1] != '>')) continue;
        size_t begin = at - 1;
        if (begin >= 2 && line[begin - 1] == ' ' && std::isdigit((unsigned char)line[begin - 2])) {
            size_t digits = begin - 1;
            while (digits > 0 && std::isdigit((unsigned char)line[digits - 1])) digits--;
            begin = digits;
        }
        marks.push_back({begin, at + tag.size(), line[at - 1] == '>'});
    }
    std::vector<std::pair<bool, std::string>> pieces;
    for (size_t i = 0; i < marks.size(); i++) {
        const size_t end = i + 1 < marks.size() ? marks[i + 1].begin : line.size();
        pieces.push_back({marks[i].sent, line.substr(marks[i].text, end - marks[i].text)});
    }
    return pieces;
}

EngineTalk readTalk(const std::string& debug) {
    EngineTalk t;
    std::istringstream in(debug);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::pair<bool, std::string>> pieces = logPieces(line);
        for (size_t i = 0; i < pieces.size(); i++) {
            std::string text = pieces[i].second;
            if (pieces[i].first && text == "usermove " && i + 1 < pieces.size()) text += pieces[++i].second;
            while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
            (pieces[i].first ? t.sent : t.received).push_back(text);
            t.both.push_back({pieces[i].first, text});
        }
    }
    return t;
}

int countPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// The game as the engine was told it, replayed from its setup after every take-back.
struct Replay {
    MirrorGame game;
    std::vector<std::string> moves;
    std::string problem;  // the first engine move that was not legal, or a take-back of nothing

    void restart() {
        setupMirror(game, START_FEN);
        moves.clear();
    }
    bool play(const std::string& text) {
        if (!playMirrorMove(game, text)) return false;
        moves.push_back(text);
        return true;
    }
    void takeBack(size_t plies) {
        if (plies > moves.size()) {
            problem = "take-back of more moves than the game has";
            return;
        }
        std::vector<std::string> keep(moves.begin(), moves.end() - long(plies));
        restart();
        for (const std::string& m : keep) play(m);
    }
};

Replay replayTalk(const EngineTalk& t) {
    Replay r;
    r.restart();
    for (const auto& [sent, text] : t.both) {
        if (sent) {
            if (text == "new") r.restart();
            else if (text.rfind("usermove ", 0) == 0 && !r.play(text.substr(9)))
                r.problem = "xboard sent an illegal move: " + text;
            else if (text == "undo") r.takeBack(1);
            else if (text == "remove") r.takeBack(2);
        } else if (text.rfind("move ", 0) == 0 && !r.play(text.substr(5)) && r.problem.empty()) {
            r.problem = "the engine played an illegal move: " + text;
        }
    }
    return r;
}

class HumanGame : public ::testing::Test {
protected:
    void SetUp() override {
        initMirrorTables();
        char pattern[] = "/tmp/vornix-human-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder_ = pattern;
        mkdir((folder_ + "/engine").c_str(), 0755);
        startXboard();
        ASSERT_TRUE(readDisplay()) << "Xvfb did not start";
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("XAUTHORITY", authority_.c_str(), 1);
    }

    void TearDown() override {
        // xvfb-run's group: Xvfb, xboard and the engine.
        if (group_ > 0) {
            kill(-group_, SIGTERM);
            usleep(300000);
            kill(-group_, SIGKILL);
            waitpid(group_, nullptr, 0);
        }
        if (HasFailure()) std::printf("xboard's files are kept in %s\n", folder_.c_str());
        else run({"rm", "-rf", folder_});
    }

    // xboard under xvfb-run, which picks a free display from a number of this run's own and
    // tells it, with its authority file, through a file in the folder.
    void startXboard() {
        debug_ = folder_ + "/xboard.debug";
        pgn_ = folder_ + "/game.pgn";
        const std::string display = folder_ + "/display";
        std::string command = "echo \"$DISPLAY $XAUTHORITY\" > '" + display + "' && exec " + XBOARD;
        for (const std::string& a : {std::string("-fcp"), std::string(VORNIX64_PATH), std::string("-fd"),
                                     folder_ + "/engine", std::string("-tc"), std::string("10"),
                                     std::string("-mps"), std::string("40"), std::string("-depth"),
                                     std::string("4"), std::string("-saveSettingsOnExit"),
                                     std::string("false"), std::string("-xexit"), std::string("-debug"),
                                     std::string("-nameOfDebugFile"), debug_, std::string("-sgf"), pgn_})
            command += " '" + a + "'";
        std::vector<std::string> args = {"xvfb-run", "-a", "-n", std::to_string(2300 + getpid() % 300),
                                         "-s", "-screen 0 1024x768x24", "sh", "-c", command};
        group_ = startInOwnGroup(args, folder_);
    }

    bool readDisplay() {
        const long long deadline = monotonicMilliseconds() + 20000;
        while (monotonicMilliseconds() < deadline) {
            std::istringstream in(readFile(folder_ + "/display"));
            if (in >> display_ >> authority_) return true;
            usleep(100000);
        }
        return false;
    }

    EngineTalk talk() const { return readTalk(readFile(debug_)); }

    // Waits until the engine has been sent count lines starting with prefix (or answered, with
    // fromEngine); false after limitMs.
    bool waitFor(const std::string& prefix, int count, bool fromEngine, int limitMs = ANSWER_LIMIT_MS) {
        const long long deadline = monotonicMilliseconds() + limitMs;
        for (;;) {
            const EngineTalk t = talk();
            if (countPrefix(fromEngine ? t.received : t.sent, prefix) >= count) return true;
            if (monotonicMilliseconds() > deadline) return false;
            usleep(100000);
        }
    }

    bool findWindow() {
        const long long deadline = monotonicMilliseconds() + 20000;
        while (monotonicMilliseconds() < deadline) {
            std::string out = run({"xdotool", "search", "--name", "^xboard: "});
            out = out.substr(0, out.find('\n'));
            if (!out.empty()) {
                window_ = out;
                return true;
            }
            usleep(200000);
        }
        return false;
    }

    void focus() { run({"xdotool", "windowfocus", "--sync", window_}); }

    void key(const std::string& keys) {
        focus();
        run({"xdotool", "key", "--delay", "100", keys});
        usleep(500000);
    }

    // Types a move into the board's type-in box and enters it.
    void typeMove(const std::string& move) {
        focus();
        run({"xdotool", "type", "--delay", "80", move});
        usleep(400000);
        run({"xdotool", "key", "Return"});
        usleep(300000);
    }

    // The first of the moves that is legal in the game as the engine was told it, else the first
    // legal move there.
    std::string legalMove(const std::vector<std::string>& preferred) {
        Replay r = replayTalk(talk());
        for (const std::string& m : preferred) {
            MirrorGame copy = r.game;
            if (playMirrorMove(copy, m)) return m;
        }
        return generatorMoveTexts(r.game).front();
    }

    // The person's move, and the engine's answer when one is due.
    void humanMove(const std::string& move, bool answerDue) {
        const int sentBefore = countPrefix(talk().sent, "usermove ");
        const int movesBefore = countPrefix(talk().received, "move ");
        typeMove(move);
        ASSERT_TRUE(waitFor("usermove ", sentBefore + 1, false, 10000)) << "xboard did not take " << move;
        if (answerDue) {
            ASSERT_TRUE(waitFor("move ", movesBefore + 1, true)) << "the engine did not answer " << move;
        }
    }

    std::string folder_, display_, authority_, debug_, pgn_, window_;
    pid_t group_ = -1;  // xvfb-run's process group
};

TEST_F(HumanGame, RetractMachineWhiteEditGameAndAnalysisInXboardsWindow) {
    if (access(XBOARD, X_OK) != 0) GTEST_SKIP() << "xboard is not installed";
    ASSERT_TRUE(findWindow()) << "no xboard window";
    ASSERT_TRUE(waitFor("new", 1, false)) << "xboard did not start a game";
    usleep(500000);

    // The person plays white; the engine answers each move.
    humanMove("e2e4", true);
    humanMove(legalMove({"d2d4"}), true);
    const std::string third = legalMove({"g1f3", "b1c3"});
    humanMove(third, true);

    // Retract Move: the engine's reply and the person's move go; the same move again.
    key("ctrl+x");
    ASSERT_TRUE(waitFor("remove", 1, false, 10000)) << "Retract Move sent no remove";
    humanMove(third, true);

    // Machine White with white to move: the engine takes over white and moves at once.
    int engineMoves = countPrefix(talk().received, "move ");
    key("ctrl+w");
    ASSERT_TRUE(waitFor("move ", engineMoves + 1, true)) << "the engine did not move as white";
    humanMove(legalMove({"b8c6", "g8f6"}), true);

    // Edit Game, two steps back, another move for black, then Machine White again.
    key("ctrl+e");
    key("alt+Left");
    key("alt+Left");
    ASSERT_TRUE(waitFor("undo", 2, false, 10000)) << "the back button sent no undo";
    humanMove(legalMove({"a7a6", "h7h6"}), false);
    engineMoves = countPrefix(talk().received, "move ");
    key("ctrl+w");
    ASSERT_TRUE(waitFor("move ", engineMoves + 1, true)) << "the engine did not move as white again";

    // Analysis Mode for a few seconds, with a move for black in it, then back to Edit Game.
    engineMoves = countPrefix(talk().received, "move ");
    key("ctrl+a");
    ASSERT_TRUE(waitFor("analyze", 1, false, 10000)) << "Analysis Mode sent no analyze";
    sleep(2);
    const std::string analysed = legalMove({"h7h6", "a7a5"});
    typeMove(analysed);
    ASSERT_TRUE(waitFor("usermove " + analysed, 1, false, 10000));
    sleep(2);
    key("ctrl+e");
    ASSERT_TRUE(waitFor("exit", 1, false, 10000)) << "leaving Analysis Mode sent no exit";
    // The engine plays on from the analysed position; xboard saves the game as it exits.
    engineMoves = countPrefix(talk().received, "move ");
    key("ctrl+w");
    ASSERT_TRUE(waitFor("move ", engineMoves + 1, true)) << "the engine did not move after the analysis";
    engineMoves++;
    key("ctrl+q");

    // xboard exits and saves the game.
    bool exited = false;
    for (int i = 0; i < 100 && !exited; i++) {
        int raw = 0;
        exited = waitpid(group_, &raw, WNOHANG) == group_;
        if (!exited) usleep(100000);
    }
    if (exited) group_ = -1;
    EXPECT_TRUE(exited) << "xboard did not exit";

    const std::string debug = readFile(debug_);
    const EngineTalk t = readTalk(debug);
    // Thinking lines during the analysis, before and after the move made in it, and no move but
    // the one after it.
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < t.both.size(); i++)
            if (t.both[i].first && t.both[i].second == text) return i;
        return t.both.size();
    };
    const size_t analyzeAt = at("analyze"), movedAt = at("usermove " + analysed), exitAt = at("exit");
    ASSERT_LT(analyzeAt, movedAt);
    ASSERT_LT(movedAt, exitAt);
    int before = 0, after = 0, moves = 0;
    for (size_t i = analyzeAt; i < exitAt; i++) {
        const std::string& l = t.both[i].second;
        if (t.both[i].first) continue;
        if (l.rfind("move ", 0) == 0) moves++;
        if (!l.empty() && l[0] >= '1' && l[0] <= '9') (i < movedAt ? before : after)++;
    }
    EXPECT_GT(before, 0) << "no thinking lines in Analysis Mode";
    EXPECT_GT(after, 0) << "no thinking lines after the move in Analysis Mode";
    EXPECT_EQ(0, moves) << "a move line in Analysis Mode";
    EXPECT_EQ(engineMoves, countPrefix(t.received, "move "));
    // Every status request of the analysis was answered.
    EXPECT_EQ(countPrefix(t.sent, "."), countPrefix(t.received, "stat01: "));

    // Every engine move legal in the game xboard holds; nothing illegal or rejected anywhere.
    const Replay r = replayTalk(t);
    EXPECT_EQ("", r.problem);
    EXPECT_EQ(std::string::npos, debug.find("llegal")) << "see " << debug_;
    EXPECT_EQ(std::string::npos, debug.find("Error")) << "see " << debug_;
    const std::string pgn = readFile(pgn_);
    EXPECT_NE(std::string::npos, pgn.find("[Black ")) << "no game saved";
    EXPECT_EQ(std::string::npos, pgn.find("llegal")) << pgn;
    EXPECT_EQ(std::string::npos, pgn.find("orfeit")) << pgn;
}

}  // namespace
