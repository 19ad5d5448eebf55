// vornix-annotate as a user runs it: on our own engine with a fixed node budget, so that every
// figure is the same on any machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

const std::string Annotate = std::string(VORNIX_TOOLS_DIR) + "/vornix-annotate";
const std::string Data = std::string(VORNIX_TEST_DATA_DIR) + "/annotate/";

struct ToolRun {
    int status;
    std::string out, err;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string tempDir() {
    char name[] = "/tmp/vornix-annotate-test-XXXXXX";
    const char* dir = mkdtemp(name);
    return dir ? dir : "/tmp";
}

ToolRun runAnnotate(const std::string& args) {
    static const std::string dir = tempDir();
    const std::string out = dir + "/out", err = dir + "/err";
    const std::string command = Annotate + " --engine " + VORNIX64_PATH + " --threads 1 --hash 16 " +
                                args + " >" + out + " 2>" + err;
    const int raw = std::system(command.c_str());
    return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
}

// The text with every run of blanks and line ends as one space: what a reader of PGN sees.
std::string flat(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (blank && !out.empty() && out.back() == ' ') continue;
        out += blank ? ' ' : c;
    }
    return out;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST(Annotate, MarksTheBlundersOfAKnownTrap) {
    const ToolRun r = runAnnotate("--nodes 200000 " + Data + "blunders.pgn");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // 4. Nxe5? walks into the queen's fork of e5 and g2; 5. Nxf7 throws the game away.
    EXPECT_NE(flat(r.out).find("4. Nxe5 $4 { [%eval -1.32] Blunder. Nc3 was best. } (4. Nc3 Nxf3+"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("5. Nxf7 $4"), std::string::npos) << r.out;
    // Black's moves of the trap are none of them marked, and the mate is scored.
    EXPECT_NE(r.out.find("4... Qg5 { [%eval"), std::string::npos);
    EXPECT_NE(r.out.find("[%eval #-1]"), std::string::npos);
    EXPECT_NE(r.out.find("[WhiteBlunders \"2\"]"), std::string::npos);
    EXPECT_NE(r.out.find("[BlackBlunders \"0\"]"), std::string::npos);
    EXPECT_NE(r.out.find("[Annotator \"Vornix annotate"), std::string::npos);
    EXPECT_NE(flat(r.out).find("7... Nf3# { White: accuracy"), std::string::npos);
    // Every line the engine gives is at most eight half-moves.
    for (size_t open = r.out.find('('); open != std::string::npos; open = r.out.find('(', open + 1)) {
        const size_t close = r.out.find(')', open);
        ASSERT_NE(close, std::string::npos);
        std::istringstream words(r.out.substr(open + 1, close - open - 1));
        std::string w;
        int moves = 0;
        while (words >> w)
            if (w.back() != '.') ++moves;
        EXPECT_LE(moves, 8) << r.out.substr(open, close - open + 1);
    }
    // The tags and moves are read back by the tool itself: annotating the output again replaces
    // the earlier annotation, so the same budget gives the same game byte for byte, and another
    // budget one evaluation a move, one summary and one Annotator entry of ours.
    const std::string againFile = tempDir() + "/again.pgn";
    std::ofstream(againFile) << r.out;
    const ToolRun same = runAnnotate("--nodes 200000 " + againFile);
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, r.out);
    const ToolRun again = runAnnotate("--nodes 100000 " + againFile);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(count(again.out, "[%eval"), count(r.out, "[%eval"));
    EXPECT_EQ(count(flat(again.out), "White: accuracy"), 1);
    EXPECT_EQ(count(again.out, "[WhiteBlunders "), 1);
    EXPECT_EQ(count(again.out, "Vornix annotate"), 1);
    EXPECT_NE(again.out.find("100000 nodes a position\"]"), std::string::npos);
}

TEST(Annotate, FromMoveLeavesTheOpeningAlone) {
    const ToolRun r = runAnnotate("--nodes 100000 --from 5 " + Data + "blunders.pgn");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(flat(r.out).find("3. Bc4 Nd4 4. Nxe5 Qg5 5. Nxf7 $4 {"), std::string::npos) << r.out;
}

TEST(Annotate, BadGamesAreNamedAndWrittenBackWhileTheOthersAreAnnotated) {
    const ToolRun r = runAnnotate("--nodes 5000 " + Data + "faults.pgn");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, Data + "faults.pgn:15: game 2 (Smith - Jones, round 3): 4... Nf7 is not legal here\n" +
                         Data + "faults.pgn:22: game 3 (Clark - Davis): '@@' is not a move\n");
    EXPECT_EQ(count(r.out, "[Event "), 3);
    // The first game is whole; the second annotated up to its fault and kept after it.
    EXPECT_NE(flat(r.out).find("2... Qh4# { White: accuracy"), std::string::npos) << r.out;
    EXPECT_NE(flat(r.out).find("{ Vornix: the annotation stops here: 4... Nf7 is not legal here } "
                               "4... Nf7 { a knight that is not there } 5. O-O *"),
              std::string::npos)
        << r.out;
    EXPECT_NE(flat(r.out).find("'@@' is not a move } @@"), std::string::npos);
    EXPECT_NE(r.out.find("[%eval"), std::string::npos);

