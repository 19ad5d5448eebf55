// Analysis in two interfaces that offer it to an xboard engine: PyChess's Hints panel (Debian's
// pychess) and Scid's analysis window (Debian's scid), each under Xvfb (xvfb-run) with its own
// settings under the test's HOME, as a person sets them up: the engine in the interface's engine
// list, a position on the board, the analysis started. And a Fischer Random game in PyChess, over
// xboard and over UCI, in which both sides castle.
//
// A relay script between the interface and the engine writes every line both ways to a log. What
// the interface shows is read from the interface itself: PyChess's window through its
// accessibility interface (AT-SPI, tests/interop/atspi-view), Scid's through Tk's send. The line
// shown must be one the engine sent after `analyze`: at least three moves, and the depth and the
// score shown with it; in PyChess no message about the engine comes up. A screenshot of the
// display is kept with the files of a failed run.
#include <gtest/gtest.h>

#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/engine_process.h"
#include "interop/xboard_run.h"

namespace {

const char* const PYCHESS = "/usr/games/pychess";
const char* const SCID = "/usr/games/scid";
const char* const WISH = "/usr/bin/wish";
const char* const ATSPI_VIEW = VORNIX_INTEROP_DIR "/atspi-view";
// The whole run, from the interface's start to the last look at it, ends by this time; then its
// process group is ended.
const int RUN_LIMIT_MS = 240000;

// The position analysed in PyChess: the game's last position, White to move at move 4.
const char* const PYCHESS_GAME = "1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 *";
const char* const PYCHESS_FEN = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
// Scid analyses the position on its board at start, the start position.
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool isNumber(const std::string& w) {
    size_t i = (!w.empty() && w[0] == '-') ? 1 : 0;
    return i < w.size() && w.find_first_not_of("0123456789", i) == std::string::npos;
}

// One thinking line of the engine: "depth score time nodes moves...".
struct Thinking {
    int depth = 0;
    int score = 0;
    std::vector<std::string> moves;
};

// What the relay's log tells of the analysis: the position set up before the last `analyze`, and
// the thinking lines the engine sent after it.
struct LoggedAnalysis {
    bool analyzeSent = false;
    std::string position;  // the last setboard's FEN before the last analyze
    std::vector<Thinking> lines;
    std::string text;      // the thinking lines as sent, for the failure messages
};

LoggedAnalysis readAnalysis(const std::string& logPath) {
    LoggedAnalysis a;
    std::istringstream in(readFile(logPath));
    std::string line, lastSetboard;
    while (std::getline(in, line)) {
        if (line.size() < 2 || (line[0] != '>' && line[0] != '<')) continue;
        std::string text = line.substr(2);
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
        const bool sent = line[0] == '>';
        if (sent && text.rfind("setboard ", 0) == 0) lastSetboard = text.substr(9);
        if (sent && text == "analyze") {
            a.analyzeSent = true;
            a.position = lastSetboard;
            a.lines.clear();
            a.text.clear();
            continue;
        }
        const std::vector<std::string> w = words(text);
        if (sent || !a.analyzeSent || w.size() < 5) continue;
        if (!isNumber(w[0]) || !isNumber(w[1]) || !isNumber(w[2]) || !isNumber(w[3])) continue;
        Thinking t;
        t.depth = std::atoi(w[0].c_str());
        t.score = std::atoi(w[1].c_str());
        t.moves.assign(w.begin() + 4, w.end());
        a.lines.push_back(t);
        a.text += text + "\n";
    }
    return a;
}

// The square a move goes to, in either notation: e2e4 and Nf3, exd5, e8=Q, Qxe7+ all name it
// last. Castling in SAN names no square: its king's file is given with '?' for the rank.
std::string destinationOf(const std::string& move) {
    if (move.rfind("O-O-O", 0) == 0) return "c?";
    if (move.rfind("O-O", 0) == 0) return "g?";
    for (size_t i = move.size(); i >= 2; i--)
        if (move[i - 2] >= 'a' && move[i - 2] <= 'h' && move[i - 1] >= '1' && move[i - 1] <= '8')
            return move.substr(i - 2, 2);
    return "";
}

// The moves of a line as an interface shows it, move numbers ("4.", "4...") left out.
std::vector<std::string> shownMoves(const std::string& text) {
    std::vector<std::string> moves;
    for (std::string w : words(text)) {
        const size_t dots = w.find_last_of('.');
        if (dots != std::string::npos && w.find_first_not_of("0123456789.") >= dots) w = w.substr(dots + 1);
        if (!w.empty()) moves.push_back(w);
    }
    return moves;
}

// True when the line shown is the engine's line: the same number of moves, each to the same square.
bool sameLine(const std::vector<std::string>& shown, const Thinking& t) {
    if (shown.size() != t.moves.size()) return false;
    for (size_t i = 0; i < shown.size(); i++) {
        const std::string a = destinationOf(shown[i]), b = destinationOf(t.moves[i]);
        if (a.empty() || b.size() != 2 || a[0] != b[0] || (a[1] != '?' && a[1] != b[1])) return false;
    }
    return true;
}

bool anyLineShown(const LoggedAnalysis& a, const std::vector<std::string>& shown) {
    return std::any_of(a.lines.begin(), a.lines.end(), [&](const Thinking& t) { return sameLine(shown, t); });
}

// A score shown in pawns ("+0.10", "-0.02") as the engine's centipawns.
int centipawns(const std::string& pawns) { return int(std::lround(std::atof(pawns.c_str()) * 100.0)); }

bool anyDepthAndScore(const LoggedAnalysis& a, int depth, int score) {
    return std::any_of(a.lines.begin(), a.lines.end(),
                       [&](const Thinking& t) { return t.depth == depth && t.score == score; });
}

// The most threads of a running program started in folder (by /proc: its file and its working
// folder), 0 when none runs.
int threadsOfEngine(const std::string& program, const std::string& folder) {
    auto link = [](const std::string& path) {
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        return n > 0 ? std::string(target, size_t(n)) : std::string();
    };
    char realFolder[PATH_MAX];
    const std::string wanted = realpath(folder.c_str(), realFolder) ? realFolder : folder;
    int most = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (const dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (link("/proc/" + pid + "/exe") != program || link("/proc/" + pid + "/cwd") != wanted) continue;
        int threads = 0;
        if (DIR* tasks = opendir(("/proc/" + pid + "/task").c_str())) {
            while (const dirent* t = readdir(tasks))
                if (t->d_name[0] != '.') threads++;
            closedir(tasks);
        }
        most = std::max(most, threads);
    }
    closedir(proc);
    return most;
}

// One element of a window, as atspi-view prints it.
struct Element {
    std::string window, role, name, text;
    int x = 0, y = 0, width = 0, height = 0;
};

std::vector<Element> parseView(const std::string& out) {
    std::vector<Element> elements;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        size_t at = 0;
        for (;;) {
            const size_t tab = line.find('\t', at);
            f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        if (f.size() != 5) continue;
        Element e{f[0], f[1], f[2], f[3]};
        if (std::sscanf(f[4].c_str(), "%d %d %d %d", &e.x, &e.y, &e.width, &e.height) != 4) continue;
        elements.push_back(e);
    }
    return elements;
}

// The first element on the screen (a box inside the display) of that role and name in a window
// whose title contains windowPart.
const Element* findElement(const std::vector<Element>& elements, const std::string& windowPart,
                           const std::string& role, const std::string& name) {
    for (const Element& e : elements)
        if (e.window.find(windowPart) != std::string::npos && e.role == role && e.name == name &&
            e.x >= 0 && e.y >= 0 && e.width > 0 && e.height > 0)
            return &e;
    return nullptr;
}

class AnalysisInGui : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vornix-analysis-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder_ = pattern;
        deadline_ = monotonicMilliseconds() + RUN_LIMIT_MS;
    }

    void TearDown() override {
        if (group_ > 0 && HasFailure()) screenshot("screen.png");
        // xvfb-run's group: Xvfb, the interface, its D-Bus session, the relay and the engine.
        if (group_ > 0) {
            kill(-group_, SIGTERM);
            usleep(300000);
            kill(-group_, SIGKILL);
            waitpid(group_, nullptr, 0);
        }
        if (HasFailure()) std::printf("The interface's files are kept in %s\n", folder_.c_str());
        else run({"rm", "-rf", folder_});
    }

    // The relay in the run's folder, which starts the engine in a folder of its own.
    std::string writeRelay(const std::string& program) {
        mkdir((folder_ + "/engine").c_str(), 0755);
        log_ = folder_ + "/engine.log";
        const std::string relay = folder_ + "/relay";
        writeFile(relay, loggingRelayScript(log_, folder_ + "/engine", program));
        chmod(relay.c_str(), 0755);
        return relay;
    }

    // The interface under xvfb-run, which picks a free display from a number of this run's own
    // and tells it, with its authority file, through a file in the folder. command runs in sh
    // with the folder as HOME and the current folder.
    void start(const std::string& command, int displayBase) {
        const std::string shell =
            "echo \"$DISPLAY $XAUTHORITY\" > '" + folder_ + "/display' && exec env LANG=C LANGUAGE=C"
            " LC_ALL=C " + command;
        std::vector<std::string> args = {"xvfb-run", "-a", "-n", std::to_string(displayBase + getpid() % 200),
                                         "-s", "-screen 0 1280x1024x24", "sh", "-c", shell};
        group_ = startInOwnGroup(args, folder_, "gui.log");
    }

    long long until(long long limitMs) const { return std::min(monotonicMilliseconds() + limitMs, deadline_); }

    // Asks again every half second until ask is true or the time is up.
    bool waitFor(const std::function<bool()>& ask, long long limitMs) {
        const long long end = until(limitMs);
        for (;;) {
            if (ask()) return true;
            if (monotonicMilliseconds() > end) return false;
            usleep(500000);
        }
    }

    // The words of a file the interface's shell writes, once it has written them.
    bool readWords(const std::string& name, std::vector<std::string>& out) {
        return waitFor([&] {
            out = words(readFile(folder_ + "/" + name));
            return !out.empty();
        }, 60000);
    }

    bool readDisplay() {
        std::vector<std::string> w;
        if (!readWords("display", w) || w.size() != 2) return false;
        setenv("DISPLAY", w[0].c_str(), 1);
        setenv("XAUTHORITY", w[1].c_str(), 1);
        return true;
    }

    void click(int x, int y, int times = 1) {
        run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "--repeat",
             std::to_string(times), "--delay", "120", "1"});
        usleep(500000);
    }

    void clickOn(const Element& e, int times = 1) { click(e.x + e.width / 2, e.y + e.height / 2, times); }

    void screenshot(const std::string& name) { run({"import", "-window", "root", folder_ + "/" + name}); }

    void playFischerRandomInPyChess(const std::string& protocol);

    std::string folder_, log_;
    long long deadline_ = 0;
    pid_t group_ = -1;
};

