// The opening book through the protocol: book.bin in the engine's working folder, read at start-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/keys.h"
#include "e2e/engine_programs.h"

namespace {

const char* const DEBIAN_BOOK = "/usr/share/games/gnuchess/book.bin";

class BookTest : public ::testing::TestWithParam<const char*> {
protected:
    // Starts the engine in a fresh folder, with Debian's book linked there as book.bin if asked,
    // sends the lines and returns what they print up to the engine's move line.
    std::string play(const std::string& lines, bool withBook) {
        if (withBook && symlink(DEBIAN_BOOK, (dir_.path() + "/book.bin").c_str()) != 0) return "no link";
        EngineProcess engine(GetParam(), dir_.path());
        engine.send("xboard\n" + lines);
        const std::string out = engine.readUntil("\nmove ", 60000);
        return out + engine.readUntil("\n", 5000);
    }

    TempDir dir_;
};

TEST_P(BookTest, StartPositionPlaysTheHeaviestBookMoveWithoutSearching) {
    if (access(DEBIAN_BOOK, R_OK) != 0) GTEST_SKIP() << "Debian's book (gnuchess-book) is not installed";
    const std::string out = play("new\ngo\n", true);
    EXPECT_NE(std::string::npos, out.find("# Bookmove:move e2e4\nmove e2e4\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("depth score time nodes move")) << out;
}

TEST_P(BookTest, PositionOutsideTheBookPrintsItsKeyInDecimalAndSearches) {
    if (access(DEBIAN_BOOK, R_OK) != 0) GTEST_SKIP() << "Debian's book (gnuchess-book) is not installed";
    const char* line = "setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    initBoardTables();
    initStepTables();
    Position pos;
    PieceMap map;
    Colour side = WHITE;
    ASSERT_TRUE(setupPosition(line, pos, map, side));
    const std::string key = std::to_string(computeKey(pos, side, 0));
    const std::string out = play(std::string(line) + "\nsd 2\ngo\n", true);
    EXPECT_NE(std::string::npos, out.find("# No Scuh Book-KEY: " + key + "\n")) << out;
    EXPECT_NE(std::string::npos, out.find("depth score time nodes move\n")) << out;
}

// The Czech Benoni after 3...e5, set up from its FEN: white's d5 pawn may take on e6, so its key
// holds the e-file's en-passant key, as the book's key of the same position reached by moves does.
TEST_P(BookTest, SetUpPositionWithAnEnPassantKeyIsFoundInTheBook) {
    if (access(DEBIAN_BOOK, R_OK) != 0) GTEST_SKIP() << "Debian's book (gnuchess-book) is not installed";
    const std::string out =
        play("setboard rnbqkb1r/pp1p1ppp/5n2/2pPp3/2P5/8/PP2PPPP/RNBQKBNR w KQkq e6 0 4\ngo\n", true);
    EXPECT_NE(std::string::npos, out.find("# Bookmove:move ")) << out;
    EXPECT_EQ(std::string::npos, out.find("depth score time nodes move")) << out;
}

TEST_P(BookTest, MissingBookIsSaidAtEverySearch) {
    const std::string out = play("new\nsd 1\ngo\n", false);
    EXPECT_NE(std::string::npos, out.find("# no book.bin found\ndepth score time nodes move\n")) << out;
}

// A weaker level knows less theory: at 800 the book answers in the first four plies of a game only,
// from 1500 on through the whole of the book's depth.
TEST_P(BookTest, WeakLevelsLeaveTheBookSooner) {
    if (access(DEBIAN_BOOK, R_OK) != 0) GTEST_SKIP() << "Debian's book (gnuchess-book) is not installed";
    if (symlink(DEBIAN_BOOK, (dir_.path() + "/book.bin").c_str()) != 0) FAIL() << "no link";
    struct Case {
        const char* level;
        const char* moves;
        bool fromBook;
    };
    const Case cases[] = {
        {"elo 800", "e2e4 e7e5", true},
        {"elo 800", "e2e4 e7e5 g1f3 b8c6", false},
        {"elo 1400", "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6", true},
        {"elo 1400", "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8", false},
        {"elo 1500", "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8", true},
        {"elo off", "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8", true},
    };
    for (const Case& c : cases) {
        std::string lines = std::string(c.level) + "\nelo think off\nnew\nforce\n";
        std::istringstream moves(c.moves);
        for (std::string m; moves >> m;) lines += "usermove " + m + "\n";
        EngineProcess engine(GetParam(), dir_.path());
        engine.send("xboard\nprotover 2\n" + lines + "st 1\ngo\n");
        const std::string out = engine.readUntil("\nmove ", 60000) + engine.readUntil("\n", 5000);
        EXPECT_EQ(out.find("# Bookmove:") != std::string::npos, c.fromBook) << c.level << ", " << c.moves << "\n" << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, BookTest, BothPrograms(), ProgramName);

}  // namespace
