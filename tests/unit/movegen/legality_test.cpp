// The user-move check against the rules of chess: a table of legal and illegal moves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "movegen/legality.h"

namespace {

struct LegalityCase {
    const char* fen;        // the position, side to move from the line
    const char* epSquare;   // square the side to move may take en passant on, "" for none
    const char* move;
    bool legal;
};

const LegalityCase Cases[] = {
    // Ordinary moves and the text itself.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "e2e4", true},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "g1f3", true},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "e2e5", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "e7e5", false},  // not white's
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "e4e5", false},  // empty square
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "g1g3", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "b1d2", false},  // own man
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "a1a3", false},  // blocked
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "e1g1", false},  // blocked
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "e2e4q", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "e2e4e", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "i2i4", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "e2e9", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "e2", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "E2E4", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "e2e2", false},
    // Pawns: blocked pushes, captures only diagonally onto a man, double pushes from home only.
    {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "", "e2e3", false},
    {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "", "e2e4", false},
    {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "", "e2d3", false},
    {"4k3/8/8/8/8/3n4/4P3/4K3 w - - 0 1", "", "e2d3", true},
    {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", "", "e3e5", false},
    {"4k3/8/8/8/8/8/P6P/4K3 w - - 0 1", "", "h2g3", false},
    // Castling by the rules: the rook may stand attacked, and so may b1; the king may not be in
    // check, cross an attacked square or land on one.
    {"b3k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "", "e1g1", true},
    {"4k3/8/8/8/8/n7/8/R3K2R w KQ - 0 1", "", "e1c1", true},
    {"4k3/8/8/8/8/1n6/8/R3K2R w KQ - 0 1", "", "e1c1", false},
    {"4k3/8/8/8/8/4n3/8/R3K2R w KQ - 0 1", "", "e1g1", false},
    {"4k3/8/8/8/8/4n3/8/R3K2R w KQ - 0 1", "", "e1c1", false},
    {"4k3/8/8/8/8/5n2/8/R3K2R w KQ - 0 1", "", "e1g1", false},
    {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", "", "e1g1", false},
    {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", "", "e1c1", true},
    {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", "", "e1c1", false},
    {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "", "e8g8", true},
    {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "", "e8c8", true},
    {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "", "e1g1", false},
    // En passant only right after the double push, and not when it bares the king.
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "d6", "e5d6", true},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "", "e5d6", false},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "d6", "e5f6", false},
    {"8/8/8/K2pP2r/8/8/8/4k3 w - d6 0 1", "d6", "e5d6", false},
    {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "d3", "e4d3", true},
    // The king left in check, pins, and moves out of check.
    {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "", "e2c3", false},
    {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "", "e1d1", true},
    {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "", "e1e2", false},
    {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "", "e1d2", true},
    {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "", "e1f1", true},
    {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "", "e1e2", true},
    {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "", "e1f1", false},
    // Promotions: any of the four pieces, a queen when no letter is given, nothing else.
    {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "", "a7a8q", true},
    {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "", "a7a8r", true},
    {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "", "a7a8b", true},
    {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "", "a7a8N", true},
    {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "", "a7a8", true},
    {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "", "a7a8k", false},
    {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "", "a7a8p", false},
    {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "", "e1e2q", false},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "", "a2a1n", true},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "", "a7b8r", true},
};

class LegalityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initBoardTables();
        initStepTables();
    }
};

Square squareFromText(const char* text) {
    if (text[0] == '\0') return NO_SQUARE;
    return makeSquare(text[0] - 'a', text[1] - '1');
}

TEST_F(LegalityTest, TableOfMoves) {
    for (const LegalityCase& c : Cases) {
        Position pos;
        PieceMap map;
        Colour side = WHITE;
        ASSERT_TRUE(setupPosition((std::string("setboard ") + c.fen).c_str(), pos, map, side)) << c.fen;
        Position before = pos;
        PieceMap mapBefore;
        memcpy(mapBefore, map, sizeof map);
        const Move m = legalMoveFromText(c.move, pos, map, side, squareFromText(c.epSquare));
        EXPECT_EQ(m != 0, c.legal) << c.fen << " " << c.move;
        EXPECT_EQ(memcmp(&before, &pos, sizeof pos), 0) << c.fen << " " << c.move;
        EXPECT_EQ(memcmp(mapBefore, map, sizeof map), 0) << c.fen << " " << c.move;
    }
}

struct MoveWordCase {
    const char* fen;
    const char* epSquare;
    const char* move;
    Move expected;
};

TEST_F(LegalityTest, MoveWordsOfTheSpecialMoves) {
    const MoveWordCase cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "d6", "e5d6",
         packMove(36, 43, 35, PAWN, PAWN, PAWN, 0)},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "", "e8c8",
         packMove(60, 58, 58, KING, KING, EMPTY, CASTLE_BK | CASTLE_BQ)},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "", "a7b8n", packMove(48, 57, 57, PAWN, KNIGHT, ROOK, 0)},
        {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "", "a7a8", packMove(48, 56, 56, PAWN, QUEEN, EMPTY, 0)},
    };
    for (const MoveWordCase& c : cases) {
        Position pos;
        PieceMap map;
        Colour side = WHITE;
        ASSERT_TRUE(setupPosition((std::string("setboard ") + c.fen).c_str(), pos, map, side));
        EXPECT_EQ(legalMoveFromText(c.move, pos, map, side, squareFromText(c.epSquare)), c.expected)
            << c.move;
    }
}

TEST(EnPassantTarget, SquarePassedOverByADoublePush) {
    EXPECT_EQ(enPassantTarget(packMove(12, 28, 28, PAWN, PAWN, EMPTY, 15)), 20);  // e2e4: e3
    EXPECT_EQ(enPassantTarget(packMove(51, 35, 35, PAWN, PAWN, EMPTY, 15)), 43);  // d7d5: d6
    EXPECT_EQ(enPassantTarget(packMove(12, 20, 20, PAWN, PAWN, EMPTY, 15)), NO_SQUARE);
    EXPECT_EQ(enPassantTarget(packMove(0, 16, 16, ROOK, ROOK, EMPTY, 15)), NO_SQUARE);
    EXPECT_EQ(enPassantTarget(0), NO_SQUARE);
}

}  // namespace
