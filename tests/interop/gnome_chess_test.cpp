// A person's short games in GNOME Chess (Debian's gnome-chess) against the engine, under Xvfb
// (xvfb-run) with a D-Bus session of its own (dbus-run-session). The engine is given to GNOME
// Chess by an engines file in this run's own folder: GNOME Chess reads
// $XDG_CONFIG_HOME/gnome-chess/engines.conf in place of /etc/gnome-chess/engines.conf when it
// exists, and its settings (opponent, level, side, board orientation) come from a keyfile under
// the same folder (GSETTINGS_BACKEND=keyfile). The entries are those of the README.
//
// The person's moves are mouse clicks on the board, found on a screenshot of the display (the
// board's dark border). A relay script between GNOME Chess and the engine writes every line both
// ways to a log; the game is replayed from it after each step: every engine move must be legal in
// the game GNOME Chess holds, and GNOME Chess's saved game must hold every move of it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

const char* const GNOME_CHESS = "/usr/games/gnome-chess";
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// The whole game, from GNOME Chess's start to its exit, ends by this time; then its process group
// is ended. Each engine move is waited on for up to ANSWER_LIMIT_MS.
const int RUN_LIMIT_MS = 150000;
const int ANSWER_LIMIT_MS = 25000;
const int PERSON_MOVES = 4;

// The README's engines.conf entries, but for the program: the relay script stands in its place.
// Each level sets the engine's strength limit: 1000, 1500 and full strength.
const char* const CECP_NAME = "Vornix";
const char* const CECP_ENTRY =
    "protocol=cecp\n"
    "option-easy-0=elo 1000\n"
    "option-easy-1=st 1\n"
    "option-normal-0=elo 1500\n"
    "option-normal-1=st 2\n"
    "option-hard-0=elo off\n"
    "option-hard-1=st 5\n";
const char* const UCI_NAME = "Vornix UCI";
const char* const UCI_ENTRY =
    "protocol=uci\n"
    "option-easy-0=UCI_LimitStrength true\n"
    "option-easy-1=UCI_Elo 1000\n"
    "option-normal-0=UCI_LimitStrength true\n"
    "option-normal-1=UCI_Elo 1500\n"
    "option-hard-0=UCI_LimitStrength false\n";

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

