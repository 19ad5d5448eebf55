// Which moves the three generators list, and the ordering keys they give them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "movegen/movegen.h"
#include "movegen/ordering.h"

#include "unit/board/board_helpers.h"

namespace {

using Board = TestBoard;

Board setUp(const char* fen) { return boardFromFen(fen); }

Square squareAt(const char* text) { return makeSquare(text[0] - 'a', text[1] - '1'); }

// A pawn move written as text, the form in which the opponent's last move reaches a generator.
Move pawnMove(const char* text) {
    if (!text) return 0;
    const Square from = squareAt(text), to = squareAt(text + 2);
    return packMove(from, to, to, PAWN, PAWN, EMPTY, 0);
}

// A non-capture of the man standing on the first square, with the given castling-rights field.
Move quietMove(const Board& b, const char* text, uint64_t rights) {
    const Square from = squareAt(text), to = squareAt(text + 2);
    const PieceType t = PieceType(b.map[from]);
    return packMove(from, to, to, t, t, EMPTY, rights);
}

// The listed move from the first square to the second, or 0.
Move findMove(const Move* list, int n, const char* text) {
    for (int i = 0; i < n; ++i)
        if (moveFrom(list[i]) == squareAt(text) && moveTo(list[i]) == squareAt(text + 2))
            return list[i];
    return 0;
}

enum Generator { LEGAL, CAPTURES, QUIET };

int generate(Generator g, Board& b, Move* list, Move lastMove) {
    switch (g) {
        case LEGAL: return generateLegalMoves(b.pos, b.map, list, b.side, lastMove);
        case CAPTURES: return generateCaptures(b.pos, b.map, list, b.side, lastMove);
        default: return generateQuietMoves(b.pos, b.map, list, b.side, lastMove, 0);
    }
}

bool isSortedBestFirst(const Move* list, int n) {
    for (int i = 0; i + 1 < n; ++i)
        if (moveOrderScore(list[i]) < moveOrderScore(list[i + 1])) return false;
    return true;
}

struct KeyCase {
    const char* fen;
    const char* lastMove;
    Generator generator;
    const char* move;
    int score;
};

const KeyCase KeyCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, LEGAL, "g1f3", 60},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, LEGAL, "b1c3", 60},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, LEGAL, "g1h3", 10},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, LEGAL, "b1a3", 10},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, LEGAL, "e2e4", 18},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, LEGAL, "d2d4", 18},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, LEGAL, "e2e3", 7},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, LEGAL, "c2c3", 7},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, LEGAL, "f2f3", 7},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, LEGAL, "a2a4", 3},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, LEGAL, "h2h4", 3},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, LEGAL, "a2a3", 2},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, QUIET, "g1f3", 60},
    // Black reads the tables mirrored: the same moves score the same.
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", nullptr, LEGAL, "g8f6", 60},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", nullptr, LEGAL, "e7e5", 18},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", nullptr, LEGAL, "a7a6", 2},
    // A placement loss is a negative key.
    {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", nullptr, LEGAL, "e4c3", -10},
    // Captures: the victim counts sixteen times, the man that lands (a promoting pawn as a queen)
    // once.
    {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", nullptr, LEGAL, "e4d5", 19100},
    {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", nullptr, CAPTURES, "e4d5", 19100},
    {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", nullptr, LEGAL, "d1d5", 400},
    {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", nullptr, CAPTURES, "d1d5", 400},
    {"4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1", nullptr, LEGAL, "e3d5", 6000},
    {"4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1", nullptr, CAPTURES, "e3d5", 6000},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", nullptr, LEGAL, "a7b8", 8400},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", nullptr, CAPTURES, "a7b8", 8400},
    {"4k3/8/8/8/8/8/4p3/4K3 w - - 0 1", nullptr, LEGAL, "e1e2", 1600},
    // A push promotion is a quiet move keyed by the queen's placement.
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", nullptr, LEGAL, "a7a8", 1025},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", nullptr, QUIET, "a7a8", 1025},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", nullptr, LEGAL, "a2a1", 1025},
    {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", nullptr, LEGAL, "e1g1", 10000},
    {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", nullptr, QUIET, "e1c1", 10000},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "d7d5", LEGAL, "e5d6", 1500},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "d7d5", CAPTURES, "e5d6", 1500},
};

TEST(OrderingKeys, GeneratorsScoreMovesByTheTables) {
    clearOrderingTables();
    for (const KeyCase& c : KeyCases) {
        Board b = setUp(c.fen);
        MoveList list;
        const int n = generate(c.generator, b, list, pawnMove(c.lastMove));
        const Move m = findMove(list, n, c.move);
        ASSERT_NE(m, 0u) << c.fen << " " << c.move;
        EXPECT_EQ(moveOrderScore(m), c.score) << c.fen << " " << c.move;
        EXPECT_TRUE(isSortedBestFirst(list, n)) << c.fen;
    }
}

TEST(OrderingKeys, StartPositionListBeginsWithTheKnights) {
    Board b = setUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    MoveList list;
    ASSERT_EQ(generateLegalMoves(b.pos, b.map, list, WHITE, 0), 20);
    EXPECT_EQ(movePiece(list[0]), KNIGHT);
    EXPECT_EQ(movePiece(list[1]), KNIGHT);
    EXPECT_EQ(moveOrderScore(list[0]), 60);
    EXPECT_EQ(moveOrderScore(list[1]), 60);
    EXPECT_LT(moveOrderScore(list[2]), 60);
    // The whole word of a quiet move: the rights of the position, the man's own type placed.
    const Move e2e4 = findMove(list, 20, "e2e4");
    EXPECT_EQ(e2e4 & MOVE_BODY_MASK, packMove(12, 28, 28, PAWN, PAWN, EMPTY, 15));
}

struct QuietKeyCase {
    const char* fen;
    const char* killer0;  // stored at the generating ply, with castling rights 0 and key 50
    const char* killer1;
    const char* lastMove;  // the counter move is stored under it; nullptr: under no move, [0][0]
    const char* counter;
    int killerPly;  // the row the killers are stored in; the list is generated for ply 3
    const char* move;
    int score;
};

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const CASTLES = "r3k2r/p6p/8/8/8/8/P6P/R3K2R w KQkq - 0 1";

const QuietKeyCase QuietKeyCases[] = {
    {START, "g1f3", nullptr, nullptr, nullptr, 3, "g1f3", 32000},
    {START, "g1f3", "b1c3", nullptr, nullptr, 3, "b1c3", 31999},
    {START, "e2e4", "e2e4", nullptr, nullptr, 3, "e2e4", 32000},
    {START, nullptr, nullptr, "e7e5", "d2d4", 3, "d2d4", 31998},
    {START, nullptr, nullptr, nullptr, "a2a3", 3, "a2a3", 31998},
    {START, "d2d4", "d2d4", "e7e5", "d2d4", 3, "d2d4", 32000},
    {START, "g1f3", nullptr, nullptr, nullptr, 4, "g1f3", 60},
    {CASTLES, "e1g1", "e1c1", nullptr, nullptr, 3, "e1g1", 10000},
    {CASTLES, "e1g1", "e1c1", nullptr, nullptr, 3, "e1c1", 10000},
};

TEST(OrderingKeys, QuietMovesMatchKillersAndCounterMoveByTheirLow30Bits) {
    for (const QuietKeyCase& c : QuietKeyCases) {
        clearOrderingTables();
        Board b = setUp(c.fen);
        if (c.killer0) KillerTable[c.killerPly][0] = withOrderScore(quietMove(b, c.killer0, 0), 50);
        if (c.killer1) KillerTable[c.killerPly][1] = withOrderScore(quietMove(b, c.killer1, 0), 50);
        const Move lastMove = pawnMove(c.lastMove);
        if (c.counter)
            CounterMoveTable[moveFrom(lastMove)][moveTo(lastMove)] = quietMove(b, c.counter, 15);
        MoveList list;
        const int n = generateQuietMoves(b.pos, b.map, list, b.side, lastMove, 3);
        const Move m = findMove(list, n, c.move);
        ASSERT_NE(m, 0u) << c.fen << " " << c.move;
        EXPECT_EQ(moveOrderScore(m), c.score) << c.fen << " " << c.move;
    }
    clearOrderingTables();
}

TEST(OrderingKeys, QuietListPutsKillersCounterMoveAndCastlingFirst) {
    clearOrderingTables();
    Board b = setUp(CASTLES);
    KillerTable[7][0] = withOrderScore(quietMove(b, "h1g1", 15), 300);
    KillerTable[7][1] = withOrderScore(quietMove(b, "a1b1", 15), 200);
    const Move lastMove =
        packMove(squareAt("a8"), squareAt("b8"), squareAt("b8"), ROOK, ROOK, EMPTY, 15);
    CounterMoveTable[moveFrom(lastMove)][moveTo(lastMove)] =
        quietMove(b, "e1e2", 15) & MOVE_KEY_MASK;
    MoveList list;
    const int n = generateQuietMoves(b.pos, b.map, list, WHITE, lastMove, 7);
    ASSERT_GT(n, 5);
    EXPECT_EQ(list[0] & MOVE_KEY_MASK, quietMove(b, "h1g1", 15) & MOVE_KEY_MASK);
    EXPECT_EQ(list[1] & MOVE_KEY_MASK, quietMove(b, "a1b1", 15) & MOVE_KEY_MASK);
    EXPECT_EQ(list[2] & MOVE_KEY_MASK, quietMove(b, "e1e2", 15) & MOVE_KEY_MASK);
    EXPECT_EQ(moveOrderScore(list[3]), 10000);
    EXPECT_EQ(moveOrderScore(list[4]), 10000);
    EXPECT_LT(moveOrderScore(list[5]), 10000);
    clearOrderingTables();
}

// Membership of one move in the legal list and in the two pseudo-legal lists.
struct ListCase {
    const char* fen;
    const char* lastMove;
    const char* move;
    bool legal, captures, quiet;
};

const ListCase ListCases[] = {
    // A pinned man leaves the pin line only in the pseudo-legal lists; along it, it is legal.
    {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", nullptr, "e2c3", false, false, true},
    {"4k3/4r3/8/8/8/2p5/4N3/4K3 w - - 0 1", nullptr, "e2c3", false, true, false},
    {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", nullptr, "e2e5", true, false, true},
    {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", nullptr, "e2e7", true, true, false},
    {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", nullptr, "e2d2", false, false, true},
    // The king does not step onto an attacked square.
    {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", nullptr, "e1e2", false, false, true},
    {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", nullptr, "e1f1", true, false, true},
    {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", nullptr, "e1d2", true, true, false},
    // Castling: right, empty squares, rook on the corner, not in check, and nothing attacked from
    // the king's neighbour to the corner (the b-file included).
    {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", nullptr, "e1g1", true, false, true},
    {"b3k3/8/8/8/8/8/8/4K2R w K - 0 1", nullptr, "e1g1", false, false, false},
    {"4kr2/8/8/8/8/8/8/4K2R w K - 0 1", nullptr, "e1g1", false, false, false},
    {"3kr3/8/8/8/8/8/8/4K2R w K - 0 1", nullptr, "e1g1", false, false, false},
    {"4k3/8/8/8/8/8/8/4K1NR w K - 0 1", nullptr, "e1g1", false, false, false},
    {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", nullptr, "e1g1", false, false, false},
    {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", nullptr, "e1c1", true, false, true},
    {"4k3/8/8/8/8/n7/8/R3K3 w Q - 0 1", nullptr, "e1c1", false, false, false},
    {"r3k3/8/8/8/8/8/8/R3K3 w Q - 0 1", nullptr, "e1c1", false, false, false},
    {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", nullptr, "e1c1", false, false, false},
    {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", nullptr, "e8g8", true, false, true},
    {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", nullptr, "e8c8", true, false, true},
    // En passant only right after the double push, and not when it opens the rank to the king.
    {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "d7d5", "e5d6", true, true, false},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", nullptr, "e5d6", false, false, false},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "d6d5", "e5d6", false, false, false},
    {"8/8/8/K2pP2r/8/8/8/4k3 w - - 0 1", "d7d5", "e5d6", false, false, false},
    {"4k3/8/8/8/3Pp3/8/8/4K3 b - - 0 1", "d2d4", "e4d3", true, true, false},
    {"4k3/8/8/p7/7P/8/8/4K3 w - - 0 1", "a7a5", "h4a6", false, false, false},
    // Promotions: the push is quiet, the capture is a capture, both to a queen.
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", nullptr, "a7a8", true, false, true},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", nullptr, "a7b8", true, true, false},
};

TEST(Generators, ListTheRightMoves) {
    clearOrderingTables();
    for (const ListCase& c : ListCases) {
        const bool expected[3] = {c.legal, c.captures, c.quiet};
        for (Generator g : {LEGAL, CAPTURES, QUIET}) {
            Board b = setUp(c.fen);
            const Position before = b.pos;
            MoveList list;
            const int n = generate(g, b, list, pawnMove(c.lastMove));
            const Move m = findMove(list, n, c.move);
            EXPECT_EQ(m != 0, expected[g]) << c.fen << " " << c.move << " generator " << g;
            if (m && movePiece(m) == PAWN && (moveTo(m) >= 56 || moveTo(m) < 8)) {
                EXPECT_EQ(movePlaced(m), QUEEN) << c.fen << " " << c.move;
            }
            EXPECT_EQ(0, std::memcmp(&before, &b.pos, sizeof before)) << c.fen;
        }
    }
}

TEST(Generators, EnPassantWordNamesTheSquareOfThePawnTaken) {
    Board b = setUp("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1");
    MoveList list;
    const int n = generateLegalMoves(b.pos, b.map, list, WHITE, pawnMove("d7d5"));
    const Move m = findMove(list, n, "e5d6");
    EXPECT_EQ(m & MOVE_BODY_MASK,
              packMove(squareAt("e5"), squareAt("d6"), squareAt("d5"), PAWN, PAWN, PAWN, 0));
}

TEST(Generators, NoMovesWhenMatedOrStalemated) {
    const char* const fens[] = {
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    };
    for (const char* fen : fens) {
        Board b = setUp(fen);
        MoveList list;
        EXPECT_EQ(generateLegalMoves(b.pos, b.map, list, b.side, 0), 0) << fen;
    }
    Board start = setUp(START);
    MoveList list;
    EXPECT_EQ(generateCaptures(start.pos, start.map, list, WHITE, 0), 0);
}

}  // namespace
