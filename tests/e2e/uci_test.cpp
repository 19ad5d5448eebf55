// UCI mode through the programs' standard input and output: the handshake, position, go with its
// limits, stop and isready during a search, the options, and bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/engine_programs.h"
#include "e2e/game_mirror.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const DEBIAN_BOOK = "/usr/share/games/gnuchess/book.bin";

const char* const UCI_REPLY =
    "id name Vornix Tolm 0204 KW\n"
    "id author the Vornix developers\n"
    "option name Hash type spin default 64 min 1 max 2047\n"
    "option name Threads type spin default 1 min 1 max 128\n"
    "option name OwnBook type check default true\n"
    "option name Ponder type check default false\n"
    "option name MultiPV type spin default 1 min 1 max 256\n"
    "option name Clear Hash type button\n"
    "option name Move Overhead type spin default 20 min 0 max 5000\n"
    "option name UCI_LimitStrength type check default false\n"
    "option name UCI_Elo type spin default 1500 min 800 max 1900\n"
    "option name Strength Seed type spin default 0 min 0 max 2147483647\n"
    "option name Strength Thinking Time type check default true\n"
    "option name UCI_Chess960 type check default false\n"
    "option name UCI_ShowWDL type check default false\n"
    "uciok\n";

// One engine in UCI mode in a fresh empty folder (no book.bin unless a test links one).
class UciSession {
public:
    explicit UciSession(const std::string& program, bool withBook = false) {
        if (withBook && symlink(DEBIAN_BOOK, (dir_.path() + "/book.bin").c_str()) != 0) return;
        engine_.reset(new EngineProcess(program, dir_.path()));
        engine_->send("uci\n");
        bool found = false;
        engine_->readUntil("uciok\n", 10000, &found);
        ok_ = engine_->started() && found;
    }

    bool ok() const { return ok_; }
    EngineProcess& engine() { return *engine_; }

    // Sends the lines and an isready, and returns what they print before its readyok.
    std::string exchange(const std::string& lines, int timeoutMs = 30000) {
        engine_->send(lines + "isready\n");
        bool found = false;
        std::string out = engine_->readUntil("readyok\n", timeoutMs, &found);
        if (!found) ok_ = false;
        return found ? out.substr(0, out.size() - 8) : out;
    }

    // Sends the lines, the last of them a go, and returns what they print up to its bestmove line.
    std::string search(const std::string& lines, int timeoutMs = 60000) {
        engine_->send(lines);
        bool found = false;
        std::string out = engine_->readUntil("bestmove ", timeoutMs, &found);
        if (!found) {
            ok_ = false;
            return out;
        }
        return out + engine_->readUntil("\n", 5000);
    }

    bool quit() {
        engine_->send("quit\n");
        int status = -1;
        return engine_->waitExit(10000, &status) && status == 0;
    }

private:
    TempDir dir_;
    std::unique_ptr<EngineProcess> engine_;
    bool ok_ = false;
};

// The move of the bestmove line, "" when there is none.
std::string bestMove(const std::string& out) {
    const size_t at = out.rfind("bestmove ");
    if (at == std::string::npos) return "";
    const size_t end = out.find_first_of(" \n", at + 9);
    return out.substr(at + 9, end == std::string::npos ? std::string::npos : end - at - 9);
}

std::vector<std::string> infoStrings(const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& l : splitLines(out))
        if (l.rfind("info string ", 0) == 0) found.push_back(l.substr(12));
    return found;
}

// The game of a position line, kept by the test from the engine core's own board code.
MirrorGame mirrorOf(const std::string& fen, const std::vector<std::string>& moves) {
    initMirrorTables();
    MirrorGame g;
    EXPECT_TRUE(setupMirror(g, fen)) << fen;
    for (const std::string& m : moves) EXPECT_TRUE(playMirrorMove(g, m)) << m;
    return g;
}

bool isLegal(MirrorGame game, const std::string& move) {
    const std::vector<std::string> legal = rulesMoveTexts(game);
    return std::find(legal.begin(), legal.end(), move) != legal.end();
}

std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& s : list) out += (out.empty() ? "" : " ") + s;
    return out;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The moves of every bestmove line, in order.
std::vector<std::string> bestMoves(const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& l : splitLines(out)) {
        const std::vector<std::string> w = words(l);
        if (w.size() >= 2 && w[0] == "bestmove") found.push_back(w[1]);
    }
    return found;
}

struct InfoLine {
    int depth;
    std::string score;  // "cp 25", "mate 2"
    long nodes;
    std::string move;   // the first move of the line
    int selDepth;
    int multiPv;
    std::vector<std::string> pv;
    bool lowerBound;    // "lowerbound" followed the score
    std::vector<int> wdl;  // "wdl W D L" after the score: the three numbers; empty without
};

bool isNumber(const std::string& w, bool withSign) {
    const size_t first = withSign && w.size() > 1 && w[0] == '-' ? 1 : 0;
    if (first == w.size()) return false;
    for (size_t i = first; i < w.size(); i++)
        if (!std::isdigit((unsigned char)w[i])) return false;
    return true;
}

// A move in coordinate form, with its promotion letter; "0000" too when nullAllowed.
bool isMoveText(const std::string& w, bool nullAllowed) {
    if (nullAllowed && w == "0000") return true;
    if (w.size() != 4 && w.size() != 5) return false;
    for (size_t i = 0; i < 4; i++)
        if (!(i % 2 == 0 ? w[i] >= 'a' && w[i] <= 'h' : w[i] >= '1' && w[i] <= '8')) return false;
    return w.size() == 4 || std::string("qrbn").find(w[4]) != std::string::npos;
}

// "info depth D seldepth S multipv K score cp|mate X [lowerbound] [wdl W D L] nodes N [nps X]
// hashfull H time T pv MOVE ...", single spaces, nothing more; nps only from a time above 0.
bool readInfoLine(const std::string& l, InfoLine* info) {
    std::vector<std::string> w = words(l);
    if (w.size() < 18 || joined(w) != l) return false;
    const bool lowerBound = w[10] == "lowerbound";
    if (lowerBound) w.erase(w.begin() + 10);
    std::vector<int> wdl;
    if (w.size() > 14 && w[10] == "wdl") {
        for (int i = 11; i < 14; i++) {
            if (!isNumber(w[i], false)) return false;
            wdl.push_back(std::stoi(w[i]));
        }
        w.erase(w.begin() + 10, w.begin() + 14);
    }
    // Without nps the line is two words shorter.
    const bool withNps = w[12] == "nps";
    if (!withNps) w.insert(w.begin() + 12, {"nps", "0"});
    const char* const keys[] = {"info", "depth", nullptr, "seldepth", nullptr, "multipv", nullptr,
                                "score", nullptr, nullptr, "nodes", nullptr, "nps", nullptr,
                                "hashfull", nullptr, "time", nullptr, "pv"};
    if (w.size() < 20) return false;
    for (size_t i = 0; i < 19; i++)
        if (keys[i] && w[i] != keys[i]) return false;
    if (!isNumber(w[2], false) || !isNumber(w[4], false) || !isNumber(w[6], false) ||
        (w[8] != "cp" && w[8] != "mate") || !isNumber(w[9], true) || !isNumber(w[11], false) ||
        !isNumber(w[13], false) || !isNumber(w[15], false) || !isNumber(w[17], false))
        return false;
    const long hashfull = std::stol(w[15]);
    // nps with a time above 0, and only then.
    if (hashfull > 1000 || withNps != (w[17] != "0")) return false;
    std::vector<std::string> pv(w.begin() + 19, w.end());
    for (const std::string& m : pv)
        if (!isMoveText(m, false)) return false;
    if (info)
        *info = {std::stoi(w[2]), w[8] + " " + w[9], std::stol(w[11]), pv[0], std::stoi(w[4]),
                 std::stoi(w[6]), pv, lowerBound, wdl};
    return true;
}

// "info currmove MOVE currmovenumber N".
bool isCurrentMoveLine(const std::string& l) {
    const std::vector<std::string> w = words(l);
    return w.size() == 5 && joined(w) == l && w[0] == "info" && w[1] == "currmove" &&
           isMoveText(w[2], false) && w[3] == "currmovenumber" && isNumber(w[4], false);
}

// Nothing of the xboard and console output in UCI mode: no diagram or comment, no prompt, no eval
// line, no xboard thinking line; every line is one of UCI's.
void expectOnlyUciLines(const std::string& out) {
    for (const std::string& l : splitLines(out)) {
        const std::vector<std::string> w = words(l);
        const bool ok = l == "uciok" || l == "readyok" || l.rfind("id name ", 0) == 0 ||
                        l.rfind("id author ", 0) == 0 || l.rfind("option name ", 0) == 0 ||
                        l.rfind("info string ", 0) == 0 || readInfoLine(l, nullptr) ||
                        isCurrentMoveLine(l) ||
                        (w.size() == 2 && w[0] == "bestmove" && joined(w) == l &&
                         isMoveText(w[1], true));
        EXPECT_TRUE(ok) << "not a UCI line: '" << l << "' in\n" << out;
    }
}

std::vector<InfoLine> infoLines(const std::string& out) {
    std::vector<InfoLine> found;
    for (const std::string& l : splitLines(out)) {
        InfoLine info;
        if (readInfoLine(l, &info)) found.push_back(info);
    }
    return found;
}


class UciTest : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Programs, UciTest, BothPrograms(), ProgramName);

TEST_P(UciTest, HandshakeStartsOnALineOfItsOwnAfterThePrompt) {
    SessionResult r = runSession(GetParam(), "uci\nisready\nquit\n");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(afterBanner(r.output), std::string("> \n") + UCI_REPLY + "readyok\n");
}

