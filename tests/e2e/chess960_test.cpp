// Chess960 over both protocols: UCI_Chess960's king-takes-rook castling in and out, xboard's
// `variant fischerandom` with O-O and O-O-O, both FEN forms, and castling that is not legal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "e2e/engine_programs.h"

namespace {

// White's only legal move is castling with the king standing still: g1h1, O-O (rook h1 to f1).
const char* const ONLY_CASTLING = "k4r2/8/8/8/8/7p/7P/6KR w H - 0 1";
// The same position in X-FEN.
const char* const ONLY_CASTLING_XFEN = "k4r2/8/8/8/8/7p/7P/6KR w K - 0 1";
// Array 0 with the men between the kings and their rooks gone.
const char* const OPEN_ARRAY = "bb3rkr/pppppppp/8/8/8/8/PPPPPPPP/B4RKR w HFhf - 0 1";

class Chess960Test : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Programs, Chess960Test, BothPrograms(), ProgramName);

// Sends lines to a UCI session and reads up to the line that starts with `until`.
std::string uciUntil(EngineProcess& e, const std::string& lines, const std::string& until) {
    e.send(lines);
    bool found = false;
    std::string out = e.readUntil(until, 60000, &found);
    EXPECT_TRUE(found) << out;
    return found ? out + e.readUntil("\n", 5000) : out;
}

std::string lastLineWith(const std::string& out, const std::string& prefix) {
    std::string found;
    for (const std::string& line : splitLines(out))
        if (line.rfind(prefix, 0) == 0) found = line;
    return found;
}

TEST_P(Chess960Test, UciCastlesAsTheKingTakingItsRookWhenTheOptionIsOn) {
    TempDir dir;
    EngineProcess e(GetParam(), dir.path());
    ASSERT_TRUE(e.started());
    uciUntil(e, "uci\nsetoption name UCI_Chess960 value true\n", "uciok");
    // bestmove and the pv of every info line.
    std::string out = uciUntil(e, std::string("position fen ") + ONLY_CASTLING + "\ngo depth 3\n", "bestmove ");
    EXPECT_EQ(lastLineWith(out, "bestmove "), "bestmove g1h1") << out;
    EXPECT_NE(lastLineWith(out, "info depth 3").find(" pv g1h1"), std::string::npos) << out;
    // The standard array too: e1h1 is read and written.
    const std::string opening = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6";
    out = uciUntil(e, opening + "\ngo depth 2 searchmoves e1h1\n", "bestmove ");
    EXPECT_EQ(lastLineWith(out, "bestmove "), "bestmove e1h1") << out;
    out = uciUntil(e, opening + " e1h1 f8c5\nisready\n", "readyok");
    EXPECT_EQ(out.find("illegal move"), std::string::npos) << out;
    // Switched off, the game keeps its form until the next position; from there on castling is
    // the king's two-square step and the king cannot take its rook.
    out = uciUntil(e, opening + "\nsetoption name UCI_Chess960 value false\ngo depth 2 searchmoves e1h1\n",
                   "bestmove ");
    EXPECT_EQ(lastLineWith(out, "bestmove "), "bestmove e1h1") << out;
    out = uciUntil(e, opening + " e1h1\nisready\n", "readyok");
    EXPECT_NE(out.find("info string illegal move, the position is the one before it: e1h1"), std::string::npos)
        << out;
    out = uciUntil(e, opening + "\ngo depth 2 searchmoves e1g1\n", "bestmove ");
    EXPECT_EQ(lastLineWith(out, "bestmove "), "bestmove e1g1") << out;
    // A Chess960 layout writes castling as the king taking its rook even with the option off.
    out = uciUntil(e, std::string("position fen ") + ONLY_CASTLING + "\ngo depth 2\n", "bestmove ");
    EXPECT_EQ(lastLineWith(out, "bestmove "), "bestmove g1h1") << out;
    e.send("quit\n");
}

