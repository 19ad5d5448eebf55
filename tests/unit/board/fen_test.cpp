#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "board/keys.h"
#include "board/validate.h"
#include "board_helpers.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(Setup, StartPosition) {
    TestBoard b;
    b.side = BLACK;
    initBoardForTests();
    ASSERT_TRUE(setupPosition("setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                              b.pos, b.map, b.side));
    EXPECT_EQ(b.side, WHITE);
    EXPECT_EQ(b.pos.castleRights, 15u);
    EXPECT_EQ(b.pos.hashKey, 0x463b96181691fc9cULL);
    EXPECT_TRUE(boardIsConsistent(b.pos, b.map));
    EXPECT_EQ(b.pos.sets[WHITE], 0xFFFFULL);
    EXPECT_EQ(b.pos.sets[BLACK], 0xFFFF000000000000ULL);
    EXPECT_EQ(b.pos.sets[PAWN], 0x00FF00000000FF00ULL);
    EXPECT_EQ(b.map[sq("d1")], QUEEN);
    EXPECT_EQ(b.map[sq("e8")], KING);
    EXPECT_EQ(b.map[sq("e4")], EMPTY);

    testing::internal::CaptureStdout();
    printBoard(b.pos, b.map);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "###ABCDEFGH###\n"
              "#8 rnbqkbnr\n"
              "#7 pppppppp\n"
              "#6 --------\n"
              "#5 --------\n"
              "#4 --------\n"
              "#3 --------\n"
              "#2 PPPPPPPP\n"
              "#1 RNBQKBNR\n");
}