TEST_P(UciTest, UciAfterAnotherCommandIsNotUciMode) {
    SessionResult r = runSession(GetParam(), "xboard\nuci\nprotover 2\nquit\n");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(afterBanner(r.output), std::string("> feature done=0\n") + FEATURE_BLOCK);
}

TEST_P(UciTest, EndOfInputEndsTheRun) {
    SessionResult r = runSession(GetParam(), "uci\nposition startpos\n");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitStatus, 0);
}

struct PositionCase {
    const char* name;
    const char* fen;  // nullptr: startpos
    const char* moves;
};

// Castling both ways, en passant by both sides, promotions to a knight and a rook with capture.
const PositionCase PositionCases[] = {
    {"castling_en_passant_underpromotion", nullptr,
     "e2e4 g8f6 e4e5 d7d5 e5d6 e7d6 g1f3 f8e7 f1c4 e8g8 e1g1 b8c6 d2d4 c8e6 b1c3 a7a5 c3b5 a5a4 "
     "b2b4 a4b3 a2a3 b3b2 c1d2 b2a1n"},
    {"promotion_to_rook_by_capture", "2r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7c8r e8d7"},
    {"queenside_castling_from_fen", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8 e1g1"},
    {"en_passant_from_the_fen_field", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6 e8d7"},
};

TEST_P(UciTest, PositionPlaysEveryKindOfMove) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    for (const PositionCase& c : PositionCases) {
        SCOPED_TRACE(c.name);
        const std::string position = c.fen ? std::string("position fen ") + c.fen : "position startpos";
        const std::string out = s.search(position + " moves " + c.moves + "\ngo depth 2\n");
        ASSERT_TRUE(s.ok()) << out;
        // go depth asks for a search: the book is not looked at.
        EXPECT_TRUE(infoStrings(out).empty()) << out;
        expectOnlyUciLines(out);
        EXPECT_TRUE(isLegal(mirrorOf(c.fen ? c.fen : START_FEN, words(c.moves)), bestMove(out))) << out;
    }
    EXPECT_TRUE(s.quit());
}

TEST_P(UciTest, LongMoveListBeyondOneReadLine) {
    // 81 plies: some 400 characters, more than a line of the reader takes at once; past the
    // book's plies, so nothing is said.
    std::vector<std::string> moves;
    for (int i = 0; i < 20; i++)
        for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) moves.push_back(m);
    moves.push_back("e2e4");
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    const std::string out = s.search("position startpos moves " + joined(moves) + "\ngo depth 1\n");
    EXPECT_TRUE(infoStrings(out).empty()) << out;
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, moves), bestMove(out))) << out;
}

struct BadInputCase {
    const char* name;
    const char* before;   // a good setup sent first
    const char* bad;      // the bad line
    const char* says;     // the start of the info string it gets
    bool noPosition;      // after it there is no position
    const char* thenFen;  // the position the next go searches (the one kept)
    const char* thenMoves;
};

const BadInputCase BadInputCases[] = {
    {"unknown_option", "position startpos\n", "setoption name Nullmove value true",
     "no such option: Nullmove", false, START_FEN, ""},
    {"hash_not_a_number", "position startpos\n", "setoption name Hash value lots",
     "Hash takes a number of megabytes from 1 to 2047, not: lots", false, START_FEN, ""},
    {"hash_out_of_range", "position startpos\n", "setoption name Hash value 4096",
     "Hash takes a number of megabytes from 1 to 2047, not: 4096", false, START_FEN, ""},
    {"ownbook_not_a_boolean", "position startpos\n", "setoption name OwnBook value maybe",
     "OwnBook is true or false, not: maybe", false, START_FEN, ""},
    {"showwdl_not_a_boolean", "position startpos\n", "setoption name UCI_ShowWDL value 1",
     "UCI_ShowWDL is true or false, not: 1", false, START_FEN, ""},
    {"move_overhead_out_of_range", "position startpos\n", "setoption name Move Overhead value 5001",
     "Move Overhead takes milliseconds from 0 to 5000, not: 5001", false, START_FEN, ""},
    {"move_overhead_not_a_number", "position startpos\n", "setoption name move overhead value -1",
     "Move Overhead takes milliseconds from 0 to 5000, not: -1", false, START_FEN, ""},
    {"unusable_fen", "position startpos\n", "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
     "unusable FEN, no position until the next good one: 8/8/8/8/8/8/8/8 w - - 0 1", true,
     nullptr, nullptr},
    {"illegal_move_keeps_the_moves_before_it", "", "position startpos moves e2e4 e7e5 e1e3 b8c6",
     "illegal move, the position is the one before it: e1e3", false, START_FEN, "e2e4 e7e5"},
    {"not_a_move", "", "position startpos moves e2e4 castles", "illegal move, the position is the one before it: castles",
     false, START_FEN, "e2e4"},
    {"position_without_startpos_or_fen", "position startpos moves d2d4\n", "position current",
     "position needs startpos or fen, not: current", false, START_FEN, "d2d4"},
    {"word_after_startpos", "position startpos moves d2d4\n", "position startpos e2e4",
     "position: moves expected after startpos, not: e2e4", false, START_FEN, "d2d4"},
    // A FEN is read from its first six fields; one that cannot be used leaves no position, whatever
    // was set up before it.
    {"fen_with_a_seventh_field", "position startpos moves e2e4\n",
     "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 extra",
     "position: a FEN has six fields, the rest left out: extra", false, "4k3/8/8/8/8/8/8/4K2R w K - 0 1", ""},
    {"fen_with_more_fields_and_moves", "position startpos moves e2e4\n",
     "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 x  y moves e1g1 e8d7",
     "position: a FEN has six fields, the rest left out: x  y", false,
     "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1 e8d7"},
    {"side_neither_w_nor_b", "position startpos moves e2e4\n", "position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1",
     "unusable FEN, no position until the next good one: 4k3/8/8/8/8/8/8/4K3 x - - 0 1", true, nullptr,
     nullptr},
    {"fen_without_a_side", "position startpos moves e2e4\n", "position fen 4k3/8/8/8/8/8/8/4K3 moves e1e2",
     "unusable FEN, no position until the next good one: 4k3/8/8/8/8/8/8/4K3", true, nullptr, nullptr},
    {"fen_left_out", "position startpos moves e2e4\n", "position fen",
     "position fen needs a FEN, no position until the next good one: position fen FEN [moves ...]", true,
     nullptr, nullptr},
    {"unknown_command", "position startpos moves c2c4\n", "flip", "unknown command: flip", false,
     START_FEN, "c2c4"},
};

TEST_P(UciTest, BadInputIsToldAndChangesNothing) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    for (const BadInputCase& c : BadInputCases) {
        SCOPED_TRACE(c.name);
        s.exchange(c.before);
        const std::string told = s.exchange(std::string(c.bad) + "\n");
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(told, std::string("info string ") + c.says + "\n");
        const std::string out = s.search("go depth 2\n");
        ASSERT_TRUE(s.ok()) << out;
        expectOnlyUciLines(out);
        if (c.noPosition) {
            EXPECT_EQ(out, "info string go: no position; send position first\nbestmove 0000\n");
            continue;
        }
        EXPECT_TRUE(isLegal(mirrorOf(c.thenFen, words(c.thenMoves)), bestMove(out))) << out;
    }
    // After all of them a good search.
    const std::string out = s.search("position startpos moves e2e4\ngo depth 3\n");
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {"e2e4"}), bestMove(out))) << out;
    EXPECT_TRUE(s.quit());
}

// Both clocks at zero is an interface without a time control (KDE Knights sends go wtime 0 btime 0
// movestogo 13): the move is searched deep, never cut short before depth six.
TEST_P(UciTest, ClocksAtZeroAreNoClock) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    const std::string out = s.search("position startpos moves e2e4\ngo wtime 0 btime 0 movestogo 13 depth 7\n");
    const std::vector<InfoLine> lines = infoLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_EQ(lines.back().depth, 7) << out;
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {"e2e4"}), bestMove(out))) << out;
}

// A negative clock, as an interface that lags may send, is an overdrawn one: the engine answers
// by itself with a legal move (-1 was once taken for no clock at all, a search without end).
TEST_P(UciTest, NegativeClocksAreAnsweredWithoutStop) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    for (const char* go : {"go wtime -1 btime -1\n", "go movetime -1\n",
                           "go wtime -1 btime -1 winc 0 binc 0 movestogo 5\n",
                           "go wtime -9223372036854775808 btime 1000\n"}) {
        SCOPED_TRACE(go);
        const std::string out = s.search(std::string("position startpos moves e2e4\n") + go, 20000);
        ASSERT_TRUE(s.ok()) << out;
        EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {"e2e4"}), bestMove(out))) << out;
    }
    EXPECT_TRUE(s.quit());
}

// Set-up positions are searched by their own rights: the en-passant square of the FEN stands for
// the double push before the position, and a castling right ends when its rook is taken in its
// corner. Each case alone, then all of them in one write.
struct SetUpCase {
    const char* position;  // the position line
    const char* go;
    const char* best;      // the bestmove it must give; nullptr: any legal move but notBest
    const char* notBest;
};