TEST_P(Chess960Test, UciReadsBothFenFormsAndRefusesIllegalCastling) {
    TempDir dir;
    EngineProcess e(GetParam(), dir.path());
    ASSERT_TRUE(e.started());
    uciUntil(e, "uci\nsetoption name UCI_Chess960 value true\n", "uciok");
    for (const char* fen : {ONLY_CASTLING, ONLY_CASTLING_XFEN}) {
        const std::string out = uciUntil(e, std::string("position fen ") + fen + " moves g1h1 f8f1\nisready\n", "readyok");
        EXPECT_EQ(lastLineWith(out, "info string"), "") << fen << "\n" << out;
    }
    struct Case {
        const char* moves;
        const char* refused;
    };
    const Case cases[] = {
        {"g1f1", "g1f1"},                       // the king steps onto f1, attacked
        {"h2h4 a8a7 g1h1", "h2h4"},             // blocked pawn: nothing after it is played
        {"g1h1 f8f1 g1h1", "g1h1"},             // the king is in check, the right gone anyway
    };
    for (const Case& c : cases) {
        const std::string out =
            uciUntil(e, std::string("position fen ") + ONLY_CASTLING + " moves " + c.moves + "\nisready\n", "readyok");
        EXPECT_EQ(lastLineWith(out, "info string"),
                  std::string("info string illegal move, the position is the one before it: ") + c.refused)
            << c.moves;
    }
    // Both castlings of an open array: f1 is the queen side's rook, h1 the king side's.
    std::string out = uciUntil(e, std::string("position fen ") + OPEN_ARRAY + "\ngo depth 1 searchmoves g1f1 g1h1\n", "bestmove ");
    EXPECT_NE(lastLineWith(out, "bestmove ").find("g1f1"), std::string::npos) << "g1h1 is blocked by the f1 rook: " << out;
    e.send("quit\n");
}

TEST_P(Chess960Test, XboardVariantFischerandomCastlesAsOO) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    // The engine's own castling: move O-O, thinking lines in the same form.
    std::string out = s.exchange(std::string("new\nvariant fischerandom\npost\nsetboard ") + ONLY_CASTLING + "\nsd 2\ngo\n");
    EXPECT_EQ(lastLineWith(out, "move "), "move O-O") << out;
    bool thinkingCastles = false;
    for (const std::string& line : splitLines(out))
        thinkingCastles |= !line.empty() && line[0] >= '1' && line[0] <= '9' && line.find(" O-O") != std::string::npos;
    EXPECT_TRUE(thinkingCastles) << out;
    // The interface's castling, O-O-O and O-O, and the king taking its rook; illegal ones refused.
    out = s.exchange(std::string("new\nvariant fischerandom\nforce\nsetboard ") + OPEN_ARRAY +
                     "\nusermove O-O\nusermove O-O-O\nusermove g8h8\nusermove g8f8\n");
    EXPECT_NE(out.find("Illegal move: O-O\n"), std::string::npos) << "the f1 rook blocks: " << out;
    EXPECT_EQ(out.find("Illegal move: O-O-O"), std::string::npos) << out;
    EXPECT_NE(out.find("Illegal move: g8h8\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Illegal move: g8f8"), std::string::npos) << out;
    // After O-O-O and g8f8 (both queen side): kings on c1 and c8, rooks on d1 and d8.
    EXPECT_NE(out.find("#8 bbkr---r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("#1 B-KR---R\n"), std::string::npos) << out;
    // The next new is standard chess: the king cannot take its rook there, O-O is still read.
    out = s.exchange("new\nforce\nusermove e2e4\nusermove e7e5\nusermove g1f3\nusermove b8c6\n"
                     "usermove f1c4\nusermove g8f6\nusermove e1h1\nusermove O-O\n");
    EXPECT_NE(out.find("Illegal move: e1h1\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Illegal move: O-O"), std::string::npos) << out;
    EXPECT_NE(out.find("#1 RNBQ-RK-\n"), std::string::npos) << out;
    EXPECT_TRUE(s.quit());
}

// The book holds standard chess: a Chess960 game uses it from the standard array only.
TEST_P(Chess960Test, BookOnlyFromTheStandardArray) {
    const char* const book = "/usr/share/games/gnuchess/book.bin";
    if (access(book, R_OK) != 0) GTEST_SKIP() << "Debian's book (gnuchess-book) is not installed";
    TempDir dir;
    ASSERT_EQ(symlink(book, (dir.path() + "/book.bin").c_str()), 0);
    EngineProcess e(GetParam(), dir.path());
    ASSERT_TRUE(e.started());
    uciUntil(e, "uci\nsetoption name UCI_Chess960 value true\n", "uciok");
    std::string out = uciUntil(e, "position startpos\ngo wtime 60000 btime 60000\n", "bestmove ");
    EXPECT_NE(out.find("info string Bookmove:move "), std::string::npos) << out;
    out = uciUntil(e, "position fen bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1\n"
                      "go wtime 60000 btime 60000 depth 2\n", "bestmove ");
    EXPECT_EQ(out.find("Bookmove"), std::string::npos) << out;
    EXPECT_NE(out.find("info depth 2"), std::string::npos) << out;
    e.send("quit\n");
}

}  // namespace