TEST(Setup, DiagramOfAMiddlegame) {
    TestBoard b;
    ASSERT_TRUE(setUpFen(b, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4"));
    testing::internal::CaptureStdout();
    printBoard(b.pos, b.map);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "###ABCDEFGH###\n"
              "#8 r-bqk--r\n"
              "#7 pppp-ppp\n"
              "#6 --n--n--\n"
              "#5 --b-p---\n"
              "#4 --B-P---\n"
              "#3 -----N--\n"
              "#2 PPPP-PPP\n"
              "#1 RNBQ-RK-\n");
}

TEST(Setup, CastlingFieldIsReadByLetter) {
    struct Case {
        const char* field;
        uint64_t rights;
    };
    const Case cases[] = {
        {"KQkq", 15}, {"Kq", CASTLE_WK | CASTLE_BQ}, {"Qk", CASTLE_WQ | CASTLE_BK},
        {"kq", CASTLE_BK | CASTLE_BQ}, {"Kk", CASTLE_WK | CASTLE_BK}, {"q", CASTLE_BQ},
        {"-", 0}, {"----", 0}, {"qkQK", 15}, {"KQkqKQkq", 15}, {"----KQkq", 0},
    };
    for (const Case& c : cases) {
        TestBoard b;
        ASSERT_TRUE(setUpFen(b, std::string("r3k2r/8/8/8/8/8/8/R3K2R w ") + c.field + " - 0 1")) << c.field;
        EXPECT_EQ(b.pos.castleRights, c.rights) << c.field;
        EXPECT_EQ(b.pos.hashKey, computeKey(b.pos, WHITE, 0)) << c.field;
    }
}

// The en-passant field stands for the double push that led to the position: it is that last move
// when the pushed pawn stands in front of the square and the squares it crossed are empty, and the
// key holds the file's key only when a pawn of the side to move stands beside the pushed one.
TEST(Setup, EnPassantFieldIsTheDoublePushBeforeThePosition) {
    const Key eFile = Random64[RANDOM_EN_PASSANT + 4];
    struct Case {
        const char* fen;
        const char* push;  // the last move it stands for, nullptr for none
        Key extra;         // key beyond computeKey with no last move
    };
    const Case cases[] = {
        // The Polyglot example positions: after e2e4 no black pawn is beside e4 ...
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e2e4", 0},
        // ... after e2e4 d7d5 e4e5 f7f5 the e5 pawn may take on f6.
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "f7f5", Random64[RANDOM_EN_PASSANT + 5]},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "e2e4", eFile},
        {"4k3/8/8/8/4Pp2/8/8/4K3 b - e3 0 1", "e2e4", eFile},
        {"8/8/8/1Pp5/1K6/2r5/8/q3k3 w - c6 0 1", "c7c5", Random64[RANDOM_EN_PASSANT + 2]},
        {"4k3/8/8/8/4P3/3p4/8/4K3 b - e3 0 1", "e2e4", 0},  // the pawn stands a rank too low
        {"4k3/8/8/8/3PP3/8/8/4K3 b - e3 0 1", "e2e4", 0},   // white's own pawn
        {"4k3/8/8/8/3pP3/8/8/4K3 w - e3 0 1", nullptr, 0},  // white to move: e3 is no passed-over square
        {"4k3/8/8/P7/8/8/8/4K3 w - h5 0 1", nullptr, 0},
        {"4k3/8/8/8/3p4/8/8/4K3 b - e3 0 1", nullptr, 0},     // no pawn pushed to e4
        {"4k3/8/8/8/3pP3/4N3/8/4K3 b - e3 0 1", nullptr, 0},  // e3 is not empty
        {"4k3/8/8/8/3pP3/8/4N3/4K3 b - e3 0 1", nullptr, 0},  // nor is e2
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3x 0 1", "e2e4", eFile},  // read from its first two characters
        {"4k3/8/8/8/3pP3/8/8/4K3 b - z3 0 1", nullptr, 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e 0 1", nullptr, 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e9 0 1", nullptr, 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 b", nullptr, 0},
    };
    for (const Case& c : cases) {
        TestBoard b;
        initBoardForTests();
        Move push = 1;
        ASSERT_TRUE(setupPosition(("setboard " + std::string(c.fen)).c_str(), b.pos, b.map, b.side, &push))
            << c.fen;
        EXPECT_EQ(b.pos.hashKey, computeKey(b.pos, b.side, 0) ^ c.extra) << c.fen;
        EXPECT_EQ(b.pos.hashKey, computeKey(b.pos, b.side, push)) << c.fen;
        if (!c.push) {
            EXPECT_EQ(push, 0u) << c.fen;
            continue;
        }
        const Square from = sq(c.push), to = sq(c.push + 2);
        EXPECT_EQ(push & MOVE_KEY_MASK, packMove(from, to, to, PAWN, PAWN, EMPTY, 0) & MOVE_KEY_MASK)
            << c.fen;
    }
    TestBoard b;
    ASSERT_TRUE(setUpFen(b, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
    EXPECT_EQ(b.pos.hashKey, 0x823c9b50fd114196ULL);
    ASSERT_TRUE(setUpFen(b, "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"));
    EXPECT_EQ(b.pos.hashKey, 0x22a48b5a8e47ff78ULL);
}

// A right is granted only while its king and its rook stand on their home squares.
TEST(Setup, CastlingRightNeedsItsKingAndRookAtHome) {
    struct Case {
        const char* fen;
        uint64_t rights;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15},
        {"4k3/8/8/8/8/8/7R/4K3 w K - 0 1", 0},                               // the rook is on h2
        {"r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15 & ~CASTLE_BK},           // no rook on h8
        {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", 15},                       // Chess960: king on d1
        {"r2k3r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 15},                       // Chess960: king on d8
        {"r3k2r/8/8/8/8/8/8/RK5R w KQkq - 0 1", 15},                        // Chess960: king on b1
        {"r3k2r/8/8/8/8/8/8/K6R w KQkq - 0 1", 13},                         // king on a1: no Q rook
        {"r3k2r/8/8/8/8/8/4K3/R6R w KQkq - 0 1", CASTLE_BK | CASTLE_BQ},    // the king off its rank
        {"r3k2r/8/8/8/8/8/8/Q3K2B w KQkq - 0 1", CASTLE_BK | CASTLE_BQ},    // no rooks in the corners
        {"r3kn1R/8/8/8/8/8/8/rN2K2R w KQkq - 0 1", CASTLE_WK | CASTLE_BQ},  // rooks of the other side
    };
    for (const Case& c : cases) {
        TestBoard b;
        ASSERT_TRUE(setUpFen(b, c.fen)) << c.fen;
        EXPECT_EQ(b.pos.castleRights, c.rights) << c.fen;
        EXPECT_EQ(b.pos.hashKey, computeKey(b.pos, b.side, 0)) << c.fen;
        EXPECT_TRUE(boardIsConsistent(b.pos, b.map)) << c.fen;
    }
}

TEST(Setup, SideField) {
    TestBoard b;
    initBoardForTests();
    const std::string board = "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ";
    b.side = WHITE;
    ASSERT_TRUE(setupPosition((board + "B KQkq -").c_str(), b.pos, b.map, b.side));
    EXPECT_EQ(b.side, BLACK);
    EXPECT_EQ(b.pos.hashKey, computeKey(b.pos, BLACK, 0));
    ASSERT_TRUE(setupPosition((board + "W").c_str(), b.pos, b.map, b.side));
    EXPECT_EQ(b.side, WHITE);
    EXPECT_EQ(b.pos.castleRights, 0u);
    // Any other side is no side: the line is refused and the board and side stay as they were.
    for (const char* other : {"x", "-", "wb", "white", "0"}) {
        TestBoard kept = b;
        EXPECT_FALSE(setupPosition((board + other + " KQkq - 0 1").c_str(), kept.pos, kept.map, kept.side))
            << other;
        EXPECT_EQ(std::memcmp(&kept.pos, &b.pos, sizeof b.pos), 0) << other;
        EXPECT_EQ(kept.side, WHITE) << other;
    }
}

TEST(Setup, AcceptedSpellings) {
    const char* const lines[] = {
        "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",
        "setboard   rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\tw  KQkq - 0 1\n",
        "setboard rnbqkbnr/pppppppp/44/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x y",
        // unknown characters in the board field are passed over
        "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR? w KQkq - 0 1",
        "setboard rnbqkbnr/ppppxpppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    };
    for (const char* line : lines) {
        TestBoard b;
        initBoardForTests();
        b.side = BLACK;
        ASSERT_TRUE(setupPosition(line, b.pos, b.map, b.side)) << line;
        EXPECT_EQ(b.side, WHITE) << line;
        EXPECT_EQ(b.pos.sets[WHITE] | b.pos.sets[BLACK], 0xFFFF00000000FFFFULL) << line;
        EXPECT_TRUE(boardIsConsistent(b.pos, b.map)) << line;
    }
}

TEST(Setup, UnusableLinesAreRefusedAndChangeNothing) {
    const std::string longField(400, 'x');
    const std::string lines[] = {
        "",
        "setboard",
        "setboard   ",
        "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",     // no side field
        "setboardrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",   // not the setboard word
        "usermove rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
        "setboard rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",      // seven ranks
        "setboard rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // nine ranks
        "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1",   // a ninth rank begun
        "setboard rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // a short rank
        "setboard rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // a long rank
        "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1",   // long last rank
        "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN2 w KQkq - 0 1",    // digits past h
        "setboard rnbqkbnr/pppppppp/7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",     // ends early
        "setboard rnbqkbnr/pppppppp/8/8 w KQkq - 0 1",
        "setboard //////// w - - 0 1",
        "setboard 8/8/8/8/8/8/8/8 w - - 0 1",                                    // no kings
        "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w KQkq - 0 1",    // no white king
        "setboard rnbkkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // two black kings
        "setboard 4k3/8/8/8/8/8/8/KK6 w - - 0 1",                                // two white kings
        "setboard 4k2P/8/8/8/8/8/8/4K3 w - - 0 1",                               // pawn on rank 8
        "setboard 4k3/8/8/8/8/8/8/p3K3 b - - 0 1",                               // pawn on rank 1
        "setboard 4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",  // black, not to move, is in check
        "setboard 4k3/8/8/8/8/8/3p4/4K3 b - - 0 1",  // white, not to move, is in check
        "setboard " + longField + "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "setboard " + longField + " w KQkq - 0 1",
    };
    initBoardForTests();
    TestBoard before;
    ASSERT_TRUE(setUpFen(before, "r3k2r/pp3ppp/8/3pP3/8/8/PP3PPP/R3K2R b Kq d3 0 1"));
    for (const std::string& line : lines) {
        TestBoard b = before;
        EXPECT_FALSE(setupPosition(line.c_str(), b.pos, b.map, b.side)) << line;
        EXPECT_EQ(std::memcmp(&b.pos, &before.pos, sizeof b.pos), 0) << line;
        EXPECT_EQ(std::memcmp(b.map, before.map, sizeof b.map), 0) << line;
        EXPECT_EQ(b.side, before.side) << line;
    }
    TestBoard b = before;
    EXPECT_FALSE(setupPosition(nullptr, b.pos, b.map, b.side));
    EXPECT_EQ(std::memcmp(&b.pos, &before.pos, sizeof b.pos), 0);
}

TEST(Setup, TheSideToMoveMayBeInCheck) {
    TestBoard b;
    ASSERT_TRUE(setUpFen(b, "4k3/8/8/8/8/8/4R3/4K3 b - - 0 1"));
    EXPECT_EQ(b.side, BLACK);
}

TEST(Setup, OverlongFieldsAreCut) {
    initBoardForTests();
    TestBoard b;
    // Junk after the board's last square is passed over, however long the word.
    const std::string tail(300, '~');
    ASSERT_TRUE(setupPosition(("setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR" + tail +
                               " w KQkqKQkqKQkq e3e3e3e3e3 0 1").c_str(),
                              b.pos, b.map, b.side));
    EXPECT_EQ(b.side, WHITE);
    EXPECT_EQ(b.pos.castleRights, 15u);
    EXPECT_EQ(b.pos.hashKey, 0x463b96181691fc9cULL);
    const std::string hugeLine = "setboard 4k3/8/8/8/8/8/8/4K2R w " + std::string(5000, 'K') + " " +
                                 std::string(5000, '-') + " " + std::string(5000, '9');
    ASSERT_TRUE(setupPosition(hugeLine.c_str(), b.pos, b.map, b.side));
    EXPECT_EQ(b.pos.castleRights, CASTLE_WK);
}

}  // namespace

// The 960 start arrays read the same from X-FEN and from Shredder-FEN: the same board, rights,
// castling layout and key, the key with all four Polyglot castling keys.
TEST(SetupChess960, BothCastlingFormsOfEveryArray) {
    std::ifstream in(VORNIX_TEST_DATA_DIR "/chess960-arrays.tsv");
    std::string text;
    int arrays = 0;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::stringstream fields(text);
        std::string id, xfen, shredder;
        std::getline(fields, id, '\t');
        std::getline(fields, xfen, '\t');
        std::getline(fields, shredder, '\t');
        TestBoard x = boardFromFen(xfen.c_str()), s = boardFromFen(shredder.c_str());
        EXPECT_EQ(0, std::memcmp(&x.pos, &s.pos, sizeof x.pos)) << shredder;
        EXPECT_EQ(x.pos.castleRights, 15u) << xfen;
        // The standard layout wherever the king stands on e1 between rooks in the corners.
        const std::string rank1 = xfen.substr(xfen.rfind('/') + 1, 8);
        const bool cornerRooks = rank1[0] == 'R' && rank1[4] == 'K' && rank1[7] == 'R';
        EXPECT_EQ(x.pos.castling.chess960 == 0, cornerRooks) << xfen;
        TestBoard none = boardFromFen((xfen.substr(0, xfen.find(" KQkq")) + " - - 0 1").c_str());
        EXPECT_EQ(x.pos.hashKey, none.pos.hashKey ^ castleKeys(15)) << xfen;
        ++arrays;
    }
    EXPECT_EQ(arrays, 960);
}

// X-FEN names an inner rook by its file; K and Q take the outermost rook; Shredder letters name
// any rook; a right without its rook beside the king on the first rank is dropped.
TEST(SetupChess960, CastlingFieldLetters) {
    struct Case {
        const char* fen;
        uint64_t rights;
        int whiteKingSideRook, whiteQueenSideRook;  // files, -1 for none
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/1RK2RR1 w KQ - 0 1", CASTLE_WK | CASTLE_WQ, 6, 1},
        {"4k3/8/8/8/8/8/8/1RK2RR1 w FQ - 0 1", CASTLE_WK | CASTLE_WQ, 5, 1},
        {"4k3/8/8/8/8/8/8/1RK2RR1 w Fb - 0 1", CASTLE_WK, 5, -1},   // b is black's: no rook there
        {"4k3/8/8/8/8/8/8/1RK2RR1 w C - 0 1", 0, -1, -1},          // c1 holds the king
        {"4k3/8/8/8/8/8/8/1RK2RR1 w D - 0 1", 0, -1, -1},          // no rook on d1
        {"4k3/8/8/8/8/8/2K5/1R3RR1 w KQ - 0 1", 0, -1, -1},        // the king off its first rank
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", 15, 7, 0},        // Shredder-FEN of a standard board
    };
    for (const Case& c : cases) {
        TestBoard b = boardFromFen(c.fen);
        EXPECT_EQ(b.pos.castleRights, c.rights) << c.fen;
        if (c.whiteKingSideRook >= 0) {
            EXPECT_EQ(b.pos.castling.rookFrom[0], c.whiteKingSideRook) << c.fen;
        }
        if (c.whiteQueenSideRook >= 0) {
            EXPECT_EQ(b.pos.castling.rookFrom[1], c.whiteQueenSideRook) << c.fen;
        }
        EXPECT_TRUE(boardIsConsistent(b.pos, b.map)) << c.fen;
    }
    // HAha is the standard layout itself: the same position as KQkq, byte for byte.
    TestBoard shredder = boardFromFen("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1");
    TestBoard standard = boardFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(0, std::memcmp(&shredder.pos, &standard.pos, sizeof shredder.pos));
    EXPECT_EQ(standard.pos.castling.chess960, 0);
}