const SetUpCase SetUpCases[] = {
    // En passant is the only move, for white and for black.
    {"position fen 8/8/8/1Pp5/1K6/2r5/8/q3k3 w - c6 0 1", "go depth 5", "b5c6", nullptr},
    {"position fen 8/1B6/R7/4k3/3Pp3/2K5/8/5R2 b - d3 0 1", "go depth 5", "e4d3", nullptr},
    {"position fen k7/8/5p2/5ppP/7K/6PP/8/8 w - g6 0 1", "go nodes 5000", "h5g6", nullptr},
    {"position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "go depth 3 searchmoves e5d6", "e5d6", nullptr},
    // The rook on h8 was taken; the other rook came to h8 and has no right to castle.
    {"position fen 4k2r/7r/2N5/8/8/8/1B6/5K2 w k - 0 1 moves b2h8 h7h8 c6b8", "go nodes 20000", nullptr,
     "e8g8"},
    // After an unusable FEN there is no position.
    {"position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1", "go depth 2", "0000", nullptr},
    // Seven fields: the first six are the position.
    {"position fen 8/8/8/1Pp5/1K6/2r5/8/q3k3 w - c6 0 1 extra", "go depth 3", "b5c6", nullptr},
};

void expectSetUpAnswer(const SetUpCase& c, const std::string& best, const std::string& out) {
    SCOPED_TRACE(c.position);
    if (c.best) {
        EXPECT_EQ(c.best, best) << out;
        return;
    }
    const std::vector<std::string> w = words(c.position);
    std::string fen;
    size_t i = 2;
    for (; i < w.size() && w[i] != "moves"; i++) fen += (fen.empty() ? "" : " ") + w[i];
    const std::vector<std::string> moves(w.begin() + long(std::min(i + 1, w.size())), w.end());
    const MirrorGame game = mirrorOf(fen, moves);
    EXPECT_FALSE(isLegal(game, c.notBest));
    EXPECT_NE(c.notBest, best) << out;
    EXPECT_TRUE(isLegal(game, best)) << out;
}

TEST_P(UciTest, SetUpPositionsAreSearchedByTheirOwnRights) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    std::string burst;
    for (const SetUpCase& c : SetUpCases) {
        const std::string lines = std::string(c.position) + "\n" + c.go + "\n";
        burst += lines;
        const std::string out = s.search(lines);
        ASSERT_TRUE(s.ok()) << out;
        expectOnlyUciLines(out);
        expectSetUpAnswer(c, bestMove(out), out);
        // Only the lines that are told: the seventh field, and the missing position.
        for (const std::string& told : infoStrings(out))
            EXPECT_TRUE(told.rfind("position: a FEN has six fields", 0) == 0 ||
                        told.rfind("unusable FEN", 0) == 0 || told.rfind("go: no position", 0) == 0)
                << out;
    }
    s.engine().send(burst);
    std::string out;
    const int expected = int(sizeof SetUpCases / sizeof SetUpCases[0]);
    while (countOccurrences(out, "bestmove ") < expected) {
        bool found = false;
        out += s.engine().readUntil("bestmove ", 60000, &found);
        ASSERT_TRUE(found) << out;
        out += s.engine().readUntil("\n", 5000);
    }
    expectOnlyUciLines(out);
    const std::vector<std::string> answers = bestMoves(out);
    ASSERT_EQ(size_t(expected), answers.size()) << out;
    for (size_t i = 0; i < answers.size(); i++) expectSetUpAnswer(SetUpCases[i], answers[i], out);
    EXPECT_TRUE(s.quit());
}

TEST_P(UciTest, DepthSixPrintsIterationsOneToSix) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    const std::string out = s.search("position startpos moves e2e4 e7e5\ngo depth 6\n");
    expectOnlyUciLines(out);
    const std::vector<InfoLine> lines = infoLines(out);
    ASSERT_EQ(lines.size(), 6u) << out;
    for (int d = 1; d <= 6; d++) EXPECT_EQ(lines[d - 1].depth, d);
    EXPECT_EQ(bestMove(out), lines.back().move);
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {"e2e4", "e7e5"}), bestMove(out))) << out;
}

TEST_P(UciTest, NoLegalMoveAnswersNullMove) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    // Black is mated; then stalemated.
    EXPECT_EQ(s.search("position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1\ngo depth 3\n"), "bestmove 0000\n");
    EXPECT_EQ(s.search("position fen 7k/8/6QK/8/8/8/8/8 b - - 0 1\ngo wtime 1000 btime 1000\n"),
              "bestmove 0000\n");
}

// The line of an info line played in turn from the position: the number of its moves that were
// legal, and whether it ends in checkmate.
size_t legalInTurn(MirrorGame game, const std::vector<std::string>& pv, bool* endsInMate = nullptr) {
    size_t n = 0;
    for (const std::string& m : pv) {
        if (!isLegal(game, m) || !playMirrorMove(game, m)) break;
        n++;
    }
    if (endsInMate) *endsInMate = rulesMoveTexts(game).empty();
    return n;
}

// The distance to mate of the line, in moves, positive when the side to move mates: stockfish's
// at depth 16 (and at depth 28) for each position.
const struct {
    const char* fen;
    int mate;
    const char* move;
} MateCases[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1, "d1d8"},
    {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1, "a1a8"},
    {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3, "f6a6"},
    {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 3, "b1g6"},
    {"k7/8/1K6/8/8/8/8/7R b - - 0 1", -1, "a8b8"},
    {"k7/8/2K5/8/8/8/8/1R6 b - - 0 1", -3, "a8a7"},
};

TEST_P(UciTest, MateScoresGiveTheTrueDistanceWithALineThatEndsInMate) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    for (const auto& c : MateCases) {
        SCOPED_TRACE(c.fen);
        const std::string out = s.search(std::string("position fen ") + c.fen + "\ngo depth 10\n");
        expectOnlyUciLines(out);
        const std::vector<InfoLine> lines = infoLines(out);
        ASSERT_FALSE(lines.empty()) << out;
        const InfoLine& last = lines.back();
        EXPECT_EQ(10, last.depth) << out;
        EXPECT_EQ("mate " + std::to_string(c.mate), last.score) << out;
        EXPECT_EQ(c.move, bestMove(out)) << out;
        EXPECT_EQ(c.move, last.move) << out;
        // Every mate shown is the same, true, distance, and its line ends in that mate.
        for (const InfoLine& l : lines) {
            if (l.score.rfind("mate ", 0) != 0) continue;
            EXPECT_EQ(last.score, l.score) << out;
            bool mate = false;
            EXPECT_EQ(l.pv.size(), legalInTurn(mirrorOf(c.fen, {}), l.pv, &mate)) << out;
            EXPECT_TRUE(mate) << out;
            EXPECT_EQ(size_t(c.mate > 0 ? 2 * c.mate - 1 : -2 * c.mate), l.pv.size()) << out;
        }
    }
}

// go mate N: bestmove as soon as a line shows a mate in at most N moves.
TEST_P(UciTest, GoMateStopsWithTheMatingMove) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    const std::string fen = "r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1";
    std::string out = s.search("position fen " + fen + "\ngo mate 3\n", 20000);
    ASSERT_TRUE(s.ok()) << out;
    std::vector<InfoLine> lines = infoLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_EQ("mate 3", lines.back().score) << out;
    EXPECT_EQ("f6a6", bestMove(out)) << out;
    // Only the last line shows the mate: the search ended with it.
    for (size_t i = 0; i + 1 < lines.size(); i++) EXPECT_NE("mate 3", lines[i].score) << out;
    // A mate in one is shown at once, in a line of its own.
    out = s.search("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\ngo mate 1\n", 20000);
    lines = infoLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_EQ("mate 1", lines.back().score) << out;
    EXPECT_EQ("d1d8", bestMove(out)) << out;
    // A mate longer than asked for does not end the search; the depth does.
    out = s.search("position fen " + fen + "\ngo mate 2 depth 6\n", 20000);
    lines = infoLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_EQ(6, lines.back().depth) << out;
    // A number that cannot be read is told, and the rest of the go stands.
    out = s.search("position fen " + fen + "\ngo mate none depth 2\n", 20000);
    EXPECT_EQ(std::vector<std::string>{"go: mate needs a number of moves, not: none; left out"},
              infoStrings(out));
    EXPECT_EQ(2, infoLines(out).back().depth) << out;
    EXPECT_TRUE(s.quit());
}

TEST_P(UciTest, LineAtDepthNineIsLongAndLegalInTurn) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    const std::string fen = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
    const std::string out = s.search("position fen " + fen + "\ngo depth 9\n");
    expectOnlyUciLines(out);
    const std::vector<InfoLine> lines = infoLines(out);
    ASSERT_EQ(9u, lines.size()) << out;
    EXPECT_GE(lines.back().pv.size(), 5u) << out;
    EXPECT_GE(lines.back().selDepth, 9) << out;
    EXPECT_EQ(bestMove(out), lines.back().move);
    for (const InfoLine& l : lines) EXPECT_EQ(l.pv.size(), legalInTurn(mirrorOf(fen, {}), l.pv)) << out;
}

// The guess of a bestmove line, "" when it names none.
std::string ponderMove(const std::string& out) {
    for (const std::string& l : splitLines(out)) {
        const std::vector<std::string> w = words(l);
        if (w.size() == 4 && joined(w) == l && w[0] == "bestmove" && isMoveText(w[1], false) &&
            w[2] == "ponder" && isMoveText(w[3], false))
            return w[3];
    }
    return "";
}

// A mate the search found but could not count reads cp 29000, never a score just under the
// bound; depths 10 to 12 here showed cp 28981 to 28984 (a mate in seven).
TEST_P(UciTest, NoCentipawnsJustUnderTheMateBound) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    const std::string fen = "rnbr4/3pkn2/pppb4/3B2pp/3PP1P1/P1PK3N/QP3R1P/RNB5 w - - 7 23";
    const std::string out = s.search("position fen " + fen + "\ngo depth 11\n");
    expectOnlyUciLines(out);
    const std::vector<InfoLine> lines = infoLines(out);
    ASSERT_EQ(11u, lines.size()) << out;
    for (const InfoLine& l : lines) {
        if (l.score.rfind("cp ", 0) != 0) continue;
        const int cp = std::abs(std::stoi(l.score.substr(3)));
        EXPECT_TRUE(cp < 28000 || cp == 29000) << out;
    }
    const std::string last = lines.back().score;
    EXPECT_TRUE(last == "cp 29000" || (last.rfind("mate ", 0) == 0 && std::stoi(last.substr(5)) > 0)) << out;
    EXPECT_TRUE(s.quit());
}

