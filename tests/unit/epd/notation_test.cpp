// The suite runner's notation: SAN and coordinate moves read and written by the rules of chess,
// and EPD lines read and written back.
#include <gtest/gtest.h>

#include <string>

#include "board/attacks.h"
#include "epd.h"
#include "notation.h"

namespace {

class Notation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initBoardTables();
        initStepTables();
    }
};

struct SanCase {
    const char* fen;
    const char* given;    // as a suite may write it
    const char* written;  // as it is written back; "" when the text names no legal move
};

const SanCase SanCases[] = {
    // Disambiguation by file, by rank, by both, and none where it is not needed.
    {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nbd2", "Nbd2"},
    {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nd2", ""},
    {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nh2", "Nh2"},
    {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nfh2", "Nh2"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R1a3", "R1a3"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "Ra3", ""},
    {"2k5/8/8/8/Q6Q/8/8/Q3K3 w - - 0 1", "Qa4d4", "Qa4d4"},
    {"2k5/8/8/8/Q6Q/8/8/Q3K3 w - - 0 1", "Qh4d4", "Qhd4"},
    {"2k5/8/8/8/Q6Q/8/8/Q3K3 w - - 0 1", "Q1d4", "Q1d4"},
    {"2k5/8/8/8/Q6Q/8/8/Q3K3 w - - 0 1", "Qad4", ""},
    {"2k5/8/8/8/Q6Q/8/8/Q3K3 w - - 0 1", "Qd4", ""},
    // Captures, en passant, promotions with and without a capture, under-promotion.
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "exd6"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6e.p.", "exd6"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "axb8=N", "axb8=N"},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a8=Q+", "a8=Q"},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8r", "a8=R"},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", "a8=Q"},
    // Castling in both notations, also with the rook attacked; not through check.
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0-0", "O-O-O"},
    {"4k2r/6r1/8/8/8/8/8/4K2R w K - 0 1", "O-O", ""},
    {"4kr2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", ""},
    {"4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", "O-O", ""},
    {"4k2r/8/8/8/8/8/8/4K2R w K - 0 1", "O-O", "O-O"},
    // Check and mate marks, annotation marks read and dropped.
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "Rd8#!!", "Rd8#"},
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "Rd7?!", "Rd7"},
    {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", "Rd8+", "Rd8+"},
    // Not moves here.
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "Qd8", ""},
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "Rd9", ""},
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "", ""},
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "f2f5", ""},
};

TEST_F(Notation, SanReadAndWritten) {
    for (const SanCase& c : SanCases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.given);
        BoardRecord board;
        ASSERT_TRUE(boardFromFen(c.fen, board));
        const Move m = moveFromText(board, c.given);
        if (!*c.written) {
            EXPECT_EQ(m, 0u);
            continue;
        }
        ASSERT_NE(m, 0u);
        EXPECT_EQ(sanOf(board, m), c.written);
        // What is written reads back as the same move.
        EXPECT_EQ(moveFromText(board, sanOf(board, m)), m);
    }
}

TEST_F(Notation, EveryLegalMoveOfKiwipete) {
    // 48 moves by the rules of chess; each one's SAN names it alone.
    BoardRecord board;
    ASSERT_TRUE(boardFromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", board));
    Move list[MAX_MOVES];
    const int n = legalMoves(board, list);
    EXPECT_EQ(n, 48);
    for (int i = 0; i < n; ++i) EXPECT_EQ(moveFromText(board, sanOf(board, list[i])), list[i]) << sanOf(board, list[i]);
}

TEST_F(Notation, EpdLinesReadAndWrittenBack) {
    EpdRecord r;
    std::string why;
    ASSERT_TRUE(readEpd("2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6 Rf7; id \"WAC 001; a\";"
                        " c0 \"x y\"; noop",
                        r, why));
    EXPECT_EQ(r.fen, "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -");
    ASSERT_EQ(r.operations.size(), 4u);
    EXPECT_EQ(r.operations[0].operands, (std::vector<std::string>{"Qg6", "Rf7"}));
    EXPECT_EQ(r.operations[1].operands, (std::vector<std::string>{"WAC 001; a"}));
    EXPECT_TRUE(r.operations[3].operands.empty());
    setOperation(r, {"acd", {"12"}, {false}});
    setOperation(r, {"bm", {"Qg6"}, {false}});
    EXPECT_EQ(writeEpd(r), "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC 001; a\";"
                           " c0 \"x y\"; noop; acd 12;");
    struct Bad {
        const char* line;
        const char* why;
    };
    const Bad bad[] = {
        {"8/8/8 w", "a position needs four fields (board, side, castling, en passant)"},
        {"8/8/8/8/8/8/8/8 w - - 12 bm e4;", "not an operation: 12"},
        {"8/8/8/8/8/8/8/8 w - - id \"open;", "a quote left open in id"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(readEpd(b.line, r, why)) << b.line;
        EXPECT_EQ(why, b.why);
    }
}

}  // namespace