// PyChess lists an xboard engine as an analyser only when it declares analyze=1. With the engine
// chosen as its hint engine (in its preferences; here in its settings file), it analyses the
// position on the board of any game it shows: here the game of a PGN file, opened from PyChess's
// game list. The Hints panel shows the engine's line (its first move, then the line in SAN from
// the move number); with showEval set, the game's moves in the Annotation panel end with the
// score and depth, "Nf6 -0.02/12".
TEST_F(AnalysisInGui, PyChessHintsShowTheEngineLineAndScore) {
    if (access(PYCHESS, X_OK) != 0) GTEST_SKIP() << "pychess is not installed";
    const std::string relay = writeRelay(VORNIX64_PATH);
    for (const char* sub : {"/config", "/config/pychess", "/data", "/cache"}) mkdir((folder_ + sub).c_str(), 0755);
    // PyChess names its hint engine by the checksum of the engine's program.
    const std::string md5 = run({"md5sum", relay}).substr(0, 32);
    ASSERT_EQ(32u, md5.size());
    writeFile(folder_ + "/config/pychess/engines.json",
              "[{\"name\": \"Vornix\", \"protocol\": \"xboard\", \"command\": \"" + relay +
                  "\", \"workingDirectory\": \"" + folder_ + "/engine\", \"recheck\": false,"
                  " \"md5\": \"" + md5 + "\", \"analyze\": true,"
                  " \"country\": \"unknown\", \"comment\": \"\", \"level\": 20,"
                  " \"options\": [{\"name\": \"Ponder\", \"type\": \"check\", \"default\": false},"
                  " {\"name\": \"memory\", \"type\": \"spin\", \"default\": 32, \"min\": 1, \"max\": 4096},"
                  " {\"name\": \"cores\", \"type\": \"spin\", \"default\": 1, \"min\": 1,"
                  " \"max\": 64, \"value\": 4}]}]\n");
    writeFile(folder_ + "/config/pychess/config",
              "[General]\n"
              "analyzer_check = True\n"
              "ana_combobox = " + md5 + "\n"
              "hint_mode = True\n"
              "infinite_analysis = True\n"
              "showEval = True\n"
              "inv_analyzer_check = False\n"
              "spy_mode = False\n"
              "show_tip_at_startup = False\n"
              "dont_show_externals_at_startup = True\n"
              "useSounds = False\n"
              "download_chess_db = False\n"
              "download_scoutfish = False\n");
    writeFile(folder_ + "/game.pgn",
              "[Event \"Analysis\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
              "[White \"?\"]\n[Black \"?\"]\n[Result \"*\"]\n\n" + std::string(PYCHESS_GAME) + "\n");
    // PATH leaves out /usr/games, so that PyChess finds none of the other engines installed there.
    // Its D-Bus session also carries the accessibility bus that atspi-view reads.
    start("PATH=/usr/bin:/bin XDG_CONFIG_HOME='" + folder_ + "/config' XDG_DATA_HOME='" + folder_ +
              "/data' XDG_CACHE_HOME='" + folder_ + "/cache' GDK_BACKEND=x11 dbus-run-session -- sh -c"
              " 'echo \"$DBUS_SESSION_BUS_ADDRESS\" > bus; exec " + PYCHESS + " --no-version-check game.pgn'",
          3000);
    ASSERT_GT(group_, 0);
    ASSERT_TRUE(readDisplay()) << "Xvfb did not start";
    std::vector<std::string> bus;
    ASSERT_TRUE(readWords("bus", bus)) << "no D-Bus session";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus[0].c_str(), 1);
    std::vector<Element> view;
    auto look = [&] {
        view = parseView(run({ATSPI_VIEW, "pychess"}));
        return !view.empty();
    };

    // The file's game list: a double click on the game's row, then the dialog's Start Game.
    ASSERT_TRUE(waitFor([&] { return look() && findElement(view, "PyChess", "table cell", "1"); }, 120000))
        << "PyChess's game list did not come up; see " << folder_;
    // PyChess has tried the engine by now and saved what it found: its preferences offer as an
    // analyser only an engine marked analyze (one that declared analyze=1).
    EXPECT_EQ("[True]\n", run({"/usr/bin/python3", "-c",
                               "import json, sys\n"
                               "print([e.get('analyze') for e in json.load(open(sys.argv[1])) if e['name'] == 'Vornix'])",
                               folder_ + "/config/pychess/engines.json"}))
        << "PyChess does not take the engine for an analyser";
    clickOn(*findElement(view, "PyChess", "table cell", "1"), 2);
    ASSERT_TRUE(waitFor([&] { return look() && findElement(view, "Enter Game", "push button", "Start Game"); }, 60000))
        << "no Start Game button";
    clickOn(*findElement(view, "Enter Game", "push button", "Start Game"));
    // The analysis is in the Hints tab; the score after the last move in the Annotation tab.
    for (const char* tab : {"Hints", "Annotation"}) {
        ASSERT_TRUE(waitFor([&] { return look() && findElement(view, "PyChess", "page tab", tab); }, 60000))
            << "no " << tab << " tab";
        clickOn(*findElement(view, "PyChess", "page tab", tab));
    }

    // Until the panels show a line of the engine's with its score (the display follows the
    // engine's lines as they come).
    const std::regex pvText("^4\\.\\S+( \\S+){2,}$");
    const std::regex scoreText("3\\.Bc4 Nf6 ([-+]?[0-9]+\\.[0-9]{2})/([0-9]+)");
    bool header = false, lineShown = false, scoreShown = false;
    std::string pv, score;
    LoggedAnalysis logged;
    waitFor([&] {
        if (!look()) return false;
        logged = readAnalysis(log_);
        header = findElement(view, "PyChess", "table cell", "Analysis by Vornix") != nullptr;
        lineShown = scoreShown = false;
        for (const Element& e : view) {
            if (e.window.find("PyChess") == std::string::npos) continue;
            if (e.role == "table cell" && std::regex_match(e.name, pvText)) {
                pv = e.name;
                if (anyLineShown(logged, shownMoves(e.name))) lineShown = true;
            }
            std::smatch m;
            if (e.role == "text" && std::regex_search(e.text, m, scoreText)) {
                score = m[0];
                if (anyDepthAndScore(logged, std::atoi(m[2].str().c_str()), centipawns(m[1]))) scoreShown = true;
            }
        }
        return header && lineShown && scoreShown;
    }, 120000);
    // The engine's Options tab sets cores 4 (here in the settings file): the engine analyses on
    // four threads.
    EXPECT_NE(std::string::npos, readFile(log_).find("> cores 4\n")) << "PyChess sent no cores 4; see " << log_;
    EXPECT_EQ(4, threadsOfEngine(VORNIX64_PATH, folder_ + "/engine"));
    EXPECT_TRUE(logged.analyzeSent) << "PyChess sent no analyze; see " << log_;
    EXPECT_EQ(PYCHESS_FEN, logged.position);
    EXPECT_TRUE(header) << "no \"Analysis by Vornix\" in the Hints panel";
    EXPECT_TRUE(lineShown) << "the Hints panel shows \"" << pv << "\"; the engine sent:\n" << logged.text;
    EXPECT_TRUE(scoreShown) << "the Annotation panel shows \"" << score << "\"; the engine sent:\n" << logged.text;

    // PyChess probes the engine with the empty board (setboard 8/8/8/8/8/8/8/8 w - - 0 1) and
    // shows the engine's error about it to the person unless the error names that FEN ("Warning:
    // The engine Vornix reports an error: Illegal position" before it did): no such message.
    const std::string answer = "< tellusererror Illegal position: 8/8/8/8/8/8/8/8 w - - 0 1";
    EXPECT_TRUE(waitFor([&] { return readFile(log_).find(answer) != std::string::npos; }, 30000))
        << "no answer naming the probe's FEN; see " << log_;
    usleep(3000000);  // time for a message to come up
    ASSERT_TRUE(look());
    for (const Element& e : view) {
        for (const std::string* text : {&e.name, &e.text}) {
            EXPECT_EQ(std::string::npos, text->find("Illegal position")) << e.window << ": " << *text;
            EXPECT_EQ(std::string::npos, text->find("reports an error")) << e.window << ": " << *text;
        }
    }
}