// With several lines that mate, a shorter mate ranks above a longer one, and the move played is
// the first line's.
TEST_P(UciTest, ShorterMatesRankFirst) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    const std::string fen = "7k/8/6K1/8/8/8/8/1Q6 w - - 0 1";
    EXPECT_EQ("", s.exchange("setoption name MultiPV value 4\n"));
    const std::string out = s.search("position fen " + fen + "\ngo depth 6\n");
    expectOnlyUciLines(out);
    const std::vector<InfoLine> lines = infoLines(out);
    ASSERT_EQ(24u, lines.size()) << out;
    const std::vector<InfoLine> last(lines.end() - 4, lines.end());
    int before = 0;
    for (const InfoLine& l : last) {
        ASSERT_EQ(0u, l.score.rfind("mate ", 0)) << out;
        const int moves = std::stoi(l.score.substr(5));
        EXPECT_GE(moves, before) << out;
        before = moves;
        bool mate = false;
        EXPECT_EQ(size_t(2 * moves - 1), legalInTurn(mirrorOf(fen, {}), l.pv, &mate)) << out;
        EXPECT_TRUE(mate) << out;
    }
    EXPECT_EQ("mate 1", last[0].score) << out;
    EXPECT_EQ(last[0].move, bestMove(out)) << out;
    EXPECT_TRUE(s.quit());
}

// A search stopped in the middle of an iteration, after it has told its root moves (info
// currmove, after the first second): the last line before bestmove is a line of the move, never
// a currmove of the iteration it could not finish. On several threads, and with MultiPV, where
// bestmove is the move of the last multipv 1 line.
TEST_P(UciTest, NothingButBestmoveAfterTheLastLine) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    const char* const position = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6\n";
    for (const char* options : {"setoption name Threads value 4\n",
                                "setoption name Threads value 2\nsetoption name MultiPV value 3\n"}) {
        SCOPED_TRACE(options);
        s.exchange(options);
        const std::string out = s.search(std::string(position) + "go movetime 2500\n");
        ASSERT_TRUE(s.ok()) << out;
        const std::vector<std::string> lines = splitLines(out);
        ASSERT_GE(lines.size(), 2u) << out;
        ASSERT_EQ(0u, lines.back().rfind("bestmove ", 0)) << out;
        // The line before bestmove is a line of the search (no currmove after it), and bestmove is
        // the move of the last multipv 1 line: with MultiPV the search may end on its multipv 3.
        InfoLine last;
        ASSERT_TRUE(readInfoLine(lines[lines.size() - 2], &last)) << out;
        std::string lastBest;
        for (const InfoLine& l : infoLines(out))
            if (l.multiPv == 1) lastBest = l.move;
        EXPECT_EQ(lastBest, bestMove(out)) << out;
    }
    EXPECT_TRUE(s.quit());
}

// bestmove is the move of the last line printed, and ponder that line's second move, wherever a
// node limit cuts the search short (after a fail high, during a move's search again, between
// iterations); with the strength limit too, where the move is drawn among several lines.
TEST_P(UciTest, BestmoveAndPonderAreThoseOfTheLastLine) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    s.exchange("setoption name Ponder value true\nsetoption name OwnBook value false\n");
    const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    std::vector<std::string> searches;
    for (int nodes : {3000, 20000, 45000, 90000, 160000, 300000})
        searches.push_back("position fen " + std::string(fen) + "\ngo nodes " + std::to_string(nodes) + "\n");
    // A weak level at seed 5 showed pv b1c3 g8f6 and played g1f3.
    searches.push_back("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 800\n"
                       "setoption name Strength Seed value 5\nucinewgame\nposition startpos\n"
                       "go wtime 60000 btime 60000\n");
    for (const std::string& go : searches) {
        const std::string out = s.search(go);
        ASSERT_TRUE(s.ok()) << out;
        const std::vector<InfoLine> lines = infoLines(out);
        ASSERT_FALSE(lines.empty()) << out;
        const InfoLine& last = lines.back();
        EXPECT_EQ(last.move, bestMove(out)) << out;
        ASSERT_GE(last.pv.size(), 2u) << out;
        EXPECT_EQ(last.pv[1], ponderMove(out)) << out;
    }
    EXPECT_TRUE(s.quit());
}

TEST_P(UciTest, MultiPvGivesDistinctRankedLines) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    const std::string fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
    EXPECT_EQ("", s.exchange("setoption name MultiPV value 3\n"));
    const std::string out = s.search("position fen " + fen + "\ngo depth 7\n");
    expectOnlyUciLines(out);
    const std::vector<InfoLine> lines = infoLines(out);
    ASSERT_EQ(21u, lines.size()) << out;
    std::vector<InfoLine> last(lines.end() - 3, lines.end());
    std::vector<std::string> firsts;
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(7, last[k].depth) << out;
        EXPECT_EQ(k + 1, last[k].multiPv) << out;
        EXPECT_EQ(last[k].pv.size(), legalInTurn(mirrorOf(fen, {}), last[k].pv)) << out;
        if (std::find(firsts.begin(), firsts.end(), last[k].move) == firsts.end()) firsts.push_back(last[k].move);
        if (k > 0) {
            EXPECT_GE(std::stoi(last[k - 1].score.substr(3)), std::stoi(last[k].score.substr(3))) << out;
        }
    }
    EXPECT_EQ(3u, firsts.size()) << out;
    EXPECT_EQ(bestMove(out), last[0].move);
    // More lines than moves: a line for each move. Out of range: told, and nothing changes.
    EXPECT_EQ("", s.exchange("setoption name MultiPV value 256\n"));
    const std::string two = s.search("position fen 6k1/8/6K1/8/8/8/8/1R6 b - - 0 1\ngo depth 3\n");
    const std::vector<InfoLine> twoLines = infoLines(two);
    ASSERT_EQ(6u, twoLines.size()) << two;
    EXPECT_EQ(2, twoLines.back().multiPv) << two;
    EXPECT_EQ("info string MultiPV takes a number of lines from 1 to 256, not: 0\n",
              s.exchange("setoption name MultiPV value 0\n"));
    EXPECT_EQ("info string MultiPV takes a number of lines from 1 to 256, not: many\n",
              s.exchange("setoption name MultiPV value many\n"));
    EXPECT_TRUE(s.quit());
}

TEST_P(UciTest, SearchmovesKeepsTheSearchToThem) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    const std::string fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
    // Unrestricted the engine would not play either of these.
    std::string out = s.search("position fen " + fen + "\ngo depth 5 searchmoves a2a3 h2h3\n");
    const std::string m = bestMove(out);
    EXPECT_TRUE(m == "a2a3" || m == "h2h3") << out;
    for (const InfoLine& l : infoLines(out)) EXPECT_TRUE(l.move == "a2a3" || l.move == "h2h3") << out;
    // With several lines, as many as there are moves to search; a word that is no legal move is
    // told and left out.
    s.exchange("setoption name MultiPV value 3\n");
    out = s.search("position fen " + fen + "\ngo searchmoves g2g4 e2e5 depth 3\n");
    EXPECT_EQ(std::vector<std::string>{"go: searchmoves: not a legal move here, left out: e2e5"},
              infoStrings(out));
    const std::vector<InfoLine> lines = infoLines(out);
    ASSERT_EQ(3u, lines.size()) << out;
    for (const InfoLine& l : lines) EXPECT_EQ("g2g4", l.move) << out;
    EXPECT_EQ("g2g4", bestMove(out));
    // None legal: every move is searched.
    out = s.search("position fen " + fen + "\ngo depth 2 searchmoves e2e5\n");
    EXPECT_EQ(2u, infoStrings(out).size()) << out;
    EXPECT_TRUE(isLegal(mirrorOf(fen, {}), bestMove(out))) << out;
    EXPECT_TRUE(s.quit());
}

// The root move under search is told only once the search has run a second.
TEST_P(UciTest, CurrentMoveIsToldAfterTheFirstSecond) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    const std::string fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
    // Until the first root move begun after the first second, however long a loaded machine takes.
    s.engine().send("position fen " + fen + "\ngo infinite\n");
    bool currmove = false;
    std::string out = s.engine().readUntil("info currmove ", 60000, &currmove);
    ASSERT_TRUE(currmove) << out;
    out += s.search("stop\n", 2 * AT_ONCE_MS);
    expectOnlyUciLines(out);
    MirrorGame game = mirrorOf(fen, {});
    const size_t legal = rulesMoveTexts(game).size();
    bool told = false;
    for (const std::string& l : splitLines(out)) {
        InfoLine info;
        if (readInfoLine(l, &info) && told) {
            EXPECT_GE(std::stol(words(l)[17]), 1000) << out;
        }
        if (!isCurrentMoveLine(l)) continue;
        told = true;
        const std::vector<std::string> w = words(l);
        EXPECT_TRUE(isLegal(game, w[2])) << l;
        EXPECT_GE(std::stoul(w[4]), 1u) << l;
        EXPECT_LE(std::stoul(w[4]), legal) << l;
    }
    EXPECT_TRUE(told) << out;
}

