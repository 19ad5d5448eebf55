// SAN read and written over the rules of chess: a table of positions and moves.
#include <gtest/gtest.h>

#include <string>

#include "analysis/board.h"
#include "analysis/san.h"

namespace {

class SanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAnalysisTables(); }
};

struct SanCase {
    const char* fen;
    const char* text;     // as read
    SanStatus status;
    const char* uci;      // the move found, "" for none
    const char* written;  // the move written back, "" for none
    int nag;
};

const SanCase Cases[] = {
    {START_FEN, "e4", SanStatus::OK, "e2e4", "e4", 0},
    {START_FEN, "Nf3", SanStatus::OK, "g1f3", "Nf3", 0},
    {START_FEN, "Nf3!?", SanStatus::OK, "g1f3", "Nf3", 5},
    {START_FEN, "e4!", SanStatus::OK, "e2e4", "e4", 1},
    {START_FEN, "e4?", SanStatus::OK, "e2e4", "e4", 2},
    {START_FEN, "e4!!", SanStatus::OK, "e2e4", "e4", 3},
    {START_FEN, "e4??", SanStatus::OK, "e2e4", "e4", 4},
    {START_FEN, "e4?!", SanStatus::OK, "e2e4", "e4", 6},
    {START_FEN, "e4!?!", SanStatus::UNREADABLE, "", "", 0},
    {START_FEN, "g1f3", SanStatus::OK, "g1f3", "Nf3", 0},
    {START_FEN, "e5", SanStatus::ILLEGAL, "", "", 0},
    {START_FEN, "Ke2", SanStatus::ILLEGAL, "", "", 0},
    {START_FEN, "Zf3", SanStatus::UNREADABLE, "", "", 0},
    {START_FEN, "hello", SanStatus::UNREADABLE, "", "", 0},
    {START_FEN, "O-O", SanStatus::ILLEGAL, "", "", 0},
    // Disambiguation by file, by rank, and by both (three queens reaching one square).
    {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "Rad1", SanStatus::OK, "a1d1", "Rad1", 0},
    {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "Rd1", SanStatus::AMBIGUOUS, "", "", 0},
    {"4k3/8/8/8/R7/8/8/R3K3 w - - 0 1", "R1a2", SanStatus::OK, "a1a2", "R1a2", 0},
    {"4k3/8/8/8/R7/8/8/R3K3 w - - 0 1", "Raa2", SanStatus::AMBIGUOUS, "", "", 0},
    {"7k/8/8/8/Q1Q5/8/2Q5/4K3 w - - 0 1", "Qc4b3", SanStatus::OK, "c4b3", "Qc4b3", 0},
    {"7k/8/8/8/Q1Q5/8/2Q5/4K3 w - - 0 1", "Qab3", SanStatus::OK, "a4b3", "Qab3", 0},
    {"7k/8/8/8/Q1Q5/8/2Q5/4K3 w - - 0 1", "Q2b3", SanStatus::OK, "c2b3", "Q2b3", 0},
    {"7k/8/8/8/Q1Q5/8/2Q5/4K3 w - - 0 1", "Qcb3", SanStatus::AMBIGUOUS, "", "", 0},
    // A pinned knight does not count as a second candidate.
    {"4k3/8/8/8/8/2N1N3/8/4K3 w - - 0 1", "Nd5", SanStatus::AMBIGUOUS, "", "", 0},
    {"4k3/4r3/8/8/8/2N1N3/8/4K3 w - - 0 1", "Nd5", SanStatus::OK, "c3d5", "Nd5", 0},
    // Captures, en passant, promotions (under-promotions too) and their spellings.
    {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", SanStatus::OK, "e4d5", "exd5", 0},
    {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "d5", SanStatus::ILLEGAL, "", "", 0},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", SanStatus::OK, "e5d6", "exd6", 0},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a8=Q+", SanStatus::OK, "a7a8q", "a8=Q", 0},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "axb8=N", SanStatus::OK, "a7b8n", "axb8=N", 0},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "axb8N", SanStatus::OK, "a7b8n", "axb8=N", 0},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a8(R)", SanStatus::OK, "a7a8r", "a8=R", 0},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a8", SanStatus::OK, "a7a8q", "a8=Q", 0},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a8=K", SanStatus::UNREADABLE, "", "", 0},
    // Castling by the rules of chess: with the rook attacked, and both spellings.
    {"4k2r/1P6/8/8/8/8/8/4K2R w K - 0 1", "O-O", SanStatus::OK, "e1g1", "O-O", 0},
    {"4k2r/1P6/8/8/8/8/8/4K2R w K - 0 1", "0-0", SanStatus::OK, "e1g1", "O-O", 0},
    {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "O-O-O", SanStatus::OK, "e8c8", "O-O-O", 0},
    {"r3k3/8/8/8/8/8/8/4KR2 b q - 0 1", "O-O", SanStatus::ILLEGAL, "", "", 0},
    {"4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", "O-O", SanStatus::ILLEGAL, "", "", 0},
    // Chess960 layouts (Shredder-FEN and X-FEN castling): the king taking its own rook, with the
    // king standing still (g1), the rook standing still (f1), and both moving.
    {"4k3/8/8/8/8/8/8/RK5R w HA - 0 1", "O-O-O", SanStatus::OK, "b1a1", "O-O-O", 0},
    {"4k3/8/8/8/8/8/8/RK5R w HA - 0 1", "O-O", SanStatus::OK, "b1h1", "O-O", 0},
    {"4k3/8/8/8/8/8/8/RK5R w HA - 0 1", "b1a1", SanStatus::OK, "b1a1", "O-O-O", 0},
    {"4k3/8/8/8/8/8/8/R5KR w KQ - 0 1", "O-O", SanStatus::OK, "g1h1", "O-O", 0},
    {"4k3/8/8/8/8/8/8/R5KR w KQ - 0 1", "0-0-0", SanStatus::OK, "g1a1", "O-O-O", 0},
    {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "O-O", SanStatus::OK, "e1f1", "O-O", 0},
    {"1r4kr/8/8/8/8/8/8/4K3 b bh - 0 1", "O-O", SanStatus::OK, "g8h8", "O-O", 0},
    {"1r4kr/8/8/8/8/8/8/4K3 b bh - 0 1", "Kf8", SanStatus::OK, "g8f8", "Kf8", 0},
    {"1r4kr/8/8/8/8/8/8/4K3 b bh - 0 1", "O-O-O", SanStatus::OK, "g8b8", "O-O-O", 0},
    {"1r4kr/8/8/8/5R2/8/8/4K3 b bh - 0 1", "O-O-O", SanStatus::ILLEGAL, "", "", 0},
    // Check and mate marks are written, and forgiven when read wrong or left out.
    {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "Ra8", SanStatus::OK, "a1a8", "Ra8#", 0},
    {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "Ra8+", SanStatus::OK, "a1a8", "Ra8#", 0},
    {"6k1/5pp1/8/8/8/8/8/R3K3 w - - 0 1", "Ra8#", SanStatus::OK, "a1a8", "Ra8+", 0},
};

