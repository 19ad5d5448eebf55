// Chess960: perft of every start array and of positions from games against the published counts,
// the castling rules case by case, and make/unmake of castling with its key.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/castling.h"
#include "board/check.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "board/validate.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"

#include "unit/board/board_helpers.h"

namespace {

struct Chess960Line {
    std::string fen;
    std::vector<uint64_t> counts;  // by the rules of chess, from depth 1
};

// tests/data/chess960-perft.txt: "FEN;count at depth 1;count at depth 2;...".
std::vector<Chess960Line> readChess960Perft() {
    std::ifstream in(VORNIX_TEST_DATA_DIR "/chess960-perft.txt");
    std::vector<Chess960Line> lines;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::stringstream fields(text);
        Chess960Line line;
        std::getline(fields, line.fen, ';');
        std::string count;
        while (std::getline(fields, count, ';')) line.counts.push_back(std::stoull(count));
        lines.push_back(line);
    }
    return lines;
}

bool isUnderPromotion(Move m) {
    return movePiece(m) == PAWN && movePlaced(m) != PAWN && movePlaced(m) != QUEEN;
}

// The engine generator's count derived from the rules' moves: under-promotions left out, and
// castling only where the engine's stricter rule allows it.
uint64_t derivedEnginePerft(Position& pos, PieceMap map, Colour side, int depth, Move lastMove) {
    if (depth == 0) return 1;
    MoveList list;
    const int n = generateChessMoves(pos, map, list, side, lastMove);
    uint64_t count = 0;
    for (int i = 0; i < n; ++i) {
        const Move m = list[i];
        if (isUnderPromotion(m)) continue;
        if (isCastlingMove(m) && !castlingIsAllowed(pos, castlingRightOfMove(m), CASTLING_BY_ENGINE))
            continue;
        makeMove(pos, map, m, side, false, lastMove);
        count += derivedEnginePerft(pos, map, !side, depth - 1, m);
        unmakeMove(pos, map, m, side, false, 0);
    }
    return count;
}

// All 960 arrays to depth 4 (every 240th to 5), the game positions to depth 3, by the rules of
// chess; the engine's own generator to depth 3 against the counts derived from the rules' moves.
TEST(Chess960Perft, ArraysAndGamePositionsMatchThePublishedCounts) {
    const std::vector<Chess960Line> lines = readChess960Perft();
    ASSERT_EQ(lines.size(), 1960u) << "tests/data/chess960-perft.txt missing or unreadable";
    for (size_t i = 0; i < lines.size(); ++i) {
        const Chess960Line& line = lines[i];
        TestBoard b = boardFromFen(line.fen.c_str());
        const Position before = b.pos;
        const bool array = i < 960;
        const int depth = array ? (i % 240 == 0 ? 5 : 4) : 3;
        ASSERT_GE(int(line.counts.size()), depth) << line.fen;
        EXPECT_EQ(perftByRules(b.pos, b.map, b.side, depth, b.lastMove), line.counts[depth - 1])
            << line.fen << " depth " << depth;
        EXPECT_EQ(perft(b.pos, b.map, b.side, 0, 3, b.lastMove),
                  derivedEnginePerft(b.pos, b.map, b.side, 3, b.lastMove))
            << "engine generator: " << line.fen;
        EXPECT_EQ(0, std::memcmp(&before, &b.pos, sizeof before)) << "board not restored: " << line.fen;
    }
}

// Every move of every game position, made with key work and taken back: the key and the sums
// follow, the board stays consistent and comes back byte for byte.
TEST(Chess960MakeMove, KeysSumsAndBoardFollowEveryMove) {
    const std::vector<Chess960Line> lines = readChess960Perft();
    ASSERT_EQ(lines.size(), 1960u);
    int castlings = 0;
    for (const Chess960Line& line : lines) {
        TestBoard b = boardFromFen(line.fen.c_str());
        MoveList list;
        const int n = generateChessMoves(b.pos, b.map, list, b.side, b.lastMove);
        const Position before = b.pos;
        for (int i = 0; i < n; ++i) {
            castlings += isCastlingMove(list[i]);
            makeMove(b.pos, b.map, list[i], b.side, true, b.lastMove);
            EXPECT_EQ(b.pos.hashKey, computeKey(b.pos, !b.side, list[i])) << line.fen;
            EXPECT_TRUE(boardIsConsistent(b.pos, b.map)) << line.fen;
            EXPECT_TRUE(manValueSumsAreExact(b.pos)) << line.fen;
            EXPECT_FALSE(inCheck(b.pos, b.side)) << line.fen;
            unmakeMove(b.pos, b.map, list[i], b.side, true, before.hashKey);
            EXPECT_EQ(0, std::memcmp(&before, &b.pos, sizeof before)) << line.fen;
        }
    }
    EXPECT_GT(castlings, 100);
}

// The move in coordinate text, king taking rook for castling.
std::string textOf(Move m) {
    const CastlingTextForm saved = CastlingText;
    CastlingText = CASTLING_AS_ROOK_CAPTURE;
    char text[6];
    moveText(m, text);
    CastlingText = saved;
    return text;
}

Move findMove(const Move* list, int n, const std::string& text) {
    for (int i = 0; i < n; ++i)
        if (textOf(list[i]) == text) return list[i];
    return 0;
}

// The rank of 8 squares after the move, white's men upper case: "..RK...." style for rank 1.
std::string firstRank(const TestBoard& b) {
    std::string rank;
    for (int file = 0; file < 8; ++file) {
        const Square s = makeSquare(file, 0);
        const int64_t t = b.map[s];
        rank += t == EMPTY ? '.' : (b.pos.sets[WHITE] >> s & 1) ? "..PNBRQK"[t] : "..pnbrqk"[t];
    }
    return rank;
}