TEST_P(UciTest, RepetitionThroughTheMoveListScoresZero) {
    // White is a queen up; black to move can repeat the position a third time with g8f6.
    const char* fen = "6nk/Q7/8/8/8/8/8/K7 b - - 0 1";
    const std::string twice = "g8f6 a1b1 f6g8 b1a1 g8f6 a1b1 f6g8 b1a1";
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    std::string out = s.search(std::string("position fen ") + fen + "\ngo depth 3\n");
    std::vector<InfoLine> lines = infoLines(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    EXPECT_LT(std::stoi(lines.back().score.substr(3)), -500) << out;
    out = s.search("ucinewgame\nposition fen " + std::string(fen) + " moves " + twice + "\ngo depth 3\n");
    lines = infoLines(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    for (const InfoLine& l : lines) EXPECT_EQ(l.score, "cp 0") << out;
    EXPECT_EQ(bestMove(out), "g8f6");
}

// A lone minor piece cannot mate: every line scores the draw, as a stalemate does, while a pawn
// that the lone king cannot stop still wins.
TEST_P(UciTest, PositionsNoPlayCanMateInScoreZero) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    for (const char* fen : {"8/8/8/4nk2/8/8/8/2K5 w - - 0 78", "8/8/8/4bk2/8/8/8/2K5 w - - 0 78"}) {
        const std::string out = s.search(std::string("ucinewgame\nposition fen ") + fen + "\ngo depth 10\n");
        const std::vector<InfoLine> lines = infoLines(out);
        ASSERT_EQ(lines.size(), 10u) << out;
        for (const InfoLine& l : lines) EXPECT_EQ(l.score, "cp 0") << fen << "\n" << out;
    }
    const std::string out = s.search("ucinewgame\nposition fen 8/8/8/4bk2/8/8/p7/2K5 b - - 0 78\ngo depth 6\n");
    const std::vector<InfoLine> lines = infoLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_EQ(lines.back().score.substr(0, 3), "cp ") << out;
    EXPECT_GT(std::stoi(lines.back().score.substr(3)), 500) << out;
}

TEST_P(UciTest, MovetimeOneSecondAnswersWithinOnePointTwo) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    s.exchange("position startpos moves d2d4 d7d5 c2c4\n");
    const long long start = monotonicMilliseconds();
    const std::string out = s.search("go movetime 1000\n", 5000);
    const long long took = monotonicMilliseconds() - start;
    ASSERT_TRUE(s.ok()) << out;
    EXPECT_LT(took, 1200 * timeoutScale()) << out;
    EXPECT_GT(took, 700) << out;
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {"d2d4", "d7d5", "c2c4"}), bestMove(out))) << out;
}

TEST_P(UciTest, StopEndsAnInfiniteSearchAtOnce) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    s.engine().send("position startpos\ngo infinite\n");
    // Nothing answers an infinite search by itself.
    bool found = false;
    s.engine().readUntil("bestmove", 500, &found);
    EXPECT_FALSE(found);
    const long long start = monotonicMilliseconds();
    const std::string out = s.search("stop\n", 2 * AT_ONCE_MS);
    EXPECT_LT(monotonicMilliseconds() - start, AT_ONCE_MS * timeoutScale()) << out;
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {}), bestMove(out))) << out;
    EXPECT_TRUE(s.quit());
}

TEST_P(UciTest, IsreadyDuringASearchIsAnsweredAndTheSearchGoesOn) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    s.engine().send("position startpos moves e2e4\ngo infinite\n");
    s.engine().readFor(300);
    const long long start = monotonicMilliseconds();
    const std::string reply = s.exchange("", 2 * AT_ONCE_MS);
    EXPECT_LT(monotonicMilliseconds() - start, AT_ONCE_MS * timeoutScale());
    EXPECT_TRUE(s.ok());
    EXPECT_EQ(reply.find("bestmove"), std::string::npos) << reply;
    // Still searching: no answer until stop.
    bool found = false;
    s.engine().readUntil("bestmove", 300, &found);
    EXPECT_FALSE(found);
    const std::string out = s.search("stop\n", 2000);
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {"e2e4"}), bestMove(out))) << out;
}

TEST_P(UciTest, PonderhitTurnsTheClockOn) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    s.engine().send("position startpos moves e2e4 e7e5\ngo ponder wtime 2000 btime 2000\n");
    bool found = false;
    s.engine().readUntil("bestmove", 400, &found);
    EXPECT_FALSE(found) << "pondering answers only after ponderhit or stop";
    const long long start = monotonicMilliseconds();
    const std::string out = s.search("ponderhit\n", 2 * AT_ONCE_MS);
    // A few milliseconds for the move once the opponent has played it, already spent pondering.
    EXPECT_LT(monotonicMilliseconds() - start, AT_ONCE_MS * timeoutScale()) << out;
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {"e2e4", "e7e5"}), bestMove(out))) << out;
}


TEST_P(UciTest, PonderOptionNamesTheExpectedReply) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.exchange("setoption name Ponder value maybe\n"),
              "info string Ponder is true or false, not: maybe\n");
    std::string out = s.search("position startpos moves e2e4\ngo depth 6\n");
    EXPECT_EQ(ponderMove(out), "") << out;
    s.exchange("setoption name ponder value TRUE\n");
    out = s.search("position startpos moves e2e4\ngo depth 6\n");
    const std::string guess = ponderMove(out);
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {"e2e4", bestMove(out)}), guess)) << out;
    s.exchange("setoption name Ponder value false\n");
    out = s.search("position startpos moves e2e4\ngo depth 6\n");
    expectOnlyUciLines(out);
}

// go ponder on the position with the guess, then ponderhit: at its bestmove the search has gone
// deeper than a search of that position with the same clock from nothing.
// Three seconds of pondering against a plan of about 0.6 s a move (20 s on the clock): what was
// searched on the opponent's time counts for the move, so ponderhit is answered at once, at least
// as deep as the same move searched afresh on its own clock.
TEST_P(UciTest, PonderhitPlaysAtOnceWhatThePonderedSecondsFound) {
    const std::string position = "position startpos moves e2e4 e7e5 g1f3 b8c6\n";
    // The move's optimum is under two seconds, spent while pondering: the hit is answered at once,
    // where a search that did not count the pondered time would think those seconds again.
    const std::string clock = " wtime 60000 btime 60000";
    UciSession p(GetParam());
    ASSERT_TRUE(p.ok());
    p.exchange("setoption name Ponder value true\n");
    p.engine().send(position + "go ponder" + clock + "\n");
    // The opponent thinks for three seconds.
    sleep(3);
    const long long start = monotonicMilliseconds();
    const std::string hit = p.search("ponderhit\n");
    const long long answered = monotonicMilliseconds() - start;
    ASSERT_TRUE(p.ok()) << hit;
    EXPECT_LT(answered, 1500 * timeoutScale()) << hit;

    // What the ponder found is the search of the position itself, gone on after the hit: a fresh
    // search to the depth it reached prints the same lines, node for node. (How deep three seconds
    // go depends on the machine; the lines up to there do not.) The last line may be of the
    // iteration the clock cut short, when a move became the best in it before the stop: the lines
    // before it are of whole iterations.
    std::vector<InfoLine> hitLines = infoLines(hit);
    ASSERT_GE(hitLines.size(), 2u) << hit;
    const int whole = hitLines.back().depth - 1;
    while (!hitLines.empty() && hitLines.back().depth > whole) hitLines.pop_back();
    ASSERT_FALSE(hitLines.empty()) << hit;
    UciSession fresh(GetParam());
    ASSERT_TRUE(fresh.ok());
    const std::string afresh = fresh.search(position + "go depth " + std::to_string(whole) + "\n");
    const std::vector<InfoLine> freshLines = infoLines(afresh);
    ASSERT_GE(freshLines.size(), hitLines.size()) << hit << "----\n" << afresh;
    for (size_t i = 0; i < hitLines.size(); i++) {
        EXPECT_EQ(hitLines[i].depth, freshLines[i].depth) << i << "\n" << hit << "----\n" << afresh;
        EXPECT_EQ(hitLines[i].score, freshLines[i].score) << i << "\n" << hit << "----\n" << afresh;
        EXPECT_EQ(hitLines[i].nodes, freshLines[i].nodes) << i << "\n" << hit << "----\n" << afresh;
        EXPECT_EQ(hitLines[i].pv, freshLines[i].pv) << i << "\n" << hit << "----\n" << afresh;
    }
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {"e2e4", "e7e5", "g1f3", "b8c6"}), bestMove(hit))) << hit;
}

// The opponent played another move: stop ends the ponder search at once, and the real position
// is searched.
TEST_P(UciTest, PonderMissStopsAtOnceAndTheRealPositionIsSearched) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    s.exchange("setoption name Ponder value true\n");
    s.engine().send("position startpos moves e2e4 e7e5\ngo ponder wtime 20000 btime 20000\n");
    usleep(500 * 1000);
    const long long start = monotonicMilliseconds();
    std::string out = s.search("stop\n", 2 * AT_ONCE_MS);
    EXPECT_LT(monotonicMilliseconds() - start, AT_ONCE_MS * timeoutScale()) << out;
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {"e2e4", "e7e5"}), bestMove(out))) << out;
    out = s.search("position startpos moves e2e4 c7c5\ngo wtime 20000 btime 20000\n");
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {"e2e4", "c7c5"}), bestMove(out))) << out;
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {"e2e4", "c7c5", bestMove(out)}), ponderMove(out))) << out;
    EXPECT_TRUE(s.quit());
}

