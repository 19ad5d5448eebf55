/*
 * Checks the translation between coordinate text and packed moves in both directions.
 * parseMoveText is given a text, a board set up from a FEN and the side to move, and its result is
 * compared with a move packed by hand; moveText then writes packed moves back as text. The parser
 * reads the men off the board but does not judge legality, so several expected moves are ones no
 * game would allow. Texts that name no two squares must give 0, the value for no move.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/movetext.h"
#include "board_helpers.h"

namespace {

// The side to move and the castling rights come from the FEN, so expected has to carry the same
// rights in its last field: 15 for KQkq, 9 for Kq, 0 for a dash.
struct ParseCase {
    const char* fen;
    const char* text;
    Move expected;
};

TEST(MoveText, ParsesFromTheMenOnTheBoard) {
    const char* const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* const promote = "1r5k/4P3/8/8/8/8/8/4K3 w - - 0 1";
    // Squares count from a1 = 0 along the ranks, so e2 is 4 + 8 * 1 = 12 and e4 is 28. The third
    // argument is the square of the man taken; it equals the target except in en passant, where
    // e5d6 goes 36 to 43 but takes on 35.
    const ParseCase cases[] = {
        {start, "e2e4", packMove(12, 28, 28, PAWN, PAWN, EMPTY, 15)},
        {start, "g1f3", packMove(6, 21, 21, KNIGHT, KNIGHT, EMPTY, 15)},
        {promote, "e7e8q", packMove(52, 60, 60, PAWN, QUEEN, EMPTY, 0)},
        {promote, "e7e8Q", packMove(52, 60, 60, PAWN, QUEEN, EMPTY, 0)},
        {promote, "e7e8", packMove(52, 60, 60, PAWN, PAWN, EMPTY, 0)},
        {promote, "e7e8n", packMove(52, 60, 60, PAWN, KNIGHT, EMPTY, 0)},
        {promote, "e7e8B", packMove(52, 60, 60, PAWN, BISHOP, EMPTY, 0)},
        {promote, "e7e8r", packMove(52, 60, 60, PAWN, ROOK, EMPTY, 0)},
        {promote, "e7e8x", packMove(52, 60, 60, PAWN, PAWN, EMPTY, 0)},
        // a diagonal step onto an empty square is a capture only from the fifth rank
        {promote, "e7d8", packMove(52, 59, 59, PAWN, PAWN, EMPTY, 0)},
        // from an empty square the piece field reads EMPTY; the caller refuses such a move
        {promote, "a1a2", packMove(0, 8, 8, EMPTY, EMPTY, EMPTY, 0)},
        {promote, "e1e2 ", packMove(4, 12, 12, KING, KING, EMPTY, 0)},
        // en passant, recognised from the board alone
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", packMove(36, 43, 35, PAWN, PAWN, PAWN, 0)},
        {"4k3/8/8/4Pp2/8/8/8/4K3 w - f6 0 1", "e5f6", packMove(36, 45, 37, PAWN, PAWN, PAWN, 0)},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "e4d3", packMove(28, 19, 27, PAWN, PAWN, PAWN, 0)},
        {"4k3/8/8/8/Pp6/8/8/4K3 b - a3 0 1", "b4a3", packMove(25, 16, 24, PAWN, PAWN, PAWN, 0)},
        // straight steps from the fifth rank are no captures
        {"4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", "e5e6", packMove(36, 44, 44, PAWN, PAWN, EMPTY, 0)},
        // nonsense pawn moves from the fifth rank name no square off the board
        {"4k3/8/8/P7/8/8/8/4K3 w - - 0 1", "a5a1", packMove(32, 0, 0, PAWN, PAWN, EMPTY, 0)},
        {"4k3/8/8/8/7p/8/8/4K3 b - - 0 1", "h4h8", packMove(31, 63, 63, PAWN, PAWN, EMPTY, 0)},
        // castling is the king's move
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", packMove(4, 6, 6, KING, KING, EMPTY, 15)},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1", "e8c8", packMove(60, 58, 58, KING, KING, EMPTY, 9)},
        {"1r2k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", packMove(0, 56, 56, ROOK, ROOK, EMPTY, 0)},
        {"1r2k3/8/8/8/8/8/8/R3K3 w - - 0 1", "e1d1", packMove(4, 3, 3, KING, KING, EMPTY, 0)},
        {"1r2k3/8/8/8/8/8/8/1R2K3 w - - 0 1", "b1b8", packMove(1, 57, 57, ROOK, ROOK, ROOK, 0)},
    };
    for (const ParseCase& c : cases) {
        TestBoard b;
        ASSERT_TRUE(setUpFen(b, c.fen)) << c.fen;
        // The FEN is printed with the text because the same text, such as e7e8 in its variants,
        // only has meaning on its board.
        EXPECT_EQ(parseMoveText(c.text, b.pos, b.map, b.side), c.expected) << c.text << " in " << c.fen;
    }
}

TEST(MoveText, TextsThatNameNoTwoSquares) {
    TestBoard b;
    ASSERT_TRUE(setUpFen(b, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    // Length, order and range are all covered: the backtick is the character just before 'a', and
    // 'i', '0' and '9' lie just outside the board. Capital files are refused, although a capital
    // promotion letter is accepted above, and a leading space is refused although a trailing one
    // is ignored.
    const char* const bad[] = {"", "e", "e2", "e2e", "i2e4", "e9e4", "e0e4", "e2i4", "e2e9",
                               "E2E4", "2e4e", "e2-e4", " e2e4", "`1a1"};
    for (const char* text : bad) {
        // An exact-size copy on the heap, so that a read past the terminator shows under the
        // address sanitizer.
        const std::vector<char> copy(text, text + std::strlen(text) + 1);
        EXPECT_EQ(parseMoveText(copy.data(), b.pos, b.map, b.side), 0u) << text;
    }
    // A null text has to be caught before the first character is read.
    EXPECT_EQ(parseMoveText(nullptr, b.pos, b.map, b.side), 0u);
}

TEST(MoveText, WritesCoordinates) {
    struct Case {
        Move m;
        const char* text;
    };
    const Case cases[] = {
        {packMove(48, 56, 56, PAWN, QUEEN, EMPTY, 0), "a7a8q"},
        {packMove(48, 57, 57, PAWN, KNIGHT, ROOK, 0), "a7b8n"},
        {packMove(9, 0, 0, PAWN, ROOK, ROOK, 0), "b2a1r"},
        {packMove(14, 6, 6, PAWN, BISHOP, EMPTY, 0), "g2g1b"},
        {packMove(48, 56, 56, PAWN, PAWN, EMPTY, 0), "a7a8"},
        {packMove(4, 6, 6, KING, KING, EMPTY, 15), "e1g1"},
        {packMove(12, 28, 28, PAWN, PAWN, EMPTY, 15), "e2e4"},
        {packMove(36, 43, 35, PAWN, PAWN, PAWN, 0), "e5d6"},
        {packMove(0, 56, 56, ROOK, ROOK, ROOK, 0), "a1a8"},  // no letter for other men
        {withOrderScore(packMove(63, 0, 0, QUEEN, QUEEN, EMPTY, 0), -5), "h8a1"},
    };
    for (const Case& c : cases) {
        // Six bytes hold the longest text: four for the squares, one for the promotion letter and
        // one for the terminator. The filler makes a terminator missing after a four-character
        // text show up as a stray '#'.
        char out[6] = {'#', '#', '#', '#', '#', '#'};
        // The last case carries an order score of -5 in the move, which must not leak into the
        // squares or the letter.
        moveText(c.m, out);
        EXPECT_STREQ(out, c.text);
    }
}

// Uses a black pawn going down to a1, so the placed man has to survive both directions for the
// side that promotes on the first rank.
TEST(MoveText, RoundTripsEveryPromotionLetter) {
    TestBoard b;
    ASSERT_TRUE(setUpFen(b, "4k3/8/8/8/8/8/p7/4K3 b - - 0 1"));
    for (const char* text : {"a2a1q", "a2a1r", "a2a1b", "a2a1n"}) {
        char out[6];
        moveText(parseMoveText(text, b.pos, b.map, b.side), out);
        EXPECT_STREQ(out, text);
    }
}

}  // namespace
