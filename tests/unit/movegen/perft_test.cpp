// Leaf counts against the reference file, and the capture/quiet split and the any-legal-move test
// against the legal list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/check.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "movegen/ordering.h"

#include "perft_reference.h"
#include "unit/board/board_helpers.h"

namespace {

using Board = TestBoard;

Board setUp(const std::string& fen) { return boardFromFen(fen.c_str()); }

TEST(Perft, ReproducesEveryReferenceLine) {
    const std::vector<PerftLine> lines = readPerftReference();
    ASSERT_GE(lines.size(), 20u) << "reference file missing or unreadable";
    for (const PerftLine& line : lines) {
        Board b = setUp(line.fen);
        const Position before = b.pos;
        EXPECT_EQ(perft(b.pos, b.map, b.side, 0, line.depth, b.lastMove), line.count)
            << line.fen << " depth " << line.depth;
        EXPECT_EQ(perftByRules(b.pos, b.map, b.side, line.depth, b.lastMove), line.chessCount)
            << "by the rules of chess: " << line.fen << " depth " << line.depth;
        EXPECT_EQ(0, std::memcmp(&before, &b.pos, sizeof before))
            << "board not restored: " << line.fen;
    }
}

TEST(Perft, StartPositionDepthZeroToFive) {
    const uint64_t expected[] = {1, 20, 400, 8902, 197281, 4865609};
    Board b = setUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (int depth = 0; depth <= 5; ++depth)
        EXPECT_EQ(perft(b.pos, b.map, b.side, 0, depth, 0), expected[depth])
            << "depth " << depth;
}

// The words of a list, ordering key included, in a canonical order.
std::vector<Move> sorted(const Move* list, int n) {
    std::vector<Move> v(list, list + n);
    std::sort(v.begin(), v.end());
    return v;
}

// With empty killer and counter-move tables, the legal captures plus the legal quiet moves are the
// legal list, key for key.
void expectSplitMatchesLegal(Board& b, Colour side, Move lastMove, const std::string& where) {
    MoveList legal, captures, quiet, both;
    const int nLegal = generateLegalMoves(b.pos, b.map, legal, side, lastMove);
    const int nCaptures = generateCaptures(b.pos, b.map, captures, side, lastMove);
    const int nQuiet = generateQuietMoves(b.pos, b.map, quiet, side, lastMove, 0);
    for (int i = 0; i < nCaptures; ++i) ASSERT_TRUE(isCapture(captures[i])) << where;
    for (int i = 0; i < nQuiet; ++i) ASSERT_FALSE(isCapture(quiet[i])) << where;
    int n = 0;
    auto keepLegal = [&](const Move* list, int count) {
        for (int i = 0; i < count; ++i) {
            makeMove(b.pos, b.map, list[i], side, false, 0);
            const bool kingSafe = !inCheck(b.pos, side);
            unmakeMove(b.pos, b.map, list[i], side, false, 0);
            if (kingSafe) both[n++] = list[i];
        }
    };
    keepLegal(captures, nCaptures);
    keepLegal(quiet, nQuiet);
    EXPECT_EQ(sorted(legal, nLegal), sorted(both, n)) << where;
}

TEST(Perft, CapturesAndQuietMovesTogetherAreTheLegalMoves) {
    clearOrderingTables();
    std::vector<std::string> fens;
    for (const PerftLine& line : readPerftReference())
        if (std::find(fens.begin(), fens.end(), line.fen) == fens.end()) fens.push_back(line.fen);
    for (const std::string& fen : fens) {
        Board b = setUp(fen);
        expectSplitMatchesLegal(b, b.side, 0, fen);
        expectSplitMatchesLegal(b, b.side, b.lastMove, fen);
        // One ply further, with and without the move just played (en passant comes and goes).
        MoveList root;
        const int n = generateLegalMoves(b.pos, b.map, root, b.side, 0);
        for (int i = 0; i < n; ++i) {
            makeMove(b.pos, b.map, root[i], b.side, false, 0);
            expectSplitMatchesLegal(b, !b.side, 0, fen);
            expectSplitMatchesLegal(b, !b.side, root[i], fen);
            unmakeMove(b.pos, b.map, root[i], b.side, false, 0);
        }
    }
}

// The early-stopping test answers what the full list says, two plies into every reference position
// (checks, pins and double checks among them) and in a few finished games.
TEST(Perft, AnyLegalMoveAgreesWithTheLegalList) {
    std::vector<std::string> fens = {
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // mated
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                                  // stalemated
        "6rk/8/8/8/8/8/8/r6K w - - 0 1",                                   // one king step
        "4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1",                                // double check: king steps
        "4k3/8/8/8/8/8/4q3/3RKR2 w - - 0 1",                               // only the king's capture
    };
    for (const PerftLine& line : readPerftReference())
        if (std::find(fens.begin(), fens.end(), line.fen) == fens.end()) fens.push_back(line.fen);
    MoveList first, second;
    for (const std::string& fen : fens) {
        Board b = setUp(fen);
        const int n = generateLegalMoves(b.pos, b.map, first, b.side, 0);
        ASSERT_EQ(hasLegalMove(b.pos, b.side), n > 0) << fen;
        for (int i = 0; i < n; ++i) {
            makeMove(b.pos, b.map, first[i], b.side, false, 0);
            const int replies = generateLegalMoves(b.pos, b.map, second, !b.side, 0);
            ASSERT_EQ(hasLegalMove(b.pos, !b.side), replies > 0) << fen;
            for (int j = 0; j < replies; ++j) {
                makeMove(b.pos, b.map, second[j], !b.side, false, 0);
                MoveList third;
                ASSERT_EQ(hasLegalMove(b.pos, b.side), generateLegalMoves(b.pos, b.map, third, b.side, 0) > 0)
                    << fen;
                unmakeMove(b.pos, b.map, second[j], !b.side, false, 0);
            }
            unmakeMove(b.pos, b.map, first[i], b.side, false, 0);
        }
    }
}

}  // namespace