TEST_P(UciTest, NodeLimitEndsTheSearch) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    const std::string out = s.search("position startpos\ngo nodes 20000\n", 10000);
    ASSERT_TRUE(s.ok()) << out;
    const std::vector<InfoLine> lines = infoLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    // Checked every so many nodes: the count is passed by at most a few thousand.
    EXPECT_LT(lines.back().nodes, 20000 + 10000) << out;
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {}), bestMove(out))) << out;
    // No nodes at all is a limit too, not the absence of one.
    const std::string none = s.search("position startpos moves e2e4\ngo nodes 0\n", 10000);
    ASSERT_TRUE(s.ok()) << none;
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {"e2e4"}), bestMove(none))) << none;
    // In a pawn ending internal deepening does much of the work: its nodes count too, as the
    // lines show them (they once took the search to 1.3 times the limit here).
    const std::string ending = s.search("position fen 8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1\ngo nodes 100000\n", 10000);
    const std::vector<InfoLine> endingLines = infoLines(ending);
    ASSERT_FALSE(endingLines.empty()) << ending;
    EXPECT_LT(endingLines.back().nodes, 100000 + 5000) << ending;
}

TEST_P(UciTest, OwnBookPlaysFromTheBookUntilSwitchedOff) {
    if (access(DEBIAN_BOOK, R_OK) != 0) GTEST_SKIP() << "Debian's book (gnuchess-book) is not installed";
    UciSession s(GetParam(), true);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.search("position startpos\ngo wtime 60000 btime 60000\n"),
              "info string Bookmove:move e2e4\nbestmove e2e4\n");
    s.exchange("setoption name OwnBook value false\n");
    const std::string out = s.search("position startpos\ngo wtime 60000 btime 60000 depth 2\n");
    EXPECT_EQ(infoLines(out).size(), 2u) << out;
    EXPECT_TRUE(infoStrings(out).empty()) << out;
}

// Analysis windows and hints ask for a search and its scored lines, also in a book position; the
// book answers only a game on the clock.
TEST_P(UciTest, BookAnswersOnlyAGoOnTheClock) {
    if (access(DEBIAN_BOOK, R_OK) != 0) GTEST_SKIP() << "Debian's book (gnuchess-book) is not installed";
    const struct {
        const char* go;
        bool needsStop;  // it searches until stop
        bool book;
    } cases[] = {
        {"go movetime 300", false, false},
        {"go depth 3", false, false},
        {"go nodes 20000", false, false},
        {"go mate 2", true, false},
        {"go infinite", true, false},
        {"go infinite wtime 60000 btime 60000", true, false},
        {"go btime 60000 binc 1000 wtime 60000 winc 1000", false, true},
        {"go wtime 60000 movestogo 20", false, true},
    };
    UciSession s(GetParam(), true);
    ASSERT_TRUE(s.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        s.engine().send(std::string("position startpos moves e2e4 e7e5\n") + c.go + "\n");
        const std::string before = c.needsStop ? s.engine().readFor(300) : "";
        const std::string out = before + s.search(c.needsStop ? "stop\n" : "");
        ASSERT_TRUE(s.ok()) << out;
        const bool fromBook = out.find("info string Bookmove:move ") != std::string::npos;
        EXPECT_EQ(fromBook, c.book) << out;
        EXPECT_EQ(infoLines(out).empty(), c.book) << out;
        EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {"e2e4", "e7e5"}), bestMove(out))) << out;
    }
    EXPECT_TRUE(s.quit());
}

// A position set up from its FEN has the book's key of the same position reached by moves, the
// en-passant key included when a pawn may take (the Czech Benoni after 3...e5).
TEST_P(UciTest, BookKnowsASetUpPositionByItsEnPassantKey) {
    if (access(DEBIAN_BOOK, R_OK) != 0) GTEST_SKIP() << "Debian's book (gnuchess-book) is not installed";
    UciSession s(GetParam(), true);
    ASSERT_TRUE(s.ok());
    const std::string byMoves = s.search("position startpos moves d2d4 g8f6 c2c4 c7c5 d4d5 e7e5\n"
                                         "go wtime 60000 btime 60000\n");
    const std::string byFen =
        s.search("position fen rnbqkb1r/pp1p1ppp/5n2/2pPp3/2P5/8/PP2PPPP/RNBQKBNR w KQkq e6 0 4\n"
                 "go wtime 60000 btime 60000\n");
    for (const std::string& out : {byMoves, byFen}) {
        EXPECT_NE(std::string::npos, out.find("info string Bookmove:move ")) << out;
        EXPECT_TRUE(infoLines(out).empty()) << out;
    }
    EXPECT_TRUE(s.quit());
}

TEST_P(UciTest, OptionsAreTaken) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    // Names in any case; a button needs no value.
    EXPECT_EQ(s.exchange("setoption name hash value 16\nsetoption name Clear Hash\n"
                         "setoption name ownbook value FALSE\nucinewgame\n"),
              "");
    const std::string out = s.search("position startpos\ngo depth 1\n");
    // With the book off it is not looked for.
    EXPECT_TRUE(infoStrings(out).empty()) << out;
    EXPECT_EQ(infoLines(out).size(), 1u) << out;
}

// UCI_ShowWDL: every scored line gets the side to move's win, draw and loss in per mille; a
// proved mate is all won or all lost; off again, none.
TEST_P(UciTest, ShowWdlFollowsEveryScore) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    struct Case {
        const char* fen;
        int sign;  // of the last score: 1 ahead, -1 behind, 0 even
        bool mate;
    };
    const Case cases[] = {
        {START_FEN, 0, false},
        {"4k3/8/8/8/8/8/PPPP4/RNBQK3 w - - 0 1", 1, false},
        {"4k3/8/8/8/8/8/PPPP4/RNBQK3 b - - 0 1", -1, false},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1, true},
        {"k7/8/2K5/8/8/8/8/1R6 b - - 0 1", -1, true},
    };
    EXPECT_EQ(s.exchange("setoption name UCI_ShowWDL value true\n"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const std::string out = s.search(std::string("position fen ") + c.fen + "\ngo depth 6\n");
        expectOnlyUciLines(out);
        const std::vector<InfoLine> lines = infoLines(out);
        ASSERT_FALSE(lines.empty()) << out;
        for (const InfoLine& l : lines) {
            ASSERT_EQ(l.wdl.size(), 3u) << out;
            EXPECT_EQ(l.wdl[0] + l.wdl[1] + l.wdl[2], 1000) << out;
            // Ahead wins more often than it loses, behind the other way round, even alike.
            const int score = std::stoi(l.score.substr(l.score.find(' ') + 1));
            EXPECT_EQ((score > 0) - (score < 0), (l.wdl[0] > l.wdl[2]) - (l.wdl[0] < l.wdl[2])) << out;
        }
        const InfoLine& last = lines.back();
        EXPECT_EQ(c.mate, last.score.rfind("mate ", 0) == 0) << out;
        if (c.mate) {
            EXPECT_EQ(last.wdl, (c.sign > 0 ? std::vector<int>{1000, 0, 0} : std::vector<int>{0, 0, 1000}))
                << out;
        } else if (c.sign != 0) {
            EXPECT_GT(c.sign * (last.wdl[0] - last.wdl[2]), 500) << out;
        }
    }
    EXPECT_EQ(s.exchange("setoption name uci_showwdl value false\n"), "");
    for (const InfoLine& l : infoLines(s.search("position startpos\ngo depth 3\n"))) EXPECT_TRUE(l.wdl.empty());
    EXPECT_TRUE(s.quit());
}

struct SameSearchCase {
    const char* name;
    const char* fen;
    const char* moves;
};

const SameSearchCase SameSearchCases[] = {
    {"start_position_after_four_moves", START_FEN, "e2e4 c7c5 g1f3 d7d6"},
    {"middle_game", "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8", ""},
    {"en_passant_field", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", ""},
};

// The last xboard thinking line of a search: "depth score time nodes move".
std::vector<std::string> lastXboardThinking(const std::string& out) {
    std::vector<std::string> last;
    for (const std::string& l : splitLines(out)) {
        const std::vector<std::string> w = words(l);
        if (w.size() == 5 && std::isdigit(static_cast<unsigned char>(w[0][0]))) last = w;
    }
    return last;
}

TEST_P(UciTest, SameNodesAndMoveAsInXboardMode) {
    for (const SameSearchCase& c : SameSearchCases) {
        SCOPED_TRACE(c.name);
        XboardSession x(GetParam());
        ASSERT_TRUE(x.ok());
        std::string lines = std::string("setboard ") + c.fen + "\nforce\n";
        for (const std::string& m : words(c.moves)) lines += "usermove " + m + "\n";
        const std::string xout = x.exchange(lines + "level 40 100 0\nsd 6\ngo\n");
        const std::vector<std::string> xlast = lastXboardThinking(xout);
        ASSERT_EQ(xlast.size(), 5u) << xout;
        EXPECT_EQ(xlast[0], "6");

        UciSession u(GetParam());
        ASSERT_TRUE(u.ok());
        // MultiPV back at 1 is the search of one line.
        u.exchange("setoption name MultiPV value 4\nsetoption name MultiPV value 1\n");
        const std::string uout = u.search(std::string("position fen ") + c.fen +
                                          (*c.moves ? std::string(" moves ") + c.moves : "") +
                                          "\ngo depth 6\n");
        const std::vector<InfoLine> ulines = infoLines(uout);
        ASSERT_FALSE(ulines.empty()) << uout;
        EXPECT_EQ(ulines.back().depth, 6);
        EXPECT_EQ(std::to_string(ulines.back().nodes), xlast[3]) << xout << uout;
        EXPECT_EQ(ulines.back().move, xlast[4]);
        EXPECT_EQ(bestMove(uout), xlast[4]);
        EXPECT_NE(xout.find("move " + xlast[4] + "\n"), std::string::npos) << xout;
    }
}

TEST_P(UciTest, QuitDuringASearchAnswersAndExits) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    s.engine().send("position startpos\ngo infinite\n");
    s.engine().readFor(200);
    s.engine().send("quit\n");
    const std::string out = s.engine().readToEnd(3000);
    EXPECT_NE(out.find("bestmove "), std::string::npos) << out;
    int status = -1;
    EXPECT_TRUE(s.engine().waitExit(3000, &status));
    EXPECT_EQ(status, 0);
}

