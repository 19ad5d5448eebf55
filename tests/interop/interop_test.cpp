// Short matches in a real interface: xboard in match mode under Xvfb, each program against
// Debian's fairymax, two games at a repeating control and one at sudden death; in xboard mode, and
// in UCI mode through Debian's polyglot; and Chess960 games in both modes (fairymax through
// scripts/fairymax960, which lets it play them). The saved PGN and
// xboard's logs must show no game lost by an illegal move, a false illegal-move claim, a time
// forfeit, a crash or a disconnect of ours. In the sudden-death games xboard's cores setting
// (-smpCores 2) reaches the engine, by `cores` or through polyglot as Threads: it searches on
// two threads.
#include <gtest/gtest.h>

#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/engine_process.h"
#include "interop/xboard_run.h"

namespace {

const char* const XBOARD = "/usr/games/xboard";
const char* const FAIRYMAX = "/usr/games/fairymax";
const char* const POLYGLOT = "/usr/games/polyglot";
const char* const DEBIAN_BOOK = "/usr/share/games/gnuchess/book.bin";
// Debian's fairymax 5.0b often dies on xboard's `computer` line when its memory is laid out at
// random; with address randomisation off (setarch -R, util-linux) it does not.
const char* const FAIRYMAX_COMMAND = "setarch -R /usr/games/fairymax";
const char* const OUR_NAME = "Vornix";

// Every match may take at most this long; then its whole process group is ended.
const int MATCH_LIMIT_SECONDS = 280;

struct Match {
    std::string program;            // our engine's command line
    std::vector<std::string> clock;  // xboard's time-control flags
    int games;
    std::string folder;             // working folder of the match
    std::vector<std::string> extra = {};       // more xboard flags (the variant, the positions)
    std::string opponent = FAIRYMAX_COMMAND;  // fairymax's command line
    pid_t group = -1;               // process group of xvfb-run, xboard and the engines
    bool finished = false;          // xboard exited by itself in time
    int status = -1;
    std::string engine;             // our program's file
    int cores = 0;                  // above 0: xboard's -smpCores, the threads the engine must have
    int mostThreads = 0;            // the most threads our program had, seen while it ran
};

// A match of our command against fairymax; with cores, xboard's -smpCores for our engine, program.
Match makeMatch(const std::string& command, std::vector<std::string> clock, int games,
                const std::string& folder, const std::string& program = "", int cores = 0) {
    Match m;
    m.program = command;
    m.clock = std::move(clock);
    m.games = games;
    m.folder = folder;
    m.engine = program;
    m.cores = cores;
    return m;
}

std::string linkTarget(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

// The most threads of a process running program in folder (its file and working folder, by
// /proc), 0 when none runs.
int threadsOfProgram(const std::string& program, const std::string& folder) {
    char real[PATH_MAX];
    const std::string wanted = realpath(folder.c_str(), real) ? real : folder;
    int most = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (const dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (linkTarget("/proc/" + pid + "/exe") != program || linkTarget("/proc/" + pid + "/cwd") != wanted)
            continue;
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

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Starts xboard for the match in a process group of its own. Xvfb picks a free display from a
// number of this match's own, so that matches started together do not race for one.
void startMatch(Match& m, int index) {
    const std::string ours = m.folder + "/first", theirs = m.folder + "/second";
    mkdir(ours.c_str(), 0755);
    mkdir(theirs.c_str(), 0755);
    // Our engine plays with Debian's book where it is installed; fairymax from its own folder.
    if (fileExists(DEBIAN_BOOK) && symlink(DEBIAN_BOOK, (ours + "/book.bin").c_str()) != 0)
        perror("symlink");
    std::vector<std::string> args = {
        "xvfb-run", "-a", "-n", std::to_string(150 + 20 * index + getpid() % 10 * 200),
        XBOARD, "-fcp", m.program, "-fd", ours, "-scp", m.opponent, "-sd", theirs,
        "-mg", std::to_string(m.games)};
    args.insert(args.end(), m.clock.begin(), m.clock.end());
    args.insert(args.end(), m.extra.begin(), m.extra.end());
    if (m.cores > 0) args.insert(args.end(), {"-smpCores", std::to_string(m.cores)});
    for (const char* a : {"-adjudicateDrawMoves", "60", "-noGUI", "-autoflag", "-xexit",
                          "-xponder", "-matchPause", "200", "-saveSettingsOnExit", "false",
                          "-debug"})
        args.push_back(a);
    args.insert(args.end(), {"-sgf", m.folder + "/games.pgn", "-nameOfDebugFile",
                             m.folder + "/xboard.debug"});

    const pid_t pid = startInOwnGroup(args, m.folder);
    m.group = pid;
}

// Waits for every match, ending the process group of any that passes its limit, and always
// ends what is left of each group afterwards (engines xboard did not reap).
void finishMatches(std::vector<Match>& matches, long long deadline) {
    for (Match& m : matches) {
        if (m.group <= 0) continue;
        int raw = 0;
        for (;;) {
            for (Match& other : matches)
                if (other.cores > 0 && !other.finished)
                    other.mostThreads = std::max(other.mostThreads,
                                                 threadsOfProgram(other.engine, other.folder + "/first"));
            const pid_t r = waitpid(m.group, &raw, WNOHANG);
            if (r == m.group) {
                m.finished = true;
                m.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                break;
            }
            if (r < 0 && errno != EINTR) break;
            if (monotonicMilliseconds() >= deadline) {
                kill(-m.group, SIGTERM);
                sleep(2);
                kill(-m.group, SIGKILL);
                waitpid(m.group, &raw, 0);
                break;
            }
            usleep(100000);
        }
    }
    sleep(1);
    for (Match& m : matches)
        if (m.group > 0) kill(-m.group, SIGKILL);
}

struct PgnGame {
    std::string white, black, result, ending;  // ending: the last comment of the game
};

std::string tagValue(const std::string& line) {
    const size_t a = line.find('"'), b = line.rfind('"');
    return a == std::string::npos || b <= a ? "" : line.substr(a + 1, b - a - 1);
}

std::vector<PgnGame> readPgn(const std::string& path) {
    std::vector<PgnGame> games;
    std::istringstream in(readFile(path));
    std::string line, moves;
    auto close = [&]() {
        if (games.empty()) return;
        const size_t open = moves.rfind('{');
        const size_t end = moves.find('}', open == std::string::npos ? 0 : open);
        if (open != std::string::npos && end != std::string::npos)
            games.back().ending = moves.substr(open + 1, end - open - 1);
        moves.clear();
    };
    while (std::getline(in, line)) {
        if (line.rfind("[Event ", 0) == 0) {
            close();
            games.emplace_back();
        } else if (games.empty()) {
            continue;
        } else if (line.rfind("[White ", 0) == 0) {
            games.back().white = tagValue(line);
        } else if (line.rfind("[Black ", 0) == 0) {
            games.back().black = tagValue(line);
        } else if (line.rfind("[Result ", 0) == 0) {
            games.back().result = tagValue(line);
        } else if (line.empty() || line[0] != '[') {
            moves += line + " ";
        }
    }
    close();
    return games;
}

bool mentions(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

// Endings by the rules of chess or by xboard's adjudication.
bool endedByTheRules(const std::string& ending) {
    if (mentions(ending, "Forfeit") || mentions(ending, "llegal")) return false;
    for (const char* word : {"adjudication", "mates", "Stalemate", "stalemate", "resign",
                             "Draw", "draw", "repetition", "50-move", "insufficient"})
        if (mentions(ending, word)) return true;
    return false;
}

void checkMatch(const Match& m) {
    SCOPED_TRACE(m.program + " " + m.clock[1] + ", in " + m.folder);
    EXPECT_TRUE(m.finished) << "xboard did not finish within " << MATCH_LIMIT_SECONDS << " s";
    const std::string debug = readFile(m.folder + "/xboard.debug");
    const std::string log = readFile(m.folder + "/xboard.log");
    // Our engine never claims an illegal move (xboard sends only legal ones) and never dies.
    EXPECT_FALSE(mentions(debug, "<first : Illegal move")) << "a false illegal-move claim";
    EXPECT_FALSE(mentions(log, "first chess program")) << log;
    const bool opponentFailed = mentions(log, "second chess program");
    if (opponentFailed) std::printf("fairymax failed in %s:\n%s\n", m.folder.c_str(), log.c_str());

    if (m.cores > 0) {
        EXPECT_EQ(m.cores, m.mostThreads) << "the threads of our engine with -smpCores " << m.cores;
    }

    const std::vector<PgnGame> games = readPgn(m.folder + "/games.pgn");
    if (!opponentFailed) {
        EXPECT_EQ(int(games.size()), m.games);
    }
    for (const PgnGame& g : games) {
        const bool weAreWhite = g.white.rfind(OUR_NAME, 0) == 0;
        EXPECT_TRUE(weAreWhite || g.black.rfind(OUR_NAME, 0) == 0) << g.white << " - " << g.black;
        const bool weLost = (weAreWhite && g.result == "0-1") || (!weAreWhite && g.result == "1-0");
        std::printf("%s - %s %s {%s}\n", g.white.c_str(), g.black.c_str(), g.result.c_str(),
                    g.ending.c_str());
        if (endedByTheRules(g.ending)) continue;
        // Anything else (time, an illegal move, a crash, an unfinished game) must be fairymax's.
        const bool theirs = (!weLost && g.result != "*") || opponentFailed;
        EXPECT_TRUE(theirs) << "lost by '" << g.ending << "' (" << g.result << ")";
    }
}

// Plays the matches at once, each in its own folder, and checks every one of them.
void playMatches(std::vector<Match>& matches, std::vector<TempDir>& folders) {
    const long long deadline = monotonicMilliseconds() + MATCH_LIMIT_SECONDS * 1000LL;
    for (size_t i = 0; i < matches.size(); i++) {
        startMatch(matches[i], int(i));
        ASSERT_GT(matches[i].group, 0);
    }
    finishMatches(matches, deadline);
    for (const Match& m : matches) checkMatch(m);
    // Keep the folders of a failed run for a look at the logs.
    if (::testing::Test::HasFailure())
        for (TempDir& f : folders) {
            f.keep();
            std::printf("kept %s\n", f.path().c_str());
        }
}

TEST(Interop, MatchesInXboardAgainstFairymax) {
    for (const char* tool : {XBOARD, FAIRYMAX}) ASSERT_TRUE(fileExists(tool)) << tool;
    std::vector<TempDir> folders(4);
    std::vector<Match> matches;
    int index = 0;
    for (const char* program : {VORNIX64_PATH, VORNIX32_PATH}) {
        // 40 moves in 20 seconds, repeating; and 20 seconds for the whole game.
        matches.push_back(makeMatch(program, {"-mps", "40", "-tc", "0:20"}, 2, folders[index++].path()));
        matches.push_back(makeMatch(program, {"-tc", "0:20", "-inc", "0"}, 1, folders[index++].path(), program, 2));
    }
    playMatches(matches, folders);
}

// The same engine in UCI mode, through Debian's polyglot, which speaks xboard to the interface
// and UCI to the engine (as it does for Debian's stockfish).
TEST(Interop, UciThroughPolyglotAgainstFairymax) {
    for (const char* tool : {XBOARD, FAIRYMAX, POLYGLOT}) ASSERT_TRUE(fileExists(tool)) << tool;
    std::vector<TempDir> folders(4);
    std::vector<Match> matches;
    int index = 0;
    for (const char* program : {VORNIX64_PATH, VORNIX32_PATH}) {
        const std::string command = std::string(POLYGLOT) + " -noini -ec " + program;
        // 40 moves in 20 seconds, repeating; and 10 seconds for the whole game.
        matches.push_back(makeMatch(command, {"-mps", "40", "-tc", "0:20"}, 2, folders[index++].path()));
        matches.push_back(makeMatch(command, {"-tc", "0:10", "-inc", "0"}, 1, folders[index++].path(), program, 2));
    }
    playMatches(matches, folders);
}

// Chess960: xboard sends `variant fischerandom` and each start position by setboard (in
// Shredder-FEN), and castling as O-O and O-O-O. Two games from array 361 (NRKBBRQN), each side
// once with each colour; then two set-up positions where castling mates at once, the king
// standing still on g1 while its rook goes from h1 to f1 (white, our engine white in the first
// game), and king and rook crossing from b8 and a8 (black, our engine black in the second).
const char* const CHESS960_ARRAY = "nrkbbrqn/pppppppp/8/8/8/8/PPPPPPPP/NRKBBRQN w KQkq - 0 1";
const char* const CASTLING_MATES[] = {"4rkr1/4p1p1/8/8/8/8/6PP/6KR w H - 0 1",
                                      "rk6/pp6/8/8/8/8/2P1P3/2RKR3 b a - 0 1"};

void playChess960(const std::string& program) {
    std::vector<TempDir> folders(2);
    const std::string array = folders[0].path() + "/array.fen", mates = folders[1].path() + "/mates.fen";
    std::ofstream(array) << CHESS960_ARRAY << "\n";
    std::ofstream(mates) << CASTLING_MATES[0] << "\n" << CASTLING_MATES[1] << "\n";
    const std::string relay = std::string(VORNIX_SCRIPTS_DIR) + "/fairymax960 " + FAIRYMAX_COMMAND;
    std::vector<Match> matches;
    // 20 seconds for each side's whole game, each position twice (-lpi -2) or each once in turn.
    for (int i = 0; i < 2; i++) {
        Match m = makeMatch(program, {"-tc", "0:20", "-inc", "0"}, 2, folders[i].path());
        m.extra = {"-variant", "fischerandom", "-lpf", i == 0 ? array : mates, "-lpi", i == 0 ? "-2" : "-1"};
        m.opponent = relay;
        matches.push_back(m);
    }
    playMatches(matches, folders);

    const std::vector<PgnGame> games = readPgn(matches[0].folder + "/games.pgn");
    for (const PgnGame& g : games) EXPECT_NE(g.result, "*") << "an unfinished Chess960 game";
    const std::string played = readFile(matches[1].folder + "/games.pgn");
    EXPECT_TRUE(mentions(played, "[FEN \"4rkr1/4p1p1/8/8/8/8/6PP/6KR w H - 0 1\"]")) << played;
    EXPECT_TRUE(mentions(played, "1. O-O#")) << played;
    EXPECT_TRUE(mentions(played, "1... O-O-O#")) << played;
    const std::vector<PgnGame> mated = readPgn(matches[1].folder + "/games.pgn");
    ASSERT_EQ(mated.size(), 2u);
    EXPECT_EQ(mated[0].white.rfind(OUR_NAME, 0), 0u);
    EXPECT_EQ(mated[0].result, "1-0");
    EXPECT_EQ(mated[1].black.rfind(OUR_NAME, 0), 0u);
    EXPECT_EQ(mated[1].result, "0-1");
}

TEST(Interop, Chess960InXboardAgainstFairymax) {
    for (const char* tool : {XBOARD, FAIRYMAX}) ASSERT_TRUE(fileExists(tool)) << tool;
    playChess960(VORNIX64_PATH);
}

// Polyglot offers xboard fischerandom when the engine has UCI_Chess960, and sets it for the game.
TEST(Interop, Chess960UciThroughPolyglotAgainstFairymax) {
    for (const char* tool : {XBOARD, FAIRYMAX, POLYGLOT}) ASSERT_TRUE(fileExists(tool)) << tool;
    playChess960(std::string(POLYGLOT) + " -noini -ec " + VORNIX64_PATH);
}

}  // namespace