TEST_F(SanTest, ReadsAndWritesEveryCase) {
    for (const SanCase& c : Cases) {
        SCOPED_TRACE(std::string(c.fen) + " : " + c.text);
        GameBoard board;
        ASSERT_TRUE(setupBoard(board, c.fen));
        Move m = 0;
        int nag = -1;
        EXPECT_EQ(readSan(board, c.text, m, &nag), c.status);
        if (c.status != SanStatus::OK) {
            EXPECT_EQ(m, Move(0));
            continue;
        }
        EXPECT_EQ(moveToUci(board, m), c.uci);
        EXPECT_EQ(nag, c.nag);
        const std::string before = boardFen(board);
        EXPECT_EQ(sanText(board, m), c.written);
        EXPECT_EQ(boardFen(board), before);
    }
}

// A Chess960 board's FEN writes X-FEN castling: K or Q for the outermost rook, else its file.
TEST_F(SanTest, Chess960FenWritesXFenCastling) {
    const struct {
        const char* fen;
        const char* written;
    } Fens[] = {
        {"4k3/8/8/8/8/8/8/RK5R w HA - 0 1", "4k3/8/8/8/8/8/8/RK5R w KQ - 0 1"},
        {"1r4kr/8/8/8/8/8/8/RRK4R b HBbh - 3 20", "1r4kr/8/8/8/8/8/8/RRK4R b KBkq - 3 20"},
    };
    for (const auto& c : Fens) {
        GameBoard board;
        ASSERT_TRUE(setupBoard(board, c.fen));
        EXPECT_TRUE(board.chess960);
        EXPECT_EQ(boardFen(board), c.written);
        GameBoard again;
        ASSERT_TRUE(setupBoard(again, c.written));
        EXPECT_EQ(boardFen(again), c.written);
    }
    // A Chess960 game from the standard array names castling by the rook's square.
    GameBoard board;
    ASSERT_TRUE(setupBoard(board, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true));
    Move m = 0;
    ASSERT_EQ(readSan(board, "O-O-O", m), SanStatus::OK);
    EXPECT_EQ(moveToUci(board, m), "e1a1");
    EXPECT_EQ(uciToMove(board, "e1h1"), uciToMove(board, "e1g1"));
    EXPECT_EQ(boardFen(board), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // An engine's line in that form is written back in SAN.
    const std::string line[] = {"e1h1", "e8a8", "f1f7"};
    EXPECT_EQ(sanLine(board, line, 3, 8), "1. O-O O-O-O 2. Rf7");
}

// Every legal move's SAN reads back as that move, along a game with castling, en passant and
// promotions on both sides.
TEST_F(SanTest, EveryLegalMoveReadsBackFromItsSan) {
    const char* fens[] = {START_FEN,
                          "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "r3k2r/1P4P1/8/3pP3/8/8/1p4p1/R3K2R w KQkq d6 0 1"};
    for (const char* fen : fens) {
        GameBoard board;
        ASSERT_TRUE(setupBoard(board, fen));
        MoveList list;
        const int n = legalMoves(board, list);
        ASSERT_GT(n, 0);
        for (int i = 0; i < n; ++i) {
            const std::string san = sanText(board, list[i]);
            Move back = 0;
            ASSERT_EQ(readSan(board, san, back), SanStatus::OK) << fen << " " << san;
            EXPECT_EQ(back & MOVE_BODY_MASK, list[i] & MOVE_BODY_MASK) << fen << " " << san;
        }
    }
}

TEST_F(SanTest, LineOfEngineMovesGetsMoveNumbers) {
    GameBoard board;
    ASSERT_TRUE(setupBoard(board, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
    const std::string pv[] = {"e7e5", "g1f3", "b8c6", "f1b5", "zz99", "a7a6"};
    EXPECT_EQ(sanLine(board, pv, 6, 8), "1... e5 2. Nf3 Nc6 3. Bb5");
    EXPECT_EQ(sanLine(board, pv, 6, 2), "1... e5 2. Nf3");
}

TEST_F(SanTest, FenKeepsCountersAndUsableEnPassant) {
    GameBoard board;
    ASSERT_TRUE(setupBoard(board, START_FEN));
    Move m = 0;
    ASSERT_EQ(readSan(board, "e4", m), SanStatus::OK);
    playMove(board, m);
    // No black pawn can take on e3: the square is left out.
    EXPECT_EQ(boardFen(board), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    ASSERT_TRUE(setupBoard(board, "4k3/8/8/8/3p4/8/4P3/4K3 w - - 7 40"));
    ASSERT_EQ(readSan(board, "e4", m), SanStatus::OK);
    playMove(board, m);
    EXPECT_EQ(boardFen(board), "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 40");
    ASSERT_EQ(readSan(board, "Kd7", m), SanStatus::OK);
    playMove(board, m);
    EXPECT_EQ(boardFen(board), "8/3k4/8/8/3pP3/8/8/4K3 w - - 1 41");
    EXPECT_FALSE(setupBoard(board, "not a position"));
}

}  // namespace