    const ToolRun missing = runAnnotate(Data + "no-such-file.pgn " + Data + "blunders.pgn --nodes 2000");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read " + Data + "no-such-file.pgn"), std::string::npos);
    EXPECT_EQ(count(missing.out, "[Event "), 1);
}

// Its output in a folder of its own: tests run at once, each in a process of its own.
ToolRun runWithEngine(const std::string& engine, const std::string& args) {
    const std::string dir = tempDir(), out = dir + "/out", err = dir + "/err";
    const std::string command = Annotate + " --engine " + engine + " " + args + " >" + out + " 2>" + err;
    const int raw = std::system(command.c_str());
    return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
}

TEST(Annotate, AnEngineThatDiesIsRestartedOnceAndThePositionNamed) {
    // Dead again after its restart: the game stops at the position, which is named.
    const ToolRun dead = runWithEngine(Data + "dying-engine", "--nodes 2000 " + Data + "blunders.pgn");
    EXPECT_EQ(dead.status, 1);
    EXPECT_EQ(dead.err, Data + "blunders.pgn:6: game 1 (Smith - Jones): the engine ended before 1. e4 "
                               "(rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1)\n");
    EXPECT_NE(flat(dead.out).find("{ Vornix: the annotation stops here: the engine ended before 1. e4 } 1. e4 e5"),
              std::string::npos)
        << dead.out;
    // Dead once: the restarted engine annotates the game whole, and the restart is told.
    const std::string marker = tempDir() + "/died";
    const ToolRun once = runWithEngine("\"" + Data + "dying-engine " + marker + " " + VORNIX64_PATH + "\"",
                                       "--nodes 2000 " + Data + "blunders.pgn");
    EXPECT_EQ(once.status, 0);
    EXPECT_EQ(once.err, Data + "blunders.pgn:6: game 1 (Smith - Jones): the engine ended before 1. e4 "
                               "(rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1); restarted\n");
    EXPECT_NE(flat(once.out).find("7... Nf3# { White: accuracy"), std::string::npos) << once.out;
}

TEST(Annotate, ShardsAndJobsGiveTheSameGamesAsOneRun) {
    const std::string files = Data + "blunders.pgn " + Data + "faults.pgn " + Data + "blunders.pgn";
    const ToolRun whole = runAnnotate("--nodes 5000 " + files);
    const ToolRun jobs = runAnnotate("--nodes 5000 --jobs 3 " + files);
    EXPECT_EQ(jobs.out, whole.out);
    EXPECT_EQ(jobs.err, whole.err);
    // Two shards, joined back in the games' order, are the whole run byte for byte.
    const std::string dir = tempDir();
    for (const char* k : {"1", "2"})
        runAnnotate(std::string("--nodes 5000 --shard ") + k + "/2 --output " + dir + "/shard-" + k + ".pgn " + files);
    const std::string join = std::string(VORNIX_SOURCE_DIR) + "/scripts/join-shards " + dir + "/shard-1.pgn " +
                             dir + "/shard-2.pgn >" + dir + "/joined.pgn";
    ASSERT_EQ(std::system(join.c_str()), 0);
    EXPECT_EQ(count(readFile(dir + "/shard-1.pgn"), "[Event "), 3);
    EXPECT_EQ(readFile(dir + "/joined.pgn"), whole.out);
}

