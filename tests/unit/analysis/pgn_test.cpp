// PGN read and written back: tags, comments of both kinds, nested variations, NAGs, escapes,
// results, set-up positions, text in any encoding, and the faults a file can hold.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/board.h"
#include "analysis/pgn.h"

namespace {

class PgnTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAnalysisTables(); }
};

// The structure of a line as text: moves by their SAN, NAGs, comments with their blanks
// collapsed, variations in brackets; what must survive a round trip.
std::string shape(const std::vector<PgnItem>& items) {
    std::string out;
    for (const PgnItem& item : items) {
        switch (item.kind) {
        case PgnKind::MOVE:
            // A suffix (Nf3!) is written back as its NAG (Nf3 $1): the same mark.
            out += (item.san.empty() ? "?" + item.text : item.san) + " ";
            if (item.nag) out += "$" + std::to_string(item.nag) + " ";
            break;
        case PgnKind::NAG: out += "$" + std::to_string(item.nag) + " "; break;
        case PgnKind::COMMENT: {
            std::istringstream words(item.text);
            std::string w, text;
            while (words >> w) text += (text.empty() ? "" : " ") + w;
            out += "{" + text + "} ";
            break;
        }
        case PgnKind::VARIATION: out += "(" + shape(item.variation) + ") "; break;
        case PgnKind::UNKNOWN: out += "<" + item.text + "> "; break;
        }
    }
    return out;
}

std::string gameShape(PgnGame& game) {
    GameBoard start;
    PlayFault fault;
    playGameMoves(game, start, fault);
    std::string tags;
    for (const auto& t : game.tags) tags += t.first + "=" + t.second + ";";
    return tags + "\n" + shape(game.moves) + game.result;
}

const char* const Sample =
    "% an escape line, passed over\n"
    "[Event \"Caf\xc3\xa9 \\\"Open\\\"\"]\n"
    "[White \"M\xfcller\"]\n"
    "[Black \"Jones\"]\n"
    "[Result \"1-0\"]\n"
    "\n"
    "1. e4 {Best by test} e5 2. Nf3 $1 (2. f4!? exf4 (2... d5 3. exd5) 3. Nf3) 2... Nc6 ; rest\n"
    "3. Bb5?! a6 4.Ba4 4...Nf6 5. O-O ! 1-0\n"
    "\n"
    "[Event \"second\"]\n"
    "[SetUp \"1\"]\n"
    "[FEN \"4k3/P7/8/8/8/8/8/4K3 w - - 0 60\"]\n"
    "\n"
    "60. a8=N Kd7 *\n";

TEST_F(PgnTest, ReadsTagsCommentsVariationsAndNags) {
    std::vector<PgnGame> games = readPgn(Sample);
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(tagValue(games[0], "Event"), "Caf\xc3\xa9 \"Open\"");
    EXPECT_EQ(tagValue(games[0], "White"), "M\xfcller");
    EXPECT_EQ(games[0].result, "1-0");
    EXPECT_EQ(games[0].line, 2);
    EXPECT_EQ(gameShape(games[0]),
              "Event=Caf\xc3\xa9 \"Open\";White=M\xfcller;Black=Jones;Result=1-0;\n"
              "e4 {Best by test} e5 Nf3 $1 (f4 $5 exf4 (d5 exd5 ) Nf3 ) Nc6 {rest} Bb5 $6 a6 "
              "Ba4 Nf6 O-O $1 1-0");
    EXPECT_EQ(games[1].line, 10);
    EXPECT_EQ(gameShape(games[1]), "Event=second;SetUp=1;FEN=4k3/P7/8/8/8/8/8/4K3 w - - 0 60;\n"
                                   "a8=N Kd7 *");
}

TEST_F(PgnTest, WritesExportFormThatReadsBackTheSame) {
    std::vector<PgnGame> games = readPgn(Sample);
    GameBoard start;
    PlayFault fault;
    ASSERT_TRUE(playGameMoves(games[0], start, fault)) << fault.message;
    const std::string written = writePgn(games[0]);
    EXPECT_NE(written.find("1. e4 { Best by test } 1... e5 2. Nf3 $1 (2. f4 $5 exf4 (2... d5 3. exd5) 3.\n"
                           "Nf3) 2... Nc6 ; rest\n3. Bb5 $6"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("5. O-O $1 1-0\n\n"), std::string::npos) << written;
    std::vector<PgnGame> again = readPgn(written);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(gameShape(again[0]), gameShape(games[0]));
    // A set-up game starting with black: its first move has its number.
    std::vector<PgnGame> black = readPgn("[FEN \"4k3/8/8/8/8/8/8/R3K3 b - - 3 20\"]\n\n20... Kd7 21. Ra7+ *\n");
    ASSERT_TRUE(playGameMoves(black[0], start, fault));
    EXPECT_NE(writePgn(black[0]).find("20... Kd7 21. Ra7+ *"), std::string::npos);
}

TEST_F(PgnTest, LongLinesWrapAndCommentsWithABraceStayReadable) {
    std::string moves = "[Event \"long\"]\n\n";
    for (int i = 0; i < 20; ++i) moves += "Nf3 Nf6 Ng1 Ng8 ";
    moves += "*";
    std::vector<PgnGame> games = readPgn(moves);
    ASSERT_EQ(games.size(), 1u);
    PgnItem brace;
    brace.kind = PgnKind::COMMENT;
    brace.text = "left } right";
    games[0].moves.push_back(brace);
    const std::string written = writePgn(games[0]);
    std::istringstream lines(written);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 79u) << line;
    std::vector<PgnGame> again = readPgn(written);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(gameShape(again[0]), gameShape(games[0]));
}

