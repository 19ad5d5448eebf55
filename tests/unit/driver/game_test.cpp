#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "driver/game.h"
#include "movegen/legality.h"
#include "driver/state.h"
#include "search/tt.h"

namespace {

// Everything a take-back must restore.
struct GameSnapshot {
    Position pos;
    PieceMap pieceMap;
    int ply;
    Key history[HISTORY_SIZE];  // the keys before each move; the current one is written by searches
    Move lastMove;
    Colour side;
};

GameSnapshot snapshot() {
    GameSnapshot s{};
    s.pos = GamePosition;
    std::memcpy(s.pieceMap, GamePieceMap, sizeof s.pieceMap);
    s.ply = GamePly;
    std::memcpy(s.history, HashHistory, sizeof(Key) * size_t(GamePly));
    s.lastMove = EngineState.lastMove;
    s.side = EngineState.sideToMove;
    return s;
}

void expectSame(const GameSnapshot& a, const GameSnapshot& b) {
    EXPECT_EQ(0, std::memcmp(&a.pos, &b.pos, sizeof a.pos));
    EXPECT_EQ(0, std::memcmp(a.pieceMap, b.pieceMap, sizeof a.pieceMap));
    EXPECT_EQ(a.ply, b.ply);
    EXPECT_EQ(0, std::memcmp(a.history, b.history, sizeof a.history));
    EXPECT_EQ(a.lastMove, b.lastMove);
    EXPECT_EQ(a.side, b.side);
}

class GameTakeBack : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initBoardTables();
        initStepTables();
        TranspositionTable.hashMegabytes = 1;
        allocateHashTable();
    }

    // A fresh game from line with the first count moves played.
    static GameSnapshot afresh(const char* line, const std::vector<const char*>& moves, size_t count) {
        EXPECT_TRUE(startGame(line));
        for (size_t i = 0; i < count; i++) EXPECT_NE(0u, playUserMove(moves[i])) << moves[i];
        return snapshot();
    }
};

struct TakeBackCase {
    const char* line;
    std::vector<const char*> moves;
};

// Castling on both sides, en passant, a capture, a promotion, and a setup whose en-passant field
// allows a capture until the first move.
const TakeBackCase TakeBackCases[] = {
    {START_POSITION_LINE, {"e2e4", "d7d5", "e4e5", "f7f5", "e5f6", "g8f6", "g1f3", "b8c6", "f1c4",
                           "c8g4", "e1g1", "d8d6", "d2d3", "e8c8"}},
    {"setboard 4k3/1P6/8/3pP3/8/8/8/4K2R w K d6 0 1", {"e5d6", "e8d7", "b7b8q", "d7e6", "e1g1"}},
};

TEST_F(GameTakeBack, LeavesTheGameAsIfSetUpAfreshFromTheRemainingMoves) {
    for (const TakeBackCase& c : TakeBackCases) {
        SCOPED_TRACE(c.line);
        for (size_t keep = 0; keep < c.moves.size(); keep++) {
            for (int plies : {1, 2}) {
                if (keep + size_t(plies) > c.moves.size()) continue;
                const GameSnapshot expected = afresh(c.line, c.moves, keep);
                afresh(c.line, c.moves, keep + size_t(plies));
                ASSERT_EQ(int(keep) + plies, pliesToTakeBack());
                ASSERT_TRUE(takeBackPlies(plies));
                expectSame(expected, snapshot());
                EXPECT_EQ(int(keep), pliesToTakeBack());
                // The game goes on from there as a fresh one would.
                EXPECT_NE(0u, playUserMove(c.moves[keep]));
            }
        }
    }
}

TEST_F(GameTakeBack, SetupWithAnotherSideLetterLeavesNoPosition) {
    // A side letter other than w or b is no side: the position before it does not stay.
    ASSERT_TRUE(startGame("setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1"));
    ASSERT_FALSE(startGame("setboard 4k3/8/8/8/8/8/4P3/4K3 x - - 0 1"));
    EXPECT_FALSE(gameHasPosition());
    EXPECT_EQ(0u, playUserMove("e8d7"));
    EXPECT_EQ(0, pliesToTakeBack());
}

TEST_F(GameTakeBack, EngineMovesAreTakenBackLikeUserMoves) {
    startGame(START_POSITION_LINE);
    const GameSnapshot start = snapshot();
    playUserMove("e2e4");
    const Move reply = searchGameMove({NO_TIME_LIMIT, 2, 0});
    ASSERT_NE(0u, reply);
    playGameMove(reply);
    ASSERT_TRUE(takeBackPlies(2));
    expectSame(start, snapshot());
}