TEST(Annotate, ChartShowsTheEvaluationAndTheMarks) {
    const std::string dir = tempDir();
    const ToolRun r = runAnnotate("--nodes 100000 --chart " + dir + " " + Data + "blunders.pgn");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = readFile(dir + "/game-1.svg");
    ASSERT_FALSE(svg.empty());
    EXPECT_NE(svg.find("Smith \xe2\x80\x93 Jones   0-1"), std::string::npos);
    // One circle per mark of the game, and three in the key.
    EXPECT_EQ(count(svg, "<circle"), count(r.out, " $6 ") + count(r.out, " $2 ") +
                                         count(r.out, " $4 ") + 3);
    EXPECT_NE(svg.find("5. Nxf7 (blunder)"), std::string::npos);
    if (std::system("command -v rsvg-convert >/dev/null") != 0) GTEST_SKIP() << "no rsvg-convert";
    const std::string png = dir + "/game-1.png";
    ASSERT_EQ(std::system(("rsvg-convert -o " + png + " " + dir + "/game-1.svg").c_str()), 0);
    const std::string image = readFile(png);
    ASSERT_GT(image.size(), 1000u);
    EXPECT_EQ(image.substr(1, 3), "PNG");
}

// A Chess960 game (Shredder-FEN castling): white castles short with the king standing on g1,
// black long from g8. The engine is put in Chess960 mode and hears castling as the king taking
// its rook; a second run over the output replaces the first annotation and keeps the rest.
TEST(Annotate, Chess960GameWithCastlingOnBothSides) {
    static const std::string dir = tempDir();
    const std::string log = dir + "/to-engine";
    const ToolRun r = runWithEngine("'tee " + log + " | " + VORNIX64_PATH + "'",
                                    "--threads 1 --hash 16 --nodes 20000 " + Data + "chess960.pgn");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string sent = readFile(log);
    EXPECT_NE(sent.find("setoption name UCI_Chess960 value true\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("position fen rnbbqnkr/pppppppp/8/8/8/8/PPPPPPPP/RNBBQNKR w KQkq - 0 1 moves "
                        "e2e4 e7e5 f1e3 b8c6 g1h1 d7d6"),
              std::string::npos)
        << sent;
    EXPECT_NE(sent.find(" a2a3 d8e7 h2h3 g8a8 b2b4 c8b8\n"), std::string::npos) << sent;
    const std::string f = flat(r.out);
    EXPECT_NE(f.find("3. O-O { the king stays on g1 } { [%eval"), std::string::npos) << r.out;
    EXPECT_NE(f.find("5. d3 $1 { [%eval"), std::string::npos) << r.out;
    EXPECT_NE(f.find("8... O-O-O { [%eval"), std::string::npos) << r.out;
    EXPECT_NE(f.find("9... Kb8 { [%eval"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[Annotator \"Hans; Vornix annotate, "), std::string::npos) << r.out;

    std::ofstream(dir + "/annotated.pgn") << r.out;
    const ToolRun again = runAnnotate("--nodes 20000 " + dir + "/annotated.pgn");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, r.out);
}

// What an earlier run wrote is taken out (here with nothing analysed again, so what is left shows
// it): its tags, evaluations, marks with their NAG and line, stop and summary. The game's own
// annotator, comments (one beginning with an evaluation of its own words), variations and NAGs stay.
TEST(Annotate, AnEarlierAnnotationOfOursIsReplaced) {
    const ToolRun r = runAnnotate("--from 99 " + Data + "annotated-before.pgn");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "[Event \"Club night\"]\n[White \"Akker\"]\n[Black \"Brink\"]\n[Result \"*\"]\n"
              "[Annotator \"Hans; Vornix annotate, engine, 1000 ms a position\"]\n\n"
              "1. e4 e5 { [%eval 0.31] my own words } 2. Nf3 (2. d4 { a gambit }) 2... Nc6 $13\n"
              "3. Bb5 ; [%eval 0.1] a comment to the end of the line\n*\n\n");
}

TEST(Annotate, BadOptionsAreNamed) {
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"--shard 3/2", "--shard needs K/N with 1 <= K <= N, not '3/2'"},
        {"--nodes many", "--nodes needs a number of nodes from 1, not 'many'"},
        {"--from 0", "--from needs a move number from 1, not '0'"},
        {"--jobs", "--jobs needs a value"},
        {"--colour red", "unknown option '--colour'"},
    };
    for (const Case& c : cases) {
        const ToolRun r = runAnnotate(std::string(c.args) + " </dev/null");
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
