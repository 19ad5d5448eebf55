// build/vornix-perft from the command line: every line of the shared reference, the divide
// listing, and the answer to bad arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "perft_reference.h"

namespace {

// "e2e4: 20" or "e7e8q: 3": a move in coordinate text, a colon and a count; the count goes to n.
bool isDivideLine(const std::string& l, long& n) {
    // Only colon positions 4 ("e2e4: 20") and 5 ("e7e8q: 3") pass. A line without ": " gives npos
    // and fails here too, so the indexing below stays inside the string.
    const size_t colon = l.find(": ");
    if (colon != 4 && colon != 5) return false;
    for (size_t i = 0; i < 4; i++) {
        const char c = l[i];
        // Even indexes must be files a to h, odd ones ranks 1 to 8.
        if (i % 2 == 0 ? (c < 'a' || c > 'h') : (c < '1' || c > '8')) return false;
    }
    if (colon == 5 && std::string("qrbn").find(l[4]) == std::string::npos) return false;
    // Digits alone may follow, so stol never meets text it cannot parse, and n is left untouched
    // when the line is refused.
    const std::string count = l.substr(colon + 2);
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos) return false;
    n = std::stol(count);
    return true;
}

struct ToolRun {
    std::string out;
    int status;
};

ToolRun runTool(const std::string& args) {
    // The shell splits args, so callers must put a FEN, which has spaces, in double quotes.
    // Messages on stderr land in out as well.
    const std::string cmd = std::string(VORNIX_TOOLS_DIR) + "/vornix-perft " + args + " 2>&1";
    // The status stays -1 if the pipe cannot be opened; a run ended by a signal gives -1 too,
    // which no normal exit status equals.
    ToolRun r{"", -1};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.out += buf;
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

TEST(PerftTool, ReproducesEveryReferenceLine) {
    const std::vector<PerftLine> lines = readPerftReference();
    ASSERT_FALSE(lines.empty()) << "perft-reference.txt not found beside the source tree";
    int checked = 0;
    for (const PerftLine& line : lines) {
        const std::string depth = std::to_string(line.depth), count = std::to_string(line.count);
        const ToolRun r = runTool("\"" + line.fen + "\" " + depth);
        EXPECT_EQ(0, r.status) << line.fen;
        // The whole output is compared, so any extra line, even one on stderr, fails.
        EXPECT_EQ("Nodes: " + count + "\n", r.out) << line.fen << " depth " << depth;
        checked++;
    }
    EXPECT_GT(checked, 0);
}

TEST(PerftTool, DivideListsEveryRootMoveAndTheirSum) {
    // The pawns shield the corners, so both castlings are in the list.
    const ToolRun r = runTool("\"r3k2r/p6p/8/8/8/8/P6P/R3K2R w KQkq - 0 1\" 2 divide");
    ASSERT_EQ(0, r.status) << r.out;
    std::stringstream lines(r.out);
    std::string l;
    // With total at -1, a listing that lacks its "Nodes: " line cannot match the sum, which is
    // never negative.
    long sum = 0, moves = 0, total = -1, n = 0;
    while (std::getline(lines, l)) {
        if (isDivideLine(l, n)) {
            sum += n;
            moves++;
        } else if (l.rfind("Nodes: ", 0) == 0) {
            total = std::stol(l.substr(7));
        } else {
            ADD_FAILURE() << "unexpected line: " << l;
        }
    }
    EXPECT_EQ(16, moves);  // king 5 and two castlings, rooks 3 and 2, pawns 4
    EXPECT_EQ(total, sum);
    // Castling is written as the king's two-square step from e1.
    EXPECT_NE(std::string::npos, r.out.find("e1g1: ")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("e1c1: ")) << r.out;
}

TEST(PerftTool, BadArgumentsGetAMessageAndStatusOne) {
    // In order: no arguments, an unreadable FEN, a board without kings, a depth that is no number,
    // and an unknown third word.
    for (const char* args : {"", "\"not a fen\" 3", "\"8/8/8/8/8/8/8/8 w - - 0 1\" 2",
                             "\"4k3/8/8/8/8/8/8/4K3 w - - 0 1\" x",
                             "\"4k3/8/8/8/8/8/8/4K3 w - - 0 1\" 2 sideways"}) {
        const ToolRun r = runTool(args);
        EXPECT_EQ(1, r.status) << args;
        EXPECT_FALSE(r.out.empty()) << args;
    }
}

}  // namespace