// ---- Threads ----

// Every feature of a search with helpers beside it: lines that are legal in turn, MultiPV's ranked
// distinct lines, searchmoves, go mate, Clear Hash.
TEST_P(UciTest, ThreadsKeepEveryFeatureOfTheSearch) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    EXPECT_EQ("", s.exchange("setoption name Threads value 3\n"));
    const std::string fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
    std::string out = s.search("position fen " + fen + "\ngo depth 8\n");
    expectOnlyUciLines(out);
    std::vector<InfoLine> lines = infoLines(out);
    // A depth that a helper finished first is the main search's too, so depths may be passed
    // over, but they only grow, up to the depth asked for.
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_EQ(8, lines.back().depth) << out;
    for (const InfoLine& l : lines) EXPECT_EQ(l.pv.size(), legalInTurn(mirrorOf(fen, {}), l.pv)) << out;
    EXPECT_EQ(bestMove(out), lines.back().move) << out;
    // Nodes count every thread's: never fewer from one iteration to the next.
    for (size_t i = 1; i < lines.size(); i++) {
        EXPECT_GT(lines[i].depth, lines[i - 1].depth) << out;
        EXPECT_GE(lines[i].nodes, lines[i - 1].nodes) << out;
    }

    s.exchange("setoption name MultiPV value 3\n");
    out = s.search("position fen " + fen + "\ngo depth 6\n");
    lines = infoLines(out);
    ASSERT_EQ(18u, lines.size()) << out;
    std::vector<std::string> firsts;
    for (size_t k = 0; k < 3; k++) {
        const InfoLine& l = lines[lines.size() - 3 + k];
        EXPECT_EQ(6, l.depth) << out;
        EXPECT_EQ(int(k) + 1, l.multiPv) << out;
        if (std::find(firsts.begin(), firsts.end(), l.move) == firsts.end()) firsts.push_back(l.move);
    }
    EXPECT_EQ(3u, firsts.size()) << out;
    EXPECT_EQ(bestMove(out), lines[lines.size() - 3].move) << out;
    s.exchange("setoption name MultiPV value 1\nsetoption name Clear Hash\n");

    out = s.search("position fen " + fen + "\ngo depth 6 searchmoves a2a3 h2h3\n");
    for (const InfoLine& l : infoLines(out)) EXPECT_TRUE(l.move == "a2a3" || l.move == "h2h3") << out;
    EXPECT_TRUE(bestMove(out) == "a2a3" || bestMove(out) == "h2h3") << out;

    out = s.search("position fen r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1\ngo mate 3\n", 20000);
    lines = infoLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_EQ("mate 3", lines.back().score) << out;
    EXPECT_EQ("f6a6", bestMove(out)) << out;
    EXPECT_TRUE(s.quit());
}

// What an info line says that does not hang on time: depth, score, nodes and the line.
std::vector<std::string> untimed(const std::string& out) {
    std::vector<std::string> found;
    for (const InfoLine& l : infoLines(out))
        found.push_back(std::to_string(l.depth) + " " + l.score + " " + std::to_string(l.nodes) + " " +
                        joined(l.pv));
    return found;
}

// A search held to a node budget, go nodes or a weaker level, keeps to one thread, so that it is
// the same search whatever the number of threads: the same lines, nodes and moves.
TEST_P(UciTest, NodeBudgetsSearchTheSameOnAnyNumberOfThreads) {
    const std::string searches[] = {
        "position startpos moves e2e4 c7c5 g1f3\ngo nodes 40000\n",
        "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1300\n"
        "setoption name Strength Seed value 77\nposition startpos moves d2d4\ngo wtime 60000 btime 60000\n",
    };
    for (const std::string& lines : searches) {
        SCOPED_TRACE(lines);
        std::string outs[2];
        for (int i = 0; i < 2; i++) {
            UciSession s(GetParam());
            ASSERT_TRUE(s.ok());
            s.exchange("setoption name OwnBook value false\nsetoption name Threads value " +
                       std::string(i == 0 ? "1" : "4") + "\n");
            outs[i] = s.search(lines);
            ASSERT_TRUE(s.ok()) << outs[i];
        }
        EXPECT_FALSE(infoLines(outs[0]).empty()) << outs[0];
        EXPECT_EQ(untimed(outs[0]), untimed(outs[1])) << outs[0] << "----\n" << outs[1];
        EXPECT_EQ(bestMove(outs[0]), bestMove(outs[1]));
    }
}

// Back on one thread after searches on four, a new game searches exactly as a fresh engine does.
TEST_P(UciTest, BackOnOneThreadTheSearchIsTheOneThreadSearch) {
    const std::string search = "position startpos moves e2e4 e7e5 g1f3\ngo depth 7\n";
    UciSession fresh(GetParam());
    ASSERT_TRUE(fresh.ok());
    const std::string alone = fresh.search(search);
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    s.exchange("setoption name Threads value 4\n");
    const std::string shared = s.search(search);
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {"e2e4", "e7e5", "g1f3"}), bestMove(shared))) << shared;
    s.exchange("setoption name Threads value 1\nucinewgame\n");
    const std::string again = s.search(search);
    EXPECT_FALSE(untimed(alone).empty()) << alone;
    EXPECT_EQ(untimed(alone), untimed(again)) << alone << "----\n" << again;
    EXPECT_EQ(bestMove(alone), bestMove(again));
    EXPECT_TRUE(s.quit());
}

// The stop reaches every thread at once: bestmove comes as soon as with one thread.
TEST_P(UciTest, StopEndsASearchOnEightThreadsAtOnce) {
    UciSession s(GetParam());
    ASSERT_TRUE(s.ok());
    s.exchange("setoption name Threads value 8\n");
    s.engine().send("position startpos\ngo infinite\n");
    s.engine().readFor(500);
    const long long start = monotonicMilliseconds();
    const std::string out = s.search("stop\n", 2000);
    EXPECT_LT(monotonicMilliseconds() - start, 200 * timeoutScale()) << out;
    EXPECT_TRUE(isLegal(mirrorOf(START_FEN, {}), bestMove(out))) << out;
    EXPECT_TRUE(s.quit());
}

// ---- Sessions as interfaces drive them: bursts, the end of the input, odd go lines ----

// One write to the engine, and what must follow it.
struct UciStep {
    std::string send;
    int bestmoves;     // then this many bestmove lines in all since the session began...
    int withinMs;      // ...within this time
    int quietMs;       // and then none more for this long (0: not looked at)
};

enum SessionEnd {
    ENDS_BY_QUIT,     // quit is sent after the last step
    ENDS_BY_CLOSING,  // the engine's input is closed after the last step, as a crashed interface leaves it
};

struct UciSessionCase {
    const char* name;
    std::vector<UciStep> steps;
    SessionEnd end;
    std::vector<std::string> says;  // info strings that must be among the output
    const char* replies;            // the bestmove (B) and readyok (R) lines in order; nullptr: any
};

// The position each go of the input searches, in order: the one of the last position line
// before it, the start position before any.
std::vector<MirrorGame> positionsOfGos(const std::string& input) {
    std::vector<MirrorGame> found;
    MirrorGame current = mirrorOf(START_FEN, {});
    for (const std::string& line : splitLines(input)) {
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (w[0] == "go") found.push_back(current);
        if (w[0] != "position" || w.size() < 2) continue;
        size_t i = 2;
        std::string fen = START_FEN;
        if (w[1] == "fen") {
            fen.clear();
            for (; i < w.size() && w[i] != "moves"; i++) fen += (fen.empty() ? "" : " ") + w[i];
        }
        std::vector<std::string> moves;
        if (i < w.size() && w[i] == "moves") moves.assign(w.begin() + long(i) + 1, w.end());
        current = mirrorOf(fen, moves);
    }
    return found;
}

// before, a NUL byte, then after.
std::string withNul(const std::string& before, const std::string& after) {
    return before + std::string(1, '\0') + after;
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; i++) out += text;
    return out;
}