bool isCoordinateMove(const std::string& w) {
    if (w.size() != 4 && w.size() != 5) return false;
    if (w[0] < 'a' || w[0] > 'h' || w[2] < 'a' || w[2] > 'h') return false;
    if (w[1] < '1' || w[1] > '8' || w[3] < '1' || w[3] > '8') return false;
    return w.size() == 4 || std::string("qrbn").find(w[4]) != std::string::npos;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// The game as the relay's log tells it: what GNOME Chess sent and what the engine answered.
struct Replay {
    MirrorGame game;
    std::vector<std::string> moves;
    int engineMoves = 0;
    std::string problem;  // the first fault seen

    void note(const std::string& what) {
        if (problem.empty()) problem = what;
    }
    void restart() {
        setupMirror(game, START_FEN);
        moves.clear();
    }
    bool play(const std::string& text) {
        if (!playMirrorMove(game, text)) return false;
        moves.push_back(text);
        return true;
    }
};

// Over xboard GNOME Chess sends each of the person's moves bare (`force`, e2e4, `go`) and the
// engine answers `move ...`.
Replay replayCecp(const std::vector<std::pair<bool, std::string>>& log) {
    Replay r;
    r.restart();
    for (const auto& [sent, line] : log) {
        const std::vector<std::string> w = words(line);
        if (sent) {
            if (w.size() == 1 && w[0] == "new") r.restart();
            else if (w.size() == 1 && isCoordinateMove(w[0]) && !r.play(w[0]))
                r.note("GNOME Chess sent a move not legal in the logged game: " + line);
        } else if (w.size() >= 2 && w[0] == "move") {
            r.engineMoves++;
            if (!r.play(w[1])) r.note("the engine played an illegal move: " + line);
        } else if (line.find("llegal") != std::string::npos || line.find("Error") != std::string::npos) {
            r.note("the engine refused a line: " + line);
        }
    }
    return r;
}

// Over UCI every search starts from `position startpos moves ...` (the whole game) and `go`; the
// next position must carry the engine's answer.
Replay replayUci(const std::vector<std::pair<bool, std::string>>& log) {
    Replay r;
    r.restart();
    bool searching = false;
    for (const auto& [sent, line] : log) {
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (sent && w[0] == "position") {
            const std::vector<std::string> before = r.moves;
            r.restart();
            if (w.size() < 2 || w[1] != "startpos") r.note("a position not from the start: " + line);
            for (size_t i = 3; i < w.size(); i++)
                if (!r.play(w[i])) r.note("GNOME Chess sent a move not legal in the logged game: " + line);
            if (r.moves.size() < before.size() ||
                !std::equal(before.begin(), before.end(), r.moves.begin()))
                r.note("a position that drops moves of the game: " + line);
        } else if (sent && w[0] == "go") {
            searching = true;
        } else if (!sent && w[0] == "bestmove") {
            if (!searching) r.note("a bestmove with no go: " + line);
            searching = false;
            r.engineMoves++;
            if (w.size() < 2 || !r.play(w[1])) r.note("the engine played an illegal move: " + line);
        } else if (!sent && (line.find("no such option") != std::string::npos ||
                             line.find(" not: ") != std::string::npos)) {
            r.note("the engine refused a setting: " + line);
        }
    }
    return r;
}

// What the log tells of the level: the lines GNOME Chess sent before the engine's first move, and
// the engine's first word on its strength once the first `go` was sent ("" when none came before
// that move). Over xboard the reply to `elo N` comes earlier and does not count.
struct LevelSeen {
    std::vector<std::string> sent;
    std::string announcement;
};

LevelSeen levelSeen(const std::vector<std::pair<bool, std::string>>& log) {
    LevelSeen seen;
    bool searching = false;
    for (const auto& [sent, line] : log) {
        const std::vector<std::string> w = words(line);
        if (sent) {
            seen.sent.push_back(line);
            if (!w.empty() && w[0] == "go") searching = true;
        } else if (!w.empty() && (w[0] == "move" || w[0] == "bestmove")) {
            break;
        } else if (searching && seen.announcement.empty() && line.find("strength ") != std::string::npos) {
            seen.announcement = line;
        }
    }
    return seen;
}

// The lines of the relay's log: true for a line to the engine ("> "), false for one from it.
std::vector<std::pair<bool, std::string>> readRelayLog(const std::string& path) {
    std::vector<std::pair<bool, std::string>> lines;
    std::istringstream in(readFile(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 2 || (line[0] != '>' && line[0] != '<')) continue;
        std::string text = line.substr(2);
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
        lines.push_back({line[0] == '>', text});
    }
    return lines;
}

// Where the board's squares are on the screen.
struct BoardPlace {
    double left = 0, top = 0, square = 0;  // the outer corner of the dark border; a square's side
};

// Finds the board on a screenshot in PPM form: the top and bottom edges of its border are the rows
// with a long run of the border's colour (Tango's dark aluminium), the border half a square wide.
bool findBoard(const std::string& ppm, BoardPlace& place) {
    std::istringstream header(ppm);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    if (!(header >> magic >> width >> height >> maxValue) || magic != "P6" || maxValue != 255) return false;
    const size_t start = size_t(header.tellg()) + 1;
    if (ppm.size() < start + size_t(width) * size_t(height) * 3) return false;
    auto isBorder = [&](int x, int y) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(ppm.data()) + start +
                                 (size_t(y) * size_t(width) + size_t(x)) * 3;
        return std::abs(p[0] - 46) <= 3 && std::abs(p[1] - 52) <= 3 && std::abs(p[2] - 54) <= 3;
    };
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < height; y++) {
        int runStart = -1;
        for (int x = 0; x <= width; x++) {
            if (x < width && isBorder(x, y)) {
                if (runStart < 0) runStart = x;
                continue;
            }
            if (runStart >= 0 && x - runStart >= 160) {
                if (top < 0) {
                    top = y;
                    left = runStart;
                    right = x - 1;
                }
                bottom = y;
            }
            runStart = -1;
        }
    }
    if (top < 0) return false;
    const int side = right - left + 1;
    if (std::abs((bottom - top + 1) - side) > 2) return false;  // not yet drawn square
    place.left = left;
    place.top = top;
    place.square = side / 9.0;
    return true;
}