// A Fischer Random game in PyChess against the engine, as black, from a position of a PGN file
// opened from PyChess's game list (its Setup Position dialog loses Chess960 castling rights, and its
// new games draw an array at random). Black's only move is to castle king side with the king
// standing on g8 (its rook goes from h8 to f8); then the person castles queen side, king and rook
// crossing from b1 and a1 (a click on the king, then on its rook), and the engine answers.
const char* const FISCHER_RANDOM_FEN = "6kr/R6p/7P/8/8/B7/8/RK6 b Ah - 0 1";

void AnalysisInGui::playFischerRandomInPyChess(const std::string& protocol) {
    const std::string relay = writeRelay(VORNIX64_PATH);
    for (const char* sub : {"/config", "/config/pychess", "/data", "/cache"}) mkdir((folder_ + sub).c_str(), 0755);
    writeFile(folder_ + "/config/pychess/engines.json",
              "[{\"name\": \"Vornix\", \"protocol\": \"" + protocol + "\", \"command\": \"" + relay +
                  "\", \"workingDirectory\": \"" + folder_ + "/engine\", \"recheck\": true,"
                  " \"country\": \"unknown\", \"comment\": \"\", \"level\": 20}]\n");
    writeFile(folder_ + "/config/pychess/config",
              "[General]\n"
              "show_tip_at_startup = False\n"
              "dont_show_externals_at_startup = True\n"
              "useSounds = False\n"
              "download_chess_db = False\n"
              "download_scoutfish = False\n");
    writeFile(folder_ + "/game.pgn",
              "[Event \"Chess960\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
              "[White \"?\"]\n[Black \"?\"]\n[Result \"*\"]\n[Variant \"Fischerandom\"]\n[SetUp \"1\"]\n"
              "[FEN \"" + std::string(FISCHER_RANDOM_FEN) + "\"]\n\n*\n");
    start("PATH=/usr/bin:/bin XDG_CONFIG_HOME='" + folder_ + "/config' XDG_DATA_HOME='" + folder_ +
              "/data' XDG_CACHE_HOME='" + folder_ + "/cache' GDK_BACKEND=x11 dbus-run-session -- sh -c"
              " 'echo \"$DBUS_SESSION_BUS_ADDRESS\" > bus; exec " + PYCHESS + " --no-version-check game.pgn'",
          3600);
    ASSERT_GT(group_, 0);
    ASSERT_TRUE(readDisplay()) << "Xvfb did not start";
    std::vector<std::string> bus;
    ASSERT_TRUE(readWords("bus", bus)) << "no D-Bus session";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus[0].c_str(), 1);
    std::vector<Element> view;
    auto look = [&] {
        view = parseView(run({ATSPI_VIEW, "pychess"}));
        return !view.empty();
    };
    auto logHas = [&](const std::string& text) { return readFile(log_).find(text) != std::string::npos; };

    // The game list, then the dialog: Fischer Random, the engine for black (its list opens on a
    // click and takes the arrow keys), Start Game.
    ASSERT_TRUE(waitFor([&] { return look() && findElement(view, "PyChess", "table cell", "1"); }, 120000))
        << "PyChess's game list did not come up; see " << folder_;
    clickOn(*findElement(view, "PyChess", "table cell", "1"), 2);
    ASSERT_TRUE(waitFor([&] { return look() && findElement(view, "Enter Game", "radio button", "Fischer Random chess"); },
                        60000))
        << "no game dialog";
    clickOn(*findElement(view, "Enter Game", "radio button", "Fischer Random chess"));
    const Element* black = nullptr;
    for (const Element& e : view)
        if (e.window == "Enter Game" && e.role == "combo box" && (!black || e.y > black->y)) black = &e;
    ASSERT_NE(black, nullptr) << "no player lists";
    const Element blackList = *black;
    for (int tries = 0; tries < 4; tries++) {
        clickOn(blackList);
        run({"xdotool", "key", "--delay", "150", "Down", "Return"});
        usleep(700000);
        if (look() && findElement(view, "Enter Game", "combo box", "Vornix")) break;
    }
    ASSERT_TRUE(findElement(view, "Enter Game", "combo box", "Vornix")) << "the engine is not in the player list";
    ASSERT_TRUE(findElement(view, "Enter Game", "push button", "Start Game"));
    clickOn(*findElement(view, "Enter Game", "push button", "Start Game"));

    // The engine's castling: king takes rook over UCI (g8h8), O-O over xboard.
    const std::string castles = protocol == "uci" ? "< bestmove g8h8" : "< move O-O";
    ASSERT_TRUE(waitFor([&] { return logHas(castles); }, 90000)) << "the engine did not castle; see " << log_;
    // The board fills the height of its drawing area, centred, with a frame of 1/34 of its side.
    ASSERT_TRUE(waitFor([&] {
        return look() && findElement(view, "PyChess", "table cell", "Initial position") != nullptr;
    }, 30000));
    const Element* boardArea = nullptr;
    for (const Element& e : view)
        if (e.window.find("PyChess") != std::string::npos && e.role == "drawing area" && e.height > 200 &&
            (!boardArea || e.x < boardArea->x))
            boardArea = &e;
    ASSERT_NE(boardArea, nullptr) << "no board";
    const double side = std::min(boardArea->width, boardArea->height), step = side / 8.5;
    const double left = boardArea->x + (boardArea->width - side) / 2 + side / 34,
                 top = boardArea->y + (boardArea->height - side) / 2 + side / 34;
    auto square = [&](int file, int rank) {
        click(int(left + step * (file + 0.5)), int(top + step * (8 - rank + 0.5)));
    };
    usleep(1000000);
    square(1, 1);  // the king on b1
    square(0, 1);  // onto its rook on a1
    const std::string sent = protocol == "uci" ? "moves g8h8 b1a1" : "> usermove O-O-O";
    ASSERT_TRUE(waitFor([&] { return logHas(sent); }, 30000)) << "PyChess did not send the castling; see " << log_;
    // The engine's answer: a move after the castling, and no illegal-move claim. (PyChess's probe
    // of an empty board, setboard 8/8/8/8/8/8/8/8, gets "Illegal position".)
    const std::string answer = protocol == "uci" ? "< bestmove " : "< move ";
    ASSERT_TRUE(waitFor([&] {
        const std::string text = readFile(log_);
        const size_t at = text.find(sent);
        return at != std::string::npos && text.find(answer, at) != std::string::npos;
    }, 60000)) << "no answer to the castling; see " << log_;
    const std::string text = readFile(log_);
    EXPECT_EQ(text.find("Illegal move"), std::string::npos) << text;
    EXPECT_NE(text.find(protocol == "uci" ? "> setoption name UCI_Chess960 value true" : "> variant fischerandom"),
              std::string::npos) << text;
}

