/*
 * Tests the opening book from its bytes up to the move chosen. Helpers write small book files into
 * the test directory, and the tests then read single records, search for a key, probe whole
 * positions and decode book move codes. The open book is state shared by the whole program, so the
 * fixtures close it after a test, and the probes are judged by both the returned move and the line
 * printed on standard output. The board tables must be filled before a position is loaded for
 * probing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/keys.h"
#include "book/book.h"
#include "driver/game.h"

namespace {

// The one test that reads this path skips itself when the file is not installed.
constexpr const char* DEBIAN_BOOK = "/usr/share/games/gnuchess/book.bin";
constexpr const char* AFTER_E4_LINE =
    "setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

// Polyglot move code of a move in coordinate text, promotion letter optional.
uint16_t bookCode(const char* text) {
    // Ranks and files count from 0, so e2e4 gives 4 | 3 << 3 | 4 << 6 | 1 << 9 = 796. The text
    // needs at least four characters, as nothing here checks its length.
    int fromFile = text[0] - 'a', fromRank = text[1] - '1';
    int toFile = text[2] - 'a', toRank = text[3] - '1';
    int promotion = 0;
    // The position in "nbrq" plus one gives n = 1, b = 2, r = 3, q = 4, leaving 0 for no
    // promotion.
    if (text[4]) promotion = int(std::string("nbrq").find(text[4])) + 1;
    return uint16_t(toFile | (toRank << 3) | (fromFile << 6) | (fromRank << 9) | (promotion << 12));
}

// Writes the highest of the count bytes first, whatever the byte order of the machine: 0x090A with
// count 2 becomes 09, then 0A.
void putBigEndian(std::string& bytes, uint64_t value, int count) {
    for (int i = count - 1; i >= 0; i--) bytes.push_back(char((value >> (8 * i)) & 0xFF));
}

// The fields add up to 8 + 2 + 2 + 4 = 16 bytes. They are written one at a time because the layout
// of BookEntry in memory may differ from the file in byte order and padding.
std::string recordBytes(const BookEntry& e) {
    std::string bytes;
    putBigEndian(bytes, e.key, 8);
    putBigEndian(bytes, e.move, 2);
    putBigEndian(bytes, e.weight, 2);
    putBigEndian(bytes, e.learn, 4);
    return bytes;
}

// Writes a book file of the records as given (the caller keeps them sorted) and returns its path.
std::string writeBook(const std::vector<BookEntry>& records, const std::string& tail = "") {
    // The path comes from the name of the running test, so this works only inside a test, and a
    // second call in the same test overwrites the first file. A book still open from that path
    // should be closed before writing again.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Names of parameterised tests contain slashes, which would otherwise be taken for
    // directories.
    std::replace(name.begin(), name.end(), '/', '_');
    std::string path = ::testing::TempDir() + "vornix_book_" + name + ".bin";
    std::string bytes;
    for (const BookEntry& e : records) bytes += recordBytes(e);
    // The tail is appended raw, which lets a test end the file in the middle of a record.
    bytes += tail;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

struct Game {
    Position pos;
    PieceMap pieceMap;
    Colour side = WHITE;
    Key key = 0;
};

Game loadGame(const char* line) {
    Game g;
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns a Game.
    EXPECT_TRUE(setupPosition(line, g.pos, g.pieceMap, g.side)) << line;
    g.key = computeKey(g.pos, g.side, 0);
    return g;
}

struct ProbeResult {
    Move move;
    std::string output;
};

ProbeResult probe(const Game& g) {
    // The capture must be ended before another begins, so the probe and the reading of its output
    // stay together here. The braces evaluate from left to right, after the probe has already run.
    testing::internal::CaptureStdout();
    Move m = probeBook(g.pos, g.pieceMap, g.side, 0);
    return {m, testing::internal::GetCapturedStdout()};
}

class BookTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT has ended the test early, so an open book does not reach the next
    // test.
    void TearDown() override { closeBook(); }
};

TEST(BookRecord, ReadsBigEndianFields) {
    // The file is 17 bytes long: the first read uses 16 and returns 0, the second finds a single
    // byte and returns 1. All bytes of the record differ, so a swapped or shifted field cannot go
    // unnoticed.
    std::string path = writeBook({{0x0102030405060708ULL, 0x090A, 0x0B0C, 0x0D0E0F10}}, "\x11");
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    BookEntry e;
    ASSERT_EQ(readBookEntry(f, e), 0);
    EXPECT_EQ(e.key, 0x0102030405060708ULL);
    EXPECT_EQ(e.move, 0x090A);
    EXPECT_EQ(e.weight, 0x0B0C);
    EXPECT_EQ(e.learn, 0x0D0E0F10u);
    // One byte of a record left: the file ends inside it.
    EXPECT_EQ(readBookEntry(f, e), 1);
    std::fclose(f);
}

// The bisection against a plain scan, over books of every small size and keys between, on and
// beyond the records (the top bit set too, so that the comparison must be unsigned).
TEST(BookSearch, FindsTheFirstRecordNotBelowTheKey) {
    for (int size = 1; size <= 40; size++) {
        std::vector<BookEntry> records;
        for (int i = 0; i < size; i++) {
            // Adding 10 leaves room for the probes at key - 1 and key + 1 without touching a
            // neighbour. The multiplier reaches 16 at i = 30, which sets the top bit, so books of
            // 31 records or more cover the unsigned case.
            uint64_t key = 0x0800000000000000ULL * uint64_t(i / 2 + 1) + 10;  // pairs share a key
            records.push_back({key, uint16_t(i + 1), 1, 0});
        }
        std::string path = writeBook(records);
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        for (const BookEntry& r : records) {
            for (uint64_t probeKey : {r.key - 1, r.key, r.key + 1}) {
                // The scan stops at the last record even if its key is too low, so a key beyond
                // the book gives size - 1 and the caller has to compare keys itself. With three
                // records keyed A, A, B, probing A gives 0, A + 1 gives 2, and B + 1 gives 2 as
                // well.
                long want = 0;
                while (want < size - 1 && records[size_t(want)].key < probeKey) want++;
                // No valid index is negative, so a search that forgets to set it is caught.
                long index = -7;
                BookEntry got = findFirstBookEntry(f, probeKey, index);
                ASSERT_EQ(index, want) << "size " << size << " key " << probeKey;
                ASSERT_EQ(got.move, records[size_t(want)].move);
            }
        }
        std::fclose(f);
    }
}

class ProbeTest : public BookTest {
protected:
    static void SetUpTestSuite() {
        // Done once for the suite, before the first SetUp loads its positions.
        initBoardTables();
        initStepTables();
    }
    void SetUp() override {
        start = loadGame(START_POSITION_LINE);
        afterE4 = loadGame(AFTER_E4_LINE);
    }
    Game start, afterE4;
};

TEST_F(ProbeTest, NoBookSaysSo) {
    // TearDown closes again afterwards, so closeBook also has to cope with no book being open.
    closeBook();
    ProbeResult r = probe(start);
    EXPECT_EQ(r.move, 0u);
    EXPECT_EQ(r.output, "# no book.bin found\n");
}

TEST_F(ProbeTest, MissingFileLeavesNoBook) {
    openBookFile((::testing::TempDir() + "vornix_no_such_book.bin").c_str());
    EXPECT_EQ(bookFile, nullptr);
    EXPECT_EQ(probe(start).output, "# no book.bin found\n");
}

TEST_F(ProbeTest, HighestWeightIsPlayed) {
    // The neighbouring keys carry weight 900, so gathering even one record too many on either side
    // would change the answer. Among the three records of the right key, d2d4 wins with 30
    // although it is neither first nor last.
    openBookFile(writeBook({{start.key - 5, bookCode("a2a3"), 900, 0},
                            {start.key, bookCode("e2e4"), 10, 0},
                            {start.key, bookCode("d2d4"), 30, 0},
                            {start.key, bookCode("g1f3"), 5, 0},
                            {start.key + 5, bookCode("h2h3"), 900, 0}})
                     .c_str());
    ProbeResult r = probe(start);
    EXPECT_EQ(r.output, "# Bookmove:move d2d4\n");
    // The expected move is packed with rights 0, so the comparison goes through the mask and the
    // rights are checked on their own below.
    EXPECT_EQ(r.move & MOVE_KEY_MASK, packMove(11, 27, 27, PAWN, PAWN, EMPTY, 0) & MOVE_KEY_MASK);
    EXPECT_EQ(movePrevCastleRights(r.move), start.pos.castleRights);
}

TEST_F(ProbeTest, UnknownKeyIsPrintedUnsigned) {
    // This key has its top bit set, so printing it as a signed number would give a minus sign. It
    // also lies above the only record, where the search ends on a record with another key.
    ASSERT_EQ(afterE4.key, 0x823C9B50FD114196ULL);
    openBookFile(writeBook({{start.key, bookCode("e2e4"), 10, 0}}).c_str());
    ProbeResult r = probe(afterE4);
    EXPECT_EQ(r.move, 0u);
    EXPECT_EQ(r.output, "# No Scuh Book-KEY: 9384546495678726550\n");
}

TEST_F(ProbeTest, SingleRecordBook) {
    openBookFile(writeBook({{afterE4.key, bookCode("c7c5"), 1, 0}}).c_str());
    // Covers both outcomes with nothing to bisect: index 0 is the answer for either key, and only
    // comparing the keys tells a hit from a miss.
    EXPECT_EQ(probe(afterE4).output, "# Bookmove:move c7c5\n");
    EXPECT_EQ(probe(start).output, "# No Scuh Book-KEY: 5060803636482931868\n");
}

TEST_F(ProbeTest, FileShorterThanARecord) {
    // Both lengths, 0 and 15 bytes, fall short of one 16-byte record. The file still opens, so the
    // answer is an unknown key and not a missing book.
    for (const std::string& tail : {std::string(), std::string(15, '\0')}) {
        // Both rounds write to the same path, so the book of the first round is closed before its
        // file is replaced.
        closeBook();
        openBookFile(writeBook({}, tail).c_str());
        ASSERT_NE(bookFile, nullptr);
        ProbeResult r = probe(start);
        EXPECT_EQ(r.move, 0u);
        EXPECT_EQ(r.output, "# No Scuh Book-KEY: 5060803636482931868\n");
    }
}

TEST_F(ProbeTest, RecordCutShortEndsTheGathering) {
    // Twelve bytes keep the key, move and weight but lose the learn field. If the fragment
    // counted, d2d4 would win with 99 against 10.
    std::string cut = recordBytes({start.key, bookCode("d2d4"), 99, 0}).substr(0, 12);
    openBookFile(writeBook({{start.key, bookCode("e2e4"), 10, 0}}, cut).c_str());
    EXPECT_EQ(probe(start).output, "# Bookmove:move e2e4\n");
}

TEST_F(ProbeTest, OnlyTheFirstHundredRecordsOfAKeyCount) {
    std::vector<BookEntry> records = {{start.key - 1, bookCode("h2h4"), 9999, 0}};
    for (int i = 0; i < 150; i++) {
        // Index 99 is the hundredth record of the key and still counts with weight 50. Index 120
        // has the higher weight 60 but comes too late, so d2d4 must win over e2e4.
        uint16_t weight = i == 99 ? 50 : i == 120 ? 60 : 1;
        const char* move = i == 99 ? "d2d4" : i == 120 ? "e2e4" : "g1f3";
        records.push_back({start.key, bookCode(move), weight, 0});
    }
    records.push_back({start.key + 1, bookCode("h2h3"), 9999, 0});
    openBookFile(writeBook(records).c_str());
    EXPECT_EQ(probe(start).output, "# Bookmove:move d2d4\n");
}

// The key is in the book, so the unknown-key line is not printed either. The record of the next
// key has weight 7 and must not be taken in its place.
TEST_F(ProbeTest, AllWeightsZeroGiveNothing) {
    openBookFile(writeBook({{start.key, bookCode("e2e4"), 0, 0},
                            {start.key, bookCode("d2d4"), 0, 0},
                            {start.key + 1, bookCode("g1f3"), 7, 0}})
                     .c_str());
    ProbeResult r = probe(start);
    EXPECT_EQ(r.move, 0u);
    EXPECT_EQ(r.output, "");
}

TEST_F(ProbeTest, DebianBookOpensWithKingsPawn) {
    FILE* check = std::fopen(DEBIAN_BOOK, "rb");
    if (!check) GTEST_SKIP() << DEBIAN_BOOK << " is missing: apt-get install gnuchess-book";
    std::fclose(check);
    openBookFile(DEBIAN_BOOK);
    ProbeResult r = probe(start);
    EXPECT_EQ(r.output, "# Bookmove:move e2e4\n");
    EXPECT_EQ(r.move & MOVE_KEY_MASK, packMove(12, 28, 28, PAWN, PAWN, EMPTY, 0) & MOVE_KEY_MASK);
    EXPECT_EQ(probe(afterE4).output, "# Bookmove:move c7c5\n");
    // A sparse position that the book is expected not to know; its message is built from the key
    // computed at load.
    Game bare = loadGame("setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    ProbeResult none = probe(bare);
    EXPECT_EQ(none.move, 0u);
    EXPECT_EQ(none.output, "# No Scuh Book-KEY: " + std::to_string(bare.key) + "\n");
}

// Decoding needs only the piece map and the rights: a board with both kings and rooks at home, a
// white pawn on e7 beside a black rook on f8, and a white pawn on d5 beside a black one on e5.
struct DecodeCase {
    // An empty code stands for the raw value 0, and a move of 0 means that no move is expected.
    // The moves in the table are packed without rights, which the test adds.
    const char* code;
    Move move;
};

class BookDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(BookDecode, GivesTheEngineMove) {
    PieceMap map;
    for (int s = 0; s < 64; s++) map[s] = EMPTY;
    map[SQ_E1] = KING, map[SQ_A1] = ROOK, map[SQ_H1] = ROOK;
    map[SQ_E8] = KING, map[SQ_A8] = ROOK;
    map[52] = PAWN, map[61] = ROOK;  // e7, f8
    map[49] = PAWN;                  // b7
    map[35] = PAWN, map[36] = PAWN;  // d5, e5
    map[SQ_G1] = KNIGHT;
    Position pos = {};
    // Black has no king-side right and h8 is empty, yet e8h8 is expected to decode as castling. A
    // king going to its corner is therefore recognised by squares alone, and whether the move is
    // playable is left to others. Likewise the knight on g1 does not turn e1h1 into a capture.
    pos.castleRights = CASTLE_WK | CASTLE_WQ | CASTLE_BQ;
    const DecodeCase& c = GetParam();
    Move got = bookMoveToMove(c.code[0] ? bookCode(c.code) : 0, map, pos);
    // Rights are added only to a real move, because the answer for no move has to stay exactly 0.
    Move want = c.move ? withPrevCastleRights(c.move, pos.castleRights) : 0;
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, BookDecode,
    ::testing::Values(
        DecodeCase{"", 0},
        DecodeCase{"e1h1", packMove(SQ_E1, SQ_G1, SQ_G1, KING, KING, EMPTY, 0)},
        DecodeCase{"e1a1", packMove(SQ_E1, SQ_C1, SQ_C1, KING, KING, EMPTY, 0)},
        DecodeCase{"e8h8", packMove(SQ_E8, SQ_G8, SQ_G8, KING, KING, EMPTY, 0)},
        DecodeCase{"e8a8", packMove(SQ_E8, SQ_C8, SQ_C8, KING, KING, EMPTY, 0)},
        // A king step of one square is a plain move, taking what stands there.
        DecodeCase{"e1f1", packMove(SQ_E1, 5, 5, KING, KING, EMPTY, 0)},
        DecodeCase{"e1d1", packMove(SQ_E1, 3, 3, KING, KING, EMPTY, 0)},
        DecodeCase{"a1a8", packMove(SQ_A1, SQ_A8, SQ_A8, ROOK, ROOK, ROOK, 0)},
        DecodeCase{"g1f3", packMove(SQ_G1, 21, 21, KNIGHT, KNIGHT, EMPTY, 0)},
        DecodeCase{"b7b8n", packMove(49, 57, 57, PAWN, KNIGHT, EMPTY, 0)},
        DecodeCase{"e7f8b", packMove(52, 61, 61, PAWN, BISHOP, ROOK, 0)},
        DecodeCase{"e7f8r", packMove(52, 61, 61, PAWN, ROOK, ROOK, 0)},
        DecodeCase{"e7f8q", packMove(52, 61, 61, PAWN, QUEEN, ROOK, 0)},
        DecodeCase{"e7f8", packMove(52, 61, 61, PAWN, PAWN, ROOK, 0)},
        // The code names the man by its square only; a rook with promotion bits stays a rook.
        DecodeCase{"h1h7q", packMove(SQ_H1, 55, 55, ROOK, ROOK, EMPTY, 0)},
        // En passant comes out as a pawn move to an empty square, which no generator makes.
        DecodeCase{"d5e6", packMove(35, 44, 44, PAWN, PAWN, EMPTY, 0)}));

TEST(BookDecodeCodes, PromotionCodesBeyondQueenPlaceNothing) {
    PieceMap map;
    for (int s = 0; s < 64; s++) map[s] = EMPTY;
    map[52] = PAWN;
    Position pos = {};
    // The three promotion bits can hold values up to 7, but bookCode stops at 4 for the queen, so
    // 5 to 7 are put in by hand. The code for e7e8 has those bits clear, which makes the OR
    // enough.
    for (int code = 5; code <= 7; code++) {
        uint16_t c = uint16_t(bookCode("e7e8") | (code << 12));
        EXPECT_EQ(movePlaced(bookMoveToMove(c, map, pos)), EMPTY) << code;
    }
}

}  // namespace