struct GameCase {
    const char* name;
    const char* protocol;  // cecp or uci
    const char* program;
    bool personWhite;
    const char* level;
    std::vector<std::string> levelLines;  // what GNOME Chess sends the engine for the level
    const char* announcement;             // the engine's line at its first search, up to the seed
};

void PrintTo(const GameCase& c, std::ostream* os) { *os << c.name; }

class GnomeChessGame : public ::testing::TestWithParam<GameCase> {
protected:
    void SetUp() override {
        initMirrorTables();
        char pattern[] = "/tmp/vornix-gnome-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder_ = pattern;
        deadline_ = monotonicMilliseconds() + RUN_LIMIT_MS;
    }

    void TearDown() override {
        // xvfb-run's group: Xvfb, the D-Bus session, GNOME Chess, the relay and the engine.
        if (group_ > 0) {
            kill(-group_, SIGTERM);
            usleep(300000);
            kill(-group_, SIGKILL);
            waitpid(group_, nullptr, 0);
        }
        if (HasFailure()) std::printf("GNOME Chess's files are kept in %s\n", folder_.c_str());
        else run({"rm", "-rf", folder_});
    }

    // The engines file, the settings and the relay, all in the run's folder.
    void prepare(const GameCase& c) {
        for (const char* sub : {"/config", "/config/gnome-chess", "/config/glib-2.0",
                                "/config/glib-2.0/settings", "/data", "/cache", "/engine"})
            mkdir((folder_ + sub).c_str(), 0755);
        log_ = folder_ + "/engine.log";
        const std::string relay = folder_ + "/relay";
        writeFile(relay, loggingRelayScript(log_, folder_ + "/engine", c.program));
        chmod(relay.c_str(), 0755);
        name_ = uci_ ? UCI_NAME : CECP_NAME;
        writeFile(folder_ + "/config/gnome-chess/engines.conf",
                  "[" + name_ + "]\n" + (uci_ ? UCI_ENTRY : CECP_ENTRY) + "binary=" + relay + "\n");
        writeFile(folder_ + "/config/glib-2.0/settings/keyfile",
                  "[org/gnome/Chess]\n"
                  "opponent='" + name_ + "'\n"
                  "difficulty='" + c.level + "'\n"
                  "play-as='" + (c.personWhite ? "white" : "black") + "'\n"
                  "board-side='white'\n"
                  "width=700\n"
                  "height=550\n");
    }

    // GNOME Chess under xvfb-run, which picks a free display from a number of this run's own and
    // tells it, with its authority file, through a file in the folder.
    void start() {
        const std::string display = folder_ + "/display";
        const std::string command =
            "echo \"$DISPLAY $XAUTHORITY\" > '" + display + "' && exec env LANG=C LANGUAGE=C LC_ALL=C"
            " XDG_CONFIG_HOME='" + folder_ + "/config' XDG_DATA_HOME='" + folder_ + "/data'"
            " XDG_CACHE_HOME='" + folder_ + "/cache' GSETTINGS_BACKEND=keyfile GDK_BACKEND=x11"
            " GSK_RENDERER=cairo NO_AT_BRIDGE=1 GTK_A11Y=none dbus-run-session -- " + GNOME_CHESS;
        std::vector<std::string> args = {"xvfb-run", "-a", "-n", std::to_string(2600 + getpid() % 300),
                                         "-s", "-screen 0 1024x768x24", "sh", "-c", command};
        group_ = startInOwnGroup(args, folder_, "gnome-chess.log");
    }

    long long left(long long limitMs) const {
        return std::min(monotonicMilliseconds() + limitMs, deadline_);
    }

    bool readDisplay() {
        const long long until = left(30000);
        while (monotonicMilliseconds() < until) {
            std::istringstream in(readFile(folder_ + "/display"));
            std::string display, authority;
            if (in >> display >> authority) {
                setenv("DISPLAY", display.c_str(), 1);
                setenv("XAUTHORITY", authority.c_str(), 1);
                return true;
            }
            usleep(100000);
        }
        return false;
    }

    // The main window's title says whose turn it is ("White to Move").
    std::string title() {
        std::string id = run({"xdotool", "search", "--name", "( to Move| is in Check)$"});
        id = id.substr(0, id.find('\n'));
        if (id.empty()) return "";
        window_ = id;
        std::string name = run({"xdotool", "getwindowname", id});
        while (!name.empty() && name.back() == '\n') name.pop_back();
        return name;
    }