struct FaultCase {
    const char* pgn;
    const char* message;
    int line;
};

TEST_F(PgnTest, NamesTheFirstFaultOfTheMainLine) {
    const FaultCase cases[] = {
        {"[White \"Smith\"]\n[Black \"Jones\"]\n\n1. e4 e5\n2. Nf3 Nf7 *\n", "2... Nf7 is not legal here", 5},
        {"1. e4 e5 2. Qh5 Ke7 3. Zz9 *\n", "3. Zz9 is not a move", 1},
        {"1. e4 e5 2. @@ Nc6 *\n", "'@@' is not a move", 1},
        {"1. Nf3 Nf6 2. d3 d6 3. Nd2 *\n", "3. Nd2 is ambiguous here", 1},
        {"1. e4 {never closed\n2. e5 *\n", "a comment is not closed", 1},
        {"1. e4 (1. d4 d5\n", "a variation is not closed", 2},
        {"[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n1. e4 *\n", "the FEN '8/8/8/8/8/8/8/8 w - - 0 1' is not a position", 1},
        {"[Variant \"crazyhouse\"]\n1. e4 *\n", "the variant 'crazyhouse' is not annotated", 1},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.pgn);
        std::vector<PgnGame> games = readPgn(c.pgn);
        ASSERT_EQ(games.size(), 1u);
        GameBoard start;
        PlayFault fault;
        EXPECT_FALSE(playGameMoves(games[0], start, fault));
        EXPECT_EQ(fault.message, c.message);
        EXPECT_EQ(fault.line, c.line);
        // Whatever it holds, the game is written back with every token.
        const std::string written = writePgn(games[0]);
        EXPECT_FALSE(written.empty());
    }
}

// A Chess960 game is played from its FEN's layout: both sides castle short with the rook standing
// still on the f-file.
TEST_F(PgnTest, PlaysAChess960GameFromItsLayout) {
    std::vector<PgnGame> games = readPgn(
        "[Variant \"fischerandom\"]\n[SetUp \"1\"]\n"
        "[FEN \"rnbbkrqn/pppppppp/8/8/8/8/PPPPPPPP/RNBBKRQN w KQkq - 0 1\"]\n\n"
        "1. g3 g6 2. Qg2 Qg7 3. O-O 0-0 *\n");
    ASSERT_EQ(games.size(), 1u);
    GameBoard board;
    PlayFault fault;
    ASSERT_TRUE(playGameMoves(games[0], board, fault)) << fault.message;
    EXPECT_TRUE(board.chess960);
    std::string sans;
    for (const PgnItem& item : games[0].moves) {
        if (item.kind != PgnKind::MOVE) continue;
        sans += item.san + " ";
        playMove(board, item.move);
    }
    EXPECT_EQ(sans, "g3 g6 Qg2 Qg7 O-O O-O ");
    EXPECT_EQ(boardFen(board), "rnbb1rkn/ppppppqp/6p1/8/8/6P1/PPPPPPQP/RNBB1RKN w - - 4 4");
}

TEST_F(PgnTest, TagsNameTheGame) {
    std::vector<PgnGame> games =
        readPgn("[White \"Smith\"]\n[Black \"Jones\"]\n[Round \"4\"]\n*\n[White \"A\"]\n[Round \"?\"]\n*\n"
                "[White \"\"Socrates Expert\"\"]\n*\n");
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(gameTitle(games[0]), "game 1 (Smith - Jones, round 4)");
    EXPECT_EQ(gameTitle(games[1]), "game 2 (A - ?)");
    // Quotes left unescaped inside a value, as some files have them.
    EXPECT_EQ(tagValue(games[2], "White"), "\"Socrates Expert\"");
}

// Every game of PyChess's lesson and puzzle files, with their comments and variations, reads
// back the same from what is written.
TEST_F(PgnTest, PyChessLearnFilesRoundTrip) {
    const std::string root = "/usr/share/pychess/learn";
    std::vector<std::string> files;
    for (const char* sub : {"/lessons", "/puzzles", "/lectures"}) {
        DIR* dir = opendir((root + sub).c_str());
        if (!dir) continue;
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pgn") == 0)
                files.push_back(root + sub + "/" + name);
        }
        closedir(dir);
    }
    if (files.empty()) GTEST_SKIP() << "no PGN files under " << root;
    size_t total = 0, played = 0;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<PgnGame> games = readPgn(text.str());
        std::string written;
        std::vector<std::string> shapes;
        for (PgnGame& g : games) {
            GameBoard start;
            PlayFault fault;
            if (playGameMoves(g, start, fault)) ++played;
            shapes.push_back(gameShape(g));
            written += writePgn(g);
        }
        std::vector<PgnGame> again = readPgn(written);
        ASSERT_EQ(again.size(), games.size()) << file;
        for (size_t i = 0; i < games.size(); ++i)
            ASSERT_EQ(gameShape(again[i]), shapes[i]) << file << " game " << i + 1;
        total += games.size();
    }
    EXPECT_GT(total, 100u);
    std::printf("%zu games in %zu files, %zu played to the end\n", total, files.size(), played);
}

}  // namespace