TEST_F(GameTakeBack, NothingToTakeBackChangesNothing) {
    startGame(START_POSITION_LINE);
    playUserMove("g1f3");
    const GameSnapshot before = snapshot();
    EXPECT_FALSE(takeBackPlies(2));
    EXPECT_FALSE(takeBackPlies(0));
    expectSame(before, snapshot());
    EXPECT_TRUE(takeBackPlies(1));
    EXPECT_FALSE(takeBackPlies(1));
    // An illegal move is not recorded.
    EXPECT_EQ(0u, playUserMove("e2e5"));
    EXPECT_EQ(0, pliesToTakeBack());
    // No position: nothing to take back.
    EXPECT_FALSE(startGame("setboard 8/8/8/8/8/8/8/8 w - - 0 1"));
    EXPECT_EQ(0, pliesToTakeBack());
    EXPECT_FALSE(takeBackPlies(1));
}

// While the engine ponders, the search stands on the game position with moves of its own made on
// it; the opponent's move is then compared with the guess on the board. Here the search has
// reached 2...Nb4 3.a3 Nd3+ after the guess 2.Nf3: white is in check there, and no knight move
// from g1 answers it, yet g1f3 is still the move the game knows.
TEST_F(GameTakeBack, TheLastMoveIsNamedWhateverASearchHasPlayedOnThePosition) {
    startGame(START_POSITION_LINE);
    for (const char* m : {"e2e4", "b8c6", "g1f3"}) ASSERT_NE(0u, playUserMove(m)) << m;
    const GameSnapshot game = snapshot();
    struct Made {
        Move move;
        Colour side;
        Key keyBefore;
    };
    std::vector<Made> line;
    Colour side = EngineState.sideToMove;
    Move last = EngineState.lastMove;
    for (const char* text : {"c6b4", "a2a3", "b4d3"}) {
        const Move m = legalMoveFromText(text, GamePosition, GamePieceMap, side, NO_SQUARE);
        ASSERT_NE(0u, m) << text;
        line.push_back({m, side, GamePosition.hashKey});
        makeMove(GamePosition, GamePieceMap, m, side, true, last);
        last = m;
        side = !side;
    }
    EXPECT_TRUE(textNamesLastMove("g1f3"));
    EXPECT_FALSE(textNamesLastMove("g1h3"));
    EXPECT_FALSE(textNamesLastMove("d2d4"));
    for (size_t i = line.size(); i-- > 0;)
        unmakeMove(GamePosition, GamePieceMap, line[i].move, line[i].side, true, line[i].keyBefore);
    expectSame(game, snapshot());
    EXPECT_TRUE(textNamesLastMove("g1f3"));
}

// The game's user moves follow the castling rights through captures in the corners, and the
// en-passant field of the setup: a right ends with a move from or to its king's or rook's square,
// and the field's capture is open until the first move is played.
TEST_F(GameTakeBack, UserMovesFollowTheRightsOfTheGame) {
    struct Case {
        const char* line;
        std::vector<const char*> moves;  // played first, all legal
        const char* move;
        bool legal;
    };
    const Case cases[] = {
        // The rook on h1 is taken; another rook that reaches h1 has no right to castle.
        {"setboard 1k6/1b6/8/8/7R/8/8/4K2R b K - 0 1", {"b7h1", "h4h8", "b8a7", "h8h1", "a7a8"}, "e1g1", false},
        {"setboard 4k2r/7r/2N5/8/8/8/1B6/5K2 w k - 0 1", {"b2h8", "h7h8", "c6b8"}, "e8g8", false},
        // A right whose rook is not on its square is dropped at setup.
        {"setboard 4k3/8/8/8/8/8/7R/4K3 w K - 0 1", {"h2h1", "e8d8"}, "e1g1", false},
        // A rook taken in its corner ends that right only: the other wing's and the taker's stay.
        {"setboard rn2k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"a1a8"}, "e8g8", true},
        {"setboard r3k2r/8/1N6/8/8/8/8/R3K2R w KQkq - 0 1", {"b6a8", "e8g8"}, "e1c1", true},
        // The en-passant field, for both colours, until the first move.
        {"setboard 8/8/8/1Pp5/1K6/2r5/8/q3k3 w - c6 0 1", {}, "b5c6", true},
        {"setboard 8/1B6/R7/4k3/3Pp3/2K5/8/5R2 b - d3 0 1", {}, "e4d3", true},
        {"setboard 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", {"e1d1", "e8d8"}, "e5d6", false},
        {"setboard 4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", {}, "e5d6", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " " + c.move);
        ASSERT_TRUE(startGame(c.line));
        for (const char* m : c.moves) ASSERT_NE(0u, playUserMove(m)) << m;
        EXPECT_EQ(c.legal, playUserMove(c.move) != 0);
    }
}

}  // namespace