    // wanted is "White to Move" or "Black to Move"; with that side in check the title says so
    // instead ("White is in Check").
    bool waitForTitle(const std::string& wanted, long long limitMs) {
        const long long until = left(limitMs);
        const std::string inCheck = wanted.substr(0, wanted.find(' ')) + " is in Check";
        while (monotonicMilliseconds() < until) {
            const std::string now = title();
            if (now == wanted || now == inCheck) return true;
            usleep(200000);
        }
        return false;
    }

    bool findBoardOnScreen() {
        const long long until = left(30000);
        while (monotonicMilliseconds() < until) {
            if (findBoard(run({"import", "-window", "root", "-depth", "8", "ppm:-"}), board_)) return true;
            usleep(500000);
        }
        return false;
    }

    Replay replay() const {
        const std::vector<std::pair<bool, std::string>> log = readRelayLog(log_);
        return uci_ ? replayUci(log) : replayCecp(log);
    }

    // Waits until the logged game has at least plies moves and the engine has made engineMoves.
    bool waitForGame(size_t plies, int engineMoves, long long limitMs) {
        const long long until = left(limitMs);
        for (;;) {
            const Replay r = replay();
            if (r.moves.size() >= plies && r.engineMoves >= engineMoves) return true;
            if (monotonicMilliseconds() > until) return false;
            usleep(100000);
        }
    }

    void click(const std::string& square) {
        const int file = square[0] - 'a', rank = square[1] - '1';
        const int x = int(board_.left + board_.square * (file + 1));
        const int y = int(board_.top + board_.square * (8 - rank));
        run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
        usleep(400000);
    }

    // The first of the preferred moves legal in the logged game, else its first legal move that
    // is no promotion (which would open a dialog).
    std::string personMove(const Replay& r) {
        static const char* const preferred[] = {"e2e4", "e7e5", "d2d4", "d7d5", "g1f3", "g8f6",
                                                "b1c3", "b8c6", "f1c4", "f8c5", "e1g1", "e8g8"};
        for (const char* m : preferred) {
            MirrorGame copy = r.game;
            if (playMirrorMove(copy, m)) return m;
        }
        MirrorGame copy = r.game;
        for (const std::string& m : generatorMoveTexts(copy))
            if (m.size() == 4) return m;
        return "";
    }

    std::string folder_, log_, window_, name_;
    BoardPlace board_;
    bool uci_ = false;
    long long deadline_ = 0;
    pid_t group_ = -1;
};

// The moves of a PGN's movetext: move numbers, the result and comments left out.
int pgnMoveCount(const std::string& pgn) {
    std::istringstream in(pgn);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '[') continue;
        for (const std::string& w : words(line)) {
            if (w.find('.') != std::string::npos || w == "*" || w == "1-0" || w == "0-1" || w == "1/2-1/2")
                continue;
            count++;
        }
    }
    return count;
}