TEST(Chess960Castling, RuleCases) {
    struct Case {
        const char* what;
        const char* fen;
        const char* castling;   // king takes rook
        bool byRules, byEngine;
        const char* rankAfter;  // white's first rank once castled
    };
    const Case cases[] = {
        {"king stands still", "6k1/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", true, true, ".....RK."},
        {"rook stands still", "6k1/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", true, true, ".....RK."},
        {"king and rook cross", "6k1/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", true, true, "..KR...."},
        {"rook on the king's castled square", "k7/8/8/8/8/8/8/1K4R1 w G - 0 1", "b1g1", true, true,
         ".....RK."},
        {"king on the rook's castled square", "6k1/8/8/8/8/8/8/1R1K4 w B - 0 1", "d1b1", true, true,
         "..KR...."},
        {"blocked by the other rook", "6k1/8/8/8/8/8/8/5RKR w H - 0 1", "g1h1", false, false, ""},
        {"the other rook's side is free", "6k1/8/8/8/8/8/8/5RKR w F - 0 1", "g1f1", true, true,
         "..KR...R"},
        {"a man on the rook's way", "6k1/8/8/8/8/8/8/RNK5 w A - 0 1", "c1a1", false, false, ""},
        {"out of check", "2r3k1/8/8/8/8/8/8/1RK5 w B - 0 1", "c1b1", false, false, ""},
        {"through check", "4r1k1/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1", false, false, ""},
        {"onto an attacked square", "k5r1/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1", false, false, ""},
        {"attacked along the rank once the rook has gone", "6k1/8/8/8/8/8/8/rR4K1 w B - 0 1",
         "g1b1", false, false, ""},
        {"the rook attacked: the engine waits", "7r/6k1/8/8/8/8/8/1K5R w H - 0 1", "b1h1", true,
         false, ".....RK."},
        {"a square between king and rook attacked: the engine waits",
         "6k1/8/8/8/8/8/3n4/R1K5 w A - 0 1", "c1a1", true, false, "..KR...."},
    };
    for (const Case& c : cases) {
        TestBoard b = boardFromFen(c.fen);
        ASSERT_TRUE(b.pos.castleRights != 0) << c.what;
        MoveList rules, engine;
        const int nRules = generateChessMoves(b.pos, b.map, rules, b.side, b.lastMove);
        const int nEngine = generateLegalMoves(b.pos, b.map, engine, b.side, b.lastMove);
        const Move m = findMove(rules, nRules, c.castling);
        EXPECT_EQ(m != 0, c.byRules) << c.what;
        EXPECT_EQ(findMove(engine, nEngine, c.castling) != 0, c.byEngine) << c.what;
        if (!m) continue;
        makeMove(b.pos, b.map, m, b.side, true, b.lastMove);
        EXPECT_EQ(firstRank(b), c.rankAfter) << c.what;
        EXPECT_EQ(b.pos.castleRights & (CASTLE_WK | CASTLE_WQ), 0u) << c.what;
        EXPECT_TRUE(boardIsConsistent(b.pos, b.map)) << c.what;
    }
}

// A right ends when anything moves from or to its rook's start square, a capture there included,
// and both end when the king moves; the other side's rights stay.
TEST(Chess960Castling, RightsEndWithMovesFromOrToTheStartSquares) {
    struct Case {
        const char* fen;
        const char* move;
        uint64_t rightsAfter;
    };
    const Case cases[] = {
        {"1r2k1r1/8/8/8/8/8/b7/1R3KR1 b GBgb - 0 1", "a2b1", CASTLE_WK | CASTLE_BK | CASTLE_BQ},
        {"1r2k1r1/8/8/8/8/8/b7/1R3KR1 b GBgb - 0 1", "b8b1", CASTLE_WK | CASTLE_BK},
        {"1r2k1r1/8/8/8/8/8/8/1R3KR1 w GBgb - 0 1", "g1g8", CASTLE_WQ | CASTLE_BQ},
        {"1r2k1r1/8/8/8/8/8/8/1R3KR1 w GBgb - 0 1", "f1f2", CASTLE_BK | CASTLE_BQ},
        {"1r2k1r1/8/8/8/8/8/8/1R3KR1 w GBgb - 0 1", "b1c1", CASTLE_WK | CASTLE_BK | CASTLE_BQ},
    };
    for (const Case& c : cases) {
        TestBoard b = boardFromFen(c.fen);
        ASSERT_EQ(b.pos.castleRights, 15u) << c.fen;
        MoveList list;
        const int n = generateChessMoves(b.pos, b.map, list, b.side, b.lastMove);
        const Move m = findMove(list, n, c.move);
        ASSERT_NE(m, 0u) << c.move;
        makeMove(b.pos, b.map, m, b.side, true, b.lastMove);
        EXPECT_EQ(b.pos.castleRights, c.rightsAfter) << c.fen << " " << c.move;
        EXPECT_EQ(b.pos.hashKey, computeKey(b.pos, !b.side, m)) << c.move;
    }
}

}  // namespace

namespace {

// Castling with the king standing still may be the only move, with no king step legal: the
// any-legal-move test must see it (else a mate or stalemate would be called).
TEST(Chess960Castling, OnlyMoveIsCastlingWithTheKingStandingStill) {
    TestBoard b = boardFromFen("k4r2/8/8/8/8/7p/7P/6KR w H - 0 1");
    MoveList list;
    ASSERT_EQ(generateLegalMoves(b.pos, b.map, list, b.side, b.lastMove), 1);
    EXPECT_EQ(textOf(list[0]), "g1h1");
    EXPECT_TRUE(hasLegalMove(b.pos, b.side));
}

}  // namespace