const std::vector<UciSessionCase>& sessionCases() {
    static const std::vector<UciSessionCase> cases = {
        // A stop or ponderhit ends or frees only the search it follows.
        {"stop_in_a_burst_is_for_its_own_search",
         {{"position startpos\ngo infinite\nstop\nposition startpos moves e2e4\ngo infinite\nstop\n",
           2, 20000, 500}},
         ENDS_BY_QUIT, {}, nullptr},
        {"ponderhit_in_a_burst_is_for_its_own_search",
         {{"position startpos moves e2e4 e7e5\ngo ponder wtime 2000 btime 2000\nstop\n"
           "position startpos moves e2e4 c7c5\ngo ponder wtime 2000 btime 2000\nponderhit\n",
           2, 2000, 0}},
         ENDS_BY_QUIT, {}, nullptr},
        {"isready_behind_the_next_go_is_answered_in_its_search",
         {{"position startpos\ngo movetime 300\nposition startpos moves d2d4\ngo infinite\nisready\n",
           1, 20000, 500},
          {"stop\n", 2, 20000, 0}},
         ENDS_BY_QUIT, {}, "BRB"},
        {"quit_behind_later_searches_stops_them_all",
         {{"position startpos\ngo infinite\nposition startpos moves e2e4\ngo depth 60\n"
           "go ponder\nquit\n",
           3, 20000, 0}},
         ENDS_BY_QUIT, {}, nullptr},
        // No number of waiting lines ends a search.
        {"seventy_lines_wait_without_ending_go_infinite",
         {{"position startpos\ngo infinite\n" + repeated("debug off\n", 70), 0, 0, 1000},
          {"stop\n", 1, 20000, 0}},
         ENDS_BY_QUIT, {}, nullptr},
        // The end of the input in every state: the search stops at once and answers.
        {"end_of_input_idle", {{"position startpos\n", 0, 0, 0}}, ENDS_BY_CLOSING, {}, nullptr},
        {"end_of_input_in_a_search_with_a_limit",
         {{"position startpos\ngo depth 60\n", 0, 0, 300}}, ENDS_BY_CLOSING, {}, nullptr},
        {"end_of_input_in_go_infinite", {{"position startpos\ngo infinite\n", 0, 0, 300}},
         ENDS_BY_CLOSING, {}, nullptr},
        {"end_of_input_in_go_ponder",
         {{"position startpos moves e2e4 e7e5\ngo ponder wtime 60000 btime 60000\n", 0, 0, 300}},
         ENDS_BY_CLOSING, {}, nullptr},
        {"end_of_input_waiting_for_stop",
         {{"position startpos\ngo infinite depth 1\n", 0, 0, 300}}, ENDS_BY_CLOSING, {}, nullptr},
        // With helpers still searching, and with helpers waiting for a search.
        {"end_of_input_in_go_infinite_on_eight_threads",
         {{"setoption name Threads value 8\nposition startpos\ngo infinite\n", 0, 0, 300}}, ENDS_BY_CLOSING,
         {}, nullptr},
        {"end_of_input_on_eight_idle_threads",
         {{"setoption name Threads value 8\nposition startpos\ngo depth 3\n", 1, 20000, 0}}, ENDS_BY_CLOSING,
         {}, nullptr},
        {"end_of_input_behind_a_burst",
         {{"position startpos\ngo infinite\nstop\nposition startpos moves e2e4\ngo depth 60\n"
           "go infinite\n",
           0, 0, 0}},
         ENDS_BY_CLOSING, {}, nullptr},
        // Odd go lines: the number that cannot be read is told and left out, the rest stands.
        {"go_before_any_position_searches_the_start_position", {{"go depth 3\n", 1, 20000, 0}},
         ENDS_BY_QUIT, {}, nullptr},
        {"unreadable_numbers_are_left_out",
         {{"position startpos\ngo wtime 99999999999999999999999 btime 1000 depth 2\n"
           "go movestogo -1 depth 2\ngo depth -1 movetime 200\ngo winc 1.5 depth 2\n"
           "go nodes 5000 depth\ngo depth movetime 200\ngo wtime soon btime 1000\n",
           7, 20000, 0}},
         ENDS_BY_QUIT,
         {"go: wtime needs a number, not: 99999999999999999999999; left out",
          "go: movestogo needs a number, not: -1; left out",
          "go: depth needs a number, not: -1; left out",
          "go: winc needs a number, not: 1.5; left out",
          "go: depth needs a number, not: (nothing); left out",
          "go: wtime needs a number, not: soon; left out"},
         nullptr},
        {"only_the_other_sides_clock_is_a_short_search",
         {{"position startpos moves e2e4\ngo wtime 2000 winc 100\n", 1, 20000, 0},
          {"position startpos\ngo btime 600000 binc 5000\n", 2, 20000, 0}},
         ENDS_BY_QUIT, {}, nullptr},
        // A NUL byte neither ends a line nor joins it to the next; spaces and tabs before a
        // command word are skipped.
        {"nul_bytes",
         {{withNul("position startpos\nisready", "\ngo depth 1\n"), 1, 20000, 0},
          {withNul("position startpos moves e2e4\ngo in", "finite\n"), 1, 0, 300},
          {withNul("st", "op\n"), 2, 20000, 0}},
         ENDS_BY_QUIT, {}, "RBB"},
        // Helpers searching beside the main search: every way a search ends reaches them all,
        // and the number of threads changes between searches, up and down.
        {"threads_stop_ponderhit_and_quit_behind_searches",
         {{"setoption name Threads value 4\nposition startpos\ngo infinite\n", 0, 0, 300},
          {"stop\n", 1, 20000, 0},
          {"position startpos moves e2e4 e7e5\ngo ponder wtime 2000 btime 2000\n", 1, 0, 300},
          {"ponderhit\n", 2, 20000, 0},
          {"position startpos\ngo infinite\nposition startpos moves e2e4\ngo depth 60\nquit\n", 4,
           20000, 0}},
         ENDS_BY_QUIT, {}, nullptr},
        {"threads_end_of_input_in_go_infinite",
         {{"setoption name Threads value 3\nposition startpos\ngo infinite\n", 0, 0, 300}},
         ENDS_BY_CLOSING, {}, nullptr},
        {"threads_up_and_down_between_searches",
         {{"setoption name Threads value 4\nposition startpos\ngo depth 6\n", 1, 20000, 0},
          {"setoption name Threads value 1\ngo depth 6\nsetoption name Threads value 3\ngo depth 6\n"
           "setoption name Threads value 2\nposition startpos moves d2d4\ngo infinite\n",
           3, 20000, 300},
          {"stop\nsetoption name Threads value 0\nsetoption name Threads value 129\n"
           "setoption name Threads value some\nsetoption name Threads\nisready\n", 4, 20000, 0}},
         ENDS_BY_CLOSING,
         {"Threads takes a number of threads from 1 to 128, not: 0",
          "Threads takes a number of threads from 1 to 128, not: 129",
          "Threads takes a number of threads from 1 to 128, not: some",
          "Threads takes a number of threads from 1 to 128, not: (no value)"},
         // isready behind stop is answered by the search it stops, before its bestmove.
         "BBBRB"},
        {"blanks_before_command_words",
         {{"   isready\n\tposition startpos moves e2e4\n \t go depth 2\n", 1, 20000, 0},
          {"  position startpos\n\tgo infinite\n", 1, 0, 300},
          {"   stop\n", 2, 20000, 0},
          {"position startpos moves e2e4 e7e5\n go ponder wtime 2000 btime 2000\n", 2, 0, 300},
          {"\tponderhit\n", 3, 20000, 0}},
         ENDS_BY_QUIT, {}, "RBBB"},
    };
    return cases;
}

class UciSessionTest : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, UciSessionTest,
    ::testing::Combine(BothPrograms(), ::testing::Range(0, int(sessionCases().size()))),
    [](const ::testing::TestParamInfo<std::tuple<const char*, int>>& test) {
        const std::string path = std::get<0>(test.param);
        return path.substr(path.find_last_of('/') + 1) + "_" +
               sessionCases()[size_t(std::get<1>(test.param))].name;
    });

TEST_P(UciSessionTest, EveryGoIsAnsweredLegallyAndTheRunEnds) {
    const UciSessionCase& c = sessionCases()[size_t(std::get<1>(GetParam()))];
    UciSession s(std::get<0>(GetParam()));
    ASSERT_TRUE(s.ok());
    EngineProcess& engine = s.engine();
    std::string input, out;
    for (const UciStep& step : c.steps) {
        input += step.send;
        ASSERT_TRUE(engine.send(step.send));
        if (step.bestmoves > 0) {
            const long long deadline = monotonicMilliseconds() + step.withinMs * timeoutScale();
            while (countOccurrences(out, "bestmove ") < step.bestmoves &&
                   monotonicMilliseconds() < deadline)
                out += engine.readUntil("bestmove ", int(deadline - monotonicMilliseconds()) /
                                                          timeoutScale() + 1);
            out += engine.readUntil("\n", 2000);
            ASSERT_EQ(countOccurrences(out, "bestmove "), step.bestmoves)
                << "after sending\n" << step.send << "the output is\n" << out;
        }
        if (step.quietMs > 0) {
            out += engine.readFor(step.quietMs);
            EXPECT_EQ(countOccurrences(out, "bestmove "), step.bestmoves)
                << "a search answered by itself after\n" << step.send << out;
        }
    }
    const long long endSent = monotonicMilliseconds();
    if (c.end == ENDS_BY_QUIT)
        engine.send("quit\n");
    else
        engine.closeInput();
    bool closed = false;
    out += engine.readToEnd(5000, &closed);
    int status = -1;
    EXPECT_TRUE(closed && engine.waitExit(1000, &status)) << "the engine did not exit\n" << out;
    EXPECT_EQ(status, 0);
    // A loaded machine may be slow, but not by seconds: the search stops at once.
    EXPECT_LT(monotonicMilliseconds() - endSent, 3000 * timeoutScale()) << out;

    expectOnlyUciLines(out);
    const std::vector<MirrorGame> positions = positionsOfGos(input);
    const std::vector<std::string> moves = bestMoves(out);
    ASSERT_EQ(moves.size(), positions.size()) << "every go gets one bestmove\n" << out;
    for (size_t i = 0; i < moves.size(); i++)
        EXPECT_TRUE(isLegal(positions[i], moves[i])) << "bestmove " << i + 1 << "\n" << out;
    const std::vector<std::string> told = infoStrings(out);
    for (const std::string& says : c.says)
        EXPECT_NE(std::find(told.begin(), told.end(), says), told.end()) << says << "\n" << out;
    if (c.replies) {
        std::string replies;
        for (const std::string& l : splitLines(out)) {
            if (l.rfind("bestmove ", 0) == 0) replies += "B";
            if (l == "readyok") replies += "R";
        }
        EXPECT_EQ(replies, c.replies) << out;
    }
}

}  // namespace