TEST_P(GnomeChessGame, PersonPlaysAShortGameAgainstTheEngine) {
    const GameCase c = GetParam();
    if (access(GNOME_CHESS, X_OK) != 0) GTEST_SKIP() << "gnome-chess is not installed";
    uci_ = std::string(c.protocol) == "uci";
    prepare(c);
    start();
    ASSERT_GT(group_, 0);
    ASSERT_TRUE(readDisplay()) << "Xvfb did not start";
    const std::string ourTurn = c.personWhite ? "White to Move" : "Black to Move";
    int engineMoves = c.personWhite ? 0 : 1;
    // As Black the person waits for the engine's first move.
    ASSERT_TRUE(waitForGame(size_t(engineMoves), engineMoves, 40000))
        << "the engine did not make its first move; " << replay().problem << "; see " << log_;
    ASSERT_TRUE(waitForTitle(ourTurn, 40000)) << "GNOME Chess's window did not come up; title: " << title();
    ASSERT_TRUE(findBoardOnScreen()) << "no board on the screen";

    int played = 0;
    bool over = false;  // the engine has mated or stalemated the person
    for (; played < PERSON_MOVES; played++) {
        const Replay before = replay();
        ASSERT_EQ("", before.problem);
        MirrorGame position = before.game;
        if (rulesMoveTexts(position).empty()) {
            over = true;
            break;
        }
        const std::string move = personMove(before);
        ASSERT_FALSE(move.empty());
        // The engine's move is on the board when the title turns to the person's side.
        ASSERT_TRUE(waitForTitle(ourTurn, 20000)) << "not the person's turn; title: " << title();
        usleep(500000);
        click(move.substr(0, 2));
        click(move.substr(2, 2));
        ASSERT_TRUE(waitForGame(before.moves.size() + 1, engineMoves, 20000))
            << "GNOME Chess did not pass on the person's " << move << "; " << replay().problem
            << "; see " << log_;
        engineMoves++;
        ASSERT_TRUE(waitForGame(before.moves.size() + 2, engineMoves, ANSWER_LIMIT_MS))
            << "the engine did not answer " << move << "; " << replay().problem << "; see " << log_;
    }
    const Replay r = replay();
    EXPECT_EQ("", r.problem) << "see " << log_;
    EXPECT_EQ(size_t(2 * played + (c.personWhite ? 0 : 1)), r.moves.size());

    // The level reached the engine before its first move, and its first search played at it.
    const LevelSeen seen = levelSeen(readRelayLog(log_));
    for (const std::string& line : c.levelLines)
        EXPECT_TRUE(std::find(seen.sent.begin(), seen.sent.end(), line) != seen.sent.end())
            << "GNOME Chess did not send: " << line << "; see " << log_;
    const std::string announced = c.announcement;
    if (announced.empty()) {
        EXPECT_EQ("", seen.announcement) << "see " << log_;
    } else {
        EXPECT_EQ(0u, seen.announcement.rfind(announced, 0)) << seen.announcement << "; see " << log_;
        const std::string seed = seen.announcement.substr(std::min(announced.size(), seen.announcement.size()));
        EXPECT_TRUE(!seed.empty() && seed.find_first_not_of("0123456789") == std::string::npos)
            << seen.announcement;
    }

    // Quit from the keyboard: GNOME Chess saves the game as it exits.
    if (!over) {
        ASSERT_TRUE(waitForTitle(ourTurn, 20000));
    }
    run({"xdotool", "key", "--window", window_, "ctrl+q"});
    bool exited = false;
    const long long until = left(30000);
    while (!exited && monotonicMilliseconds() < until) {
        exited = waitpid(group_, nullptr, WNOHANG) == group_;
        if (!exited) usleep(100000);
    }
    if (exited) group_ = -1;
    EXPECT_TRUE(exited) << "GNOME Chess did not exit";

    const std::string pgn = readFile(folder_ + "/data/gnome-chess/autosave.pgn");
    const std::string engineTag = std::string("[X-GNOME-") + (c.personWhite ? "Black" : "White") + "AI";
    EXPECT_NE(std::string::npos, pgn.find(engineTag + " \"" + name_ + "\"]")) << pgn;
    EXPECT_EQ(int(r.moves.size()), pgnMoveCount(pgn)) << pgn;
    const std::string output = readFile(folder_ + "/gnome-chess.log");
    EXPECT_EQ(std::string::npos, output.find("llegal")) << output;
    EXPECT_EQ(std::string::npos, output.find("did not move")) << output;
}

// Both protocols, both sides, both programs, each level once.
const GameCase GameCases[] = {
    {"XboardPersonWhiteEasy", "cecp", VORNIX64_PATH, true, "easy", {"elo 1000", "st 1"},
     "# strength 1000 Elo, seed "},
    {"XboardPersonBlackHard", "cecp", VORNIX32_PATH, false, "hard", {"elo off", "st 5"}, ""},
    {"UciPersonWhiteNormal", "uci", VORNIX32_PATH, true, "normal",
     {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1500"},
     "info string strength 1500 Elo, seed "},
    {"UciPersonBlackEasy", "uci", VORNIX64_PATH, false, "easy",
     {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1000"},
     "info string strength 1000 Elo, seed "},
};

INSTANTIATE_TEST_SUITE_P(GnomeChess, GnomeChessGame, ::testing::ValuesIn(GameCases),
                         [](const ::testing::TestParamInfo<GameCase>& param) { return param.param.name; });

}  // namespace
