// The xboard front end's pondering in process, together with the UCI front end on the same engine:
// what the front end keeps of a search on the guess belongs to the position it stands on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/validate.h"
#include "driver/game.h"
#include "driver/input.h"
#include "driver/state.h"
#include "driver/uci.h"
#include "driver/xboard.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

class PonderAnswer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initBoardTables();
        initStepTables();
    }

    // An engine as the program starts, with a small table.
    void SetUp() override {
        setInputStream(nullptr);
        resetEngineState();
        resetGame();
        resetXboardFrontEnd();
        resetUciFrontEnd();
        resetSearchState();
        TranspositionTable.hashMegabytes = 1;
        allocateHashTable();
    }

    void TearDown() override { setInputStream(nullptr); }

    // The lines handled as the command loop takes them from the reader, until none waits.
    static std::string runXboardLines(const std::vector<const char*>& lines) {
        for (const char* line : lines) queueInputLine(line);
        testing::internal::CaptureStdout();
        while (waitingLineCount() > 0)
            if (!handleNextLine()) break;
        return testing::internal::GetCapturedStdout();
    }
};

// A search on the guess that ends by itself (at depth 2, far within its clock) leaves its move
// waiting for the opponent's move. Then UCI's position sets up another game whose last move the
// interface names: the waiting move belongs to the old game and is not played in the new one.
struct AfterAnotherGameCase {
    const char* line;
    int pliesAfter;       // of the game UCI set up, one ply (e2e4) long
    const char* reply;    // a piece of what the line must be answered with
};

const AfterAnotherGameCase AfterAnotherGameCases[] = {
    {"usermove e2e4", 1, "Illegal move: e2e4"},  // the opponent's move that the guess would be
    {"undo", 0, "#1 ----K---"},                 // takes back the new game's own move, e2e4
};

TEST_F(PonderAnswer, IsNotPlayedNorTakenBackInAGameSetUpSince) {
    for (const AfterAnotherGameCase& c : AfterAnotherGameCases) {
        SCOPED_TRACE(c.line);
        SetUp();
        const std::string pondering = runXboardLines(
            {"xboard\n", "hard\n", "sd 2\n", "new\n", "time 30000\n", "usermove d2d4\n", "ping 1\n"});
        ASSERT_NE(std::string::npos, pondering.find("# pondering on")) << pondering;
        // d2d4, the engine's reply and the guess: the search on it ended by itself.
        ASSERT_EQ(3, GamePly) << pondering;

        testing::internal::CaptureStdout();
        handleUciLine("position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e4\n");
        handleCommandLine(c.line);
        const std::string reply = testing::internal::GetCapturedStdout();

        EXPECT_TRUE(boardIsConsistent(GamePosition, GamePieceMap)) << reply;
        EXPECT_TRUE(manValueSumsAreExact(GamePosition)) << reply;
        EXPECT_EQ(c.pliesAfter, GamePly) << reply;
        EXPECT_NE(std::string::npos, reply.find(c.reply)) << reply;
        EXPECT_EQ(std::string::npos, reply.find("\nmove ")) << reply;
    }
}

}  // namespace
