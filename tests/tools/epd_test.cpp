// build/vornix-epd on small suites with our engine at a fixed depth: a suite solved and one not,
// mates by dm, bad lines told by their number and counted apart, and the suite written back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A folder of its own for a test's files, removed with them after it.
class ScratchDir {
public:
    ScratchDir() {
        char name[] = "/tmp/vornix-epd-test-XXXXXX";
        const char* dir = mkdtemp(name);
        path_ = dir ? dir : "";
    }
    ~ScratchDir() {
        if (!path_.empty() && std::system(("rm -rf '" + path_ + "'").c_str()) != 0) path_.clear();
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct ToolRun {
    std::string out;
    std::string err;
    int status;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::string suite(const char* name) { return std::string(VORNIX_TEST_DATA_DIR) + "/epd/" + name; }

ToolRun runEpd(const std::string& args) {
    ScratchDir dir;
    const std::string err = dir.path() + "/err";
    const std::string cmd = std::string(VORNIX_TOOLS_DIR) + "/vornix-epd --engine " + VORNIX64_PATH +
                            " --depth 8 " + args + " 2>" + err;
    ToolRun r{"", "", -1};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.out += buf;
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = readFile(err);
    return r;
}

// The line of a position: its id, then "solved" or "missed" and the move.
std::string lineOf(const std::string& out, const std::string& id) {
    for (const std::string& l : linesOf(out))
        if (l.rfind(id + " ", 0) == 0) return l;
    return "";
}

TEST(EpdTool, SolvedSuiteTellsEachMoveAndWhenItWasFound) {
    const ToolRun r = runEpd(suite("solved.epd"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    struct Case {
        const char* id;
        const char* move;
        const char* score;
    };
    const Case cases[] = {
        {"back rank", "Rd8#", "#1"},
        {"back rank, coordinates", "Rd8#", "#1"},
        {"mate in three", "Ra6+", "#3"},
        {"fools mate", "Qh4#", "#1"},
    };
    for (const Case& c : cases) {
        const std::string l = lineOf(r.out, c.id);
        EXPECT_NE(l.find(std::string("solved  ") + c.move + "  " + c.score + "  found "), std::string::npos)
            << c.id << "\n" << r.out;
        EXPECT_NE(l.find(" nodes"), std::string::npos) << l;
    }
    EXPECT_NE(r.out.find("\nsolved 4 of 4"), std::string::npos) << r.out;
}

// Chess960 positions, castling in Shredder-FEN and X-FEN: the king on g1 castles by standing still
// and moving its rook to f1, with mate. The standard castling after them is read in the standard
// form again, so the engine has left its Chess960 mode; --annotate writes the line in SAN.
TEST(EpdTool, Chess960PositionsAndStandardOnesAfterThem) {
    ScratchDir dir;
    const ToolRun r = runEpd("--annotate " + dir.path() + "/out.epd " + suite("chess960.epd"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* id : {"960 king stays, Shredder-FEN", "960 king stays, X-FEN, coordinates",
                           "standard castling after 960"})
        EXPECT_NE(lineOf(r.out, id).find("solved  O-O#  #1"), std::string::npos) << id << "\n" << r.out;
    const std::string written = readFile(dir.path() + "/out.epd");
    EXPECT_NE(written.find("6KR w H - bm O-O#; id \"960 king stays, Shredder-FEN\"; acd 8; "),
              std::string::npos)
        << written;
    EXPECT_EQ(linesOf(written).size(), 3u);
    for (const std::string& l : linesOf(written)) EXPECT_NE(l.find(" pv O-O#;"), std::string::npos) << l;
}

TEST(EpdTool, MissedSuiteNamesWhatWasWanted) {
    const ToolRun r = runEpd(suite("missed.epd"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(lineOf(r.out, "mate avoided").find("missed  Rd8#  #1  (am Rd8#)"), std::string::npos) << r.out;
    // The mate is in three: a dm 2 is not solved by it.
    EXPECT_NE(lineOf(r.out, "no mate in two").find("missed  Ra6+  #3  (dm 2)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nsolved 0 of 2\n"), std::string::npos) << r.out;
}

TEST(EpdTool, BadLinesAreToldByNumberSkippedAndCountedApart) {
    ScratchDir dir;
    const std::string annotated = dir.path() + "/out.epd";
    const ToolRun r = runEpd("--annotate " + annotated + " " + suite("bad.epd"));
    EXPECT_EQ(r.status, 1);
    const std::string file = suite("bad.epd");
    const char* const told[] = {
        ":2: not a position: not a fen at; line skipped",
        ":3: a position needs four fields (board, side, castling, en passant); line skipped",
        ":4: bm Rd9 is not a move; line skipped",
        ":5: bm Qd8 is not a legal move here; line skipped",
        ":6: a quote left open in id; line skipped",
        ":7: dm needs a number of moves, at least 1; line skipped",
        ":8: no bm, am or dm to solve; line skipped",
    };
    std::string expected;
    for (const char* t : told) expected += file + t + "\n";
    EXPECT_EQ(r.err, expected);
    EXPECT_NE(r.out.find("\nsolved 1 of 2, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nskipped: 7 lines not read\n"), std::string::npos) << r.out;
    // Written back: the bad and blank lines as they were, the positions with the search's figures.
    const std::vector<std::string> in = linesOf(readFile(file)), out = linesOf(readFile(annotated));
    ASSERT_EQ(in.size(), out.size());
    for (size_t i = 1; i + 1 < in.size(); ++i) EXPECT_EQ(in[i], out[i]);
    EXPECT_EQ(out[0].rfind(in[0] + " acd 8; acn ", 0), 0u) << out[0];
    EXPECT_NE(out[0].find("; ce 32766; pv Rd8#;"), std::string::npos) << out[0];
    EXPECT_NE(out.back().find("; ce 32762; pv Ra6+ f6 Bxf6+ Rg7 Rxa8#;"), std::string::npos) << out.back();
}

TEST(EpdTool, EnginesSideBySideAndTheResultsAsTsv) {
    ScratchDir dir;
    const std::string tsv = dir.path() + "/results.tsv";
    const ToolRun r = runEpd("--jobs 2 --engine " + std::string(VORNIX32_PATH) + " --tsv " + tsv + " " +
                             suite("solved.epd") + " " + suite("missed.epd"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> out = linesOf(r.out);
    ASSERT_EQ(out.size(), 1u + 6u + 2u) << r.out;
    EXPECT_EQ(out[0].rfind("position ", 0), 0u) << out[0];
    EXPECT_NE(lineOf(r.out, "mate in three").find("Ra6+ "), std::string::npos) << r.out;
    EXPECT_NE(lineOf(r.out, "mate avoided").find("-- Rd8#"), std::string::npos) << r.out;
    EXPECT_NE(out[7].find(": solved 4 of 6, "), std::string::npos) << r.out;
    EXPECT_NE(out[8].find(": solved 4 of 6, "), std::string::npos) << r.out;
    // A header and a row per engine and position, fourteen fields each.
    const std::vector<std::string> rows = linesOf(readFile(tsv));
    ASSERT_EQ(rows.size(), 1u + 12u);
    for (const std::string& row : rows) {
        int tabs = 0;
        for (char c : row) tabs += c == '\t';
        EXPECT_EQ(tabs, 13) << row;
    }
    EXPECT_NE(rows[3].find("\tmate in three\t"), std::string::npos) << rows[3];
    EXPECT_NE(rows[3].find("\tsolved\tRa6+\t#3\t8\t"), std::string::npos) << rows[3];
}

TEST(EpdTool, AnEngineThatDiesIsRestartedOnceAndThePositionNamed) {
    const std::string dying = std::string(VORNIX_TEST_DATA_DIR) + "/annotate/dying-engine";
    const std::string tool = std::string(VORNIX_TOOLS_DIR) + "/vornix-epd --quiet --depth 8 ";
    ScratchDir dir;
    auto run = [&](const std::string& engine) {
        const std::string err = dir.path() + "/err";
        ToolRun r{"", "", -1};
        FILE* p = popen((tool + "--engine " + engine + " " + suite("missed.epd") + " 2>" + err).c_str(), "r");
        if (!p) return r;
        char buf[512];
        while (fgets(buf, sizeof buf, p)) r.out += buf;
        const int raw = pclose(p);
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.err = readFile(err);
        return r;
    };
    // Dead again after its restart, at every position: each is named and counted.
    const ToolRun dead = run(dying);
    EXPECT_EQ(dead.status, 1);
    const std::vector<std::string> told = linesOf(dead.err);
    ASSERT_EQ(told.size(), 2u) << dead.err;
    EXPECT_EQ(told[0].rfind("vornix-epd: " + dying + " gave no answer at " + suite("missed.epd") + ":1 (mate avoided)", 0),
              0u) << dead.err;
    EXPECT_EQ(told[0].find("; restarted"), std::string::npos) << dead.err;
    EXPECT_NE(lineOf(dead.out, "mate avoided").find("failed"), std::string::npos) << dead.out;
    EXPECT_NE(dead.out.find("\nsolved 0 of 2, 2 without an answer\n"), std::string::npos) << dead.out;
    // Dead once: the restarted engine searches the position, and the restart is told.
    const std::string marker = dir.path() + "/died";
    const ToolRun once = run("\"" + dying + " " + marker + " " + VORNIX64_PATH + "\"");
    EXPECT_EQ(once.status, 0) << once.err;
    EXPECT_EQ(once.err, "vornix-epd: " + dying + " " + marker + " " + VORNIX64_PATH + " gave no answer at " +
                            suite("missed.epd") + ":1 (mate avoided): the engine ended; restarted\n");
    EXPECT_NE(lineOf(once.out, "mate avoided").find("missed  Rd8#  #1"), std::string::npos) << once.out;
}

TEST(EpdTool, UnreadableSuiteAndBadArguments) {
    struct Case {
        const char* args;
        const char* says;
    };
    const Case cases[] = {
        {"/nonexistent/suite.epd", "vornix-epd: cannot read /nonexistent/suite.epd\n"},
        {"/tmp", "vornix-epd: cannot read /tmp\n"},
        {"--jobs 0 x.epd", "vornix-epd: --jobs needs a number of jobs from 1 to 256, not '0'\n"},
        {"--option Hash x.epd", "vornix-epd: --option needs NAME=VALUE, not 'Hash'\n"},
        {"", "vornix-epd: no suite given\n"},
    };
    for (const Case& c : cases) {
        const ToolRun r = runEpd(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

}  // namespace