TEST_F(AnalysisInGui, PyChessFischerRandomGameOverXboard) {
    if (access(PYCHESS, X_OK) != 0) GTEST_SKIP() << "pychess is not installed";
    playFischerRandomInPyChess("xboard");
}

TEST_F(AnalysisInGui, PyChessFischerRandomGameOverUci) {
    if (access(PYCHESS, X_OK) != 0) GTEST_SKIP() << "pychess is not installed";
    playFischerRandomInPyChess("uci");
}

// Scid's default layout opens the analysis window of the first engine in its list, not started;
// the person starts it with the window's start button. Scid sends `analyze` only to an engine
// that declared analyze=1, and shows the line with "Depth:" and "Score:" above it.
TEST_F(AnalysisInGui, ScidAnalysisWindowShowsTheEngineLineAndScore) {
    if (access(SCID, X_OK) != 0 || access(WISH, X_OK) != 0) GTEST_SKIP() << "scid is not installed";
    const std::string relay = writeRelay(VORNIX64_PATH);
    // Scid 4.7 keeps its settings in ~/.scid4.7/config; engines.dat is its engine list.
    for (const char* sub : {"/.scid4.7", "/.scid4.7/config"}) mkdir((folder_ + sub).c_str(), 0755);
    writeFile(folder_ + "/.scid4.7/config/engines.dat",
              "engine {\n  Name Vornix\n  Cmd  " + relay + "\n  Args {}\n  Dir  " + folder_ +
                  "/engine\n  Elo  0\n  Time 0\n  URL  {}\n  UCI 0\n  UCIoptions {}\n}\n");
    writeFile(folder_ + "/.scid4.7/config/options.dat", "set startup(tip) 0\n");
    // Scid's own Tcl is asked through Tk's send: what its windows hold and where they are.
    writeFile(folder_ + "/ask.tcl",
              "wm withdraw .\n"
              "if {[catch {send scid [lindex $argv 0]} answer]} { puts \"ERROR: $answer\"; exit 1 }\n"
              "puts $answer\nexit 0\n");
    auto ask = [&](const std::string& tcl) {
        std::string out = run({WISH, folder_ + "/ask.tcl", tcl});
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    };
    start(std::string("sh -c 'exec ") + SCID + "'", 3400);
    ASSERT_GT(group_, 0);
    ASSERT_TRUE(readDisplay()) << "Xvfb did not start";

    // Without the analysis window in its layout, F2 opens it.
    const std::string button = ".analysisWin1.b1.bStartStop";
    if (!waitFor([&] { return ask("winfo exists " + button) == "1"; }, 90000)) {
        std::string id = run({"xdotool", "search", "--name", "^Scid - "});
        id = id.substr(0, id.find('\n'));
        ASSERT_FALSE(id.empty()) << "Scid's window did not come up";
        run({"xdotool", "key", "--window", id, "F2"});
        ASSERT_TRUE(waitFor([&] { return ask("winfo exists " + button) == "1"; }, 60000))
            << "no analysis window";
    }
    // The handshake is over when the engine has declared its features.
    ASSERT_TRUE(waitFor([&] { return readFile(log_).find("< feature done=1") != std::string::npos; }, 60000))
        << "no handshake; see " << log_;
    usleep(2000000);
    if (!readAnalysis(log_).analyzeSent) {
        // Docked, the window is a tab of a notebook: the tab is clicked first (in its middle: a
        // close button is at its left end), then the start button.
        const std::string tab = ask(
            "proc vornixNotebooks {w} {\n"
            "  set found {}\n"
            "  if {[winfo class $w] eq \"TNotebook\"} { lappend found $w }\n"
            "  foreach c [winfo children $w] { lappend found {*}[vornixNotebooks $c] }\n"
            "  return $found\n"
            "}\n"
            "set page .analysisWin1\n"
            "if {[winfo exists .fdockanalysisWin1]} { set page .fdockanalysisWin1 }\n"
            "set answer {}\n"
            "foreach nb [vornixNotebooks .] {\n"
            "  set i [lsearch -exact [$nb tabs] $page]\n"
            "  if {$i < 0} continue\n"
            "  for {set y 2} {$y < 40 && $answer eq {}} {incr y 4} {\n"
            "    set left -1\n"
            "    set right -1\n"
            "    for {set x 0} {$x < [winfo width $nb]} {incr x 2} {\n"
            "      if {[$nb identify tab $x $y] eq $i} {\n"
            "        if {$left < 0} { set left $x }\n"
            "        set right $x\n"
            "      }\n"
            "    }\n"
            "    if {$left >= 0} {\n"
            "      set answer \"[expr {[winfo rootx $nb] + ($left + $right) / 2}] [expr {[winfo rooty $nb] + $y + 4}]\"\n"
            "    }\n"
            "  }\n"
            "}\n"
            "set answer");
        int x = 0, y = 0;
        if (std::sscanf(tab.c_str(), "%d %d", &x, &y) == 2) click(x, y);
        const std::string& b = button;
        ASSERT_TRUE(waitFor([&] { return ask("winfo viewable " + b) == "1"; }, 30000)) << "the start button is hidden";
        const std::string box = ask("list [winfo rootx " + b + "] [winfo rooty " + b + "] [winfo width " + b +
                                    "] [winfo height " + b + "]");
        int w = 0, h = 0;
        ASSERT_EQ(4, std::sscanf(box.c_str(), "%d %d %d %d", &x, &y, &w, &h)) << "no start button: " << box;
        click(x + w / 2, y + h / 2);
    }

    // Until the window shows a line of the engine's with its depth and score.
    const std::regex shownText("Depth:\\s+([0-9]+)[\\s\\S]*?Score:\\s+([-+]?[0-9]+\\.[0-9]+)[^\\n]*\\n([^\\n]*)");
    bool lineShown = false, scoreShown = false;
    std::string shown;
    LoggedAnalysis logged;
    waitFor([&] {
        shown = ask(".analysisWin1.text get 1.0 end");
        logged = readAnalysis(log_);
        std::smatch m;
        if (!std::regex_search(shown, m, shownText)) return false;
        const std::vector<std::string> moves = shownMoves(m[3]);
        lineShown = moves.size() >= 3 && anyLineShown(logged, moves);
        scoreShown = anyDepthAndScore(logged, std::atoi(m[1].str().c_str()), centipawns(m[2]));
        return lineShown && scoreShown;
    }, 120000);
    EXPECT_TRUE(logged.analyzeSent) << "Scid sent no analyze; see " << log_;
    EXPECT_EQ(START_FEN, logged.position);
    EXPECT_TRUE(lineShown && scoreShown) << "Scid's analysis window shows:\n" << shown << "\nthe engine sent:\n"
                                         << logged.text;
}

}  // namespace
