// Whole games against a random mover, and a game longer than the key history.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "e2e/engine_programs.h"
#include "e2e/game_mirror.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The game set up afresh from the start position and the moves played so far.
MirrorGame replayed(const std::string& fen, const std::vector<std::string>& moves) {
    MirrorGame game;
    EXPECT_TRUE(setupMirror(game, fen));
    for (const std::string& m : moves) EXPECT_TRUE(playMirrorMove(game, m)) << m;
    return game;
}

std::string lastLineStartingWith(const std::string& out, const std::string& prefix) {
    std::string found;
    for (const std::string& l : splitLines(out))
        if (l.rfind(prefix, 0) == 0) found = l;
    return found;
}

// Every move the engine's generator lists is legal by the rules; the rules add only
// under-promotions and castling the generator is stricter about.
void expectGeneratorWithinRules(MirrorGame& game) {
    const std::vector<std::string> rules = rulesMoveTexts(game);
    const std::vector<std::string> generated = generatorMoveTexts(game);
    for (const std::string& m : generated) EXPECT_TRUE(contains(rules, m)) << m;
    for (const std::string& m : rules) {
        if (contains(generated, m)) continue;
        const bool underPromotion = m.size() == 5 && m[4] != 'q';
        const bool castling = (m == "e1g1" || m == "e1c1" || m == "e8g8" || m == "e8c8") &&
                              game.pieceMap[makeSquare(4, m[1] - '1')] == KING;
        EXPECT_TRUE(underPromotion || castling) << "the generator misses " << m;
    }
}

class RandomGameTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { initMirrorTables(); }

    // One game of at most maxPlies: the random mover against the engine, which plays white when
    // engineWhite. Returns the plies played.
    int playGame(unsigned seed, bool engineWhite, int maxPlies, const std::string& settings) {
        std::mt19937 random(seed);
        XboardSession s(GetParam());
        EXPECT_TRUE(s.ok());
        if (!s.ok()) return 0;
        std::vector<std::string> moves;
        s.exchange("new\n" + settings);
        if (engineWhite) {
            const std::string out = s.exchange("go\n");
            const std::string line = lastLineStartingWith(out, "move ");
            MirrorGame game = replayed(START_FEN, moves);
            EXPECT_TRUE(contains(generatorMoveTexts(game), line.substr(5))) << out;
            moves.push_back(line.substr(5));
        }
        while (int(moves.size()) < maxPlies) {
            MirrorGame game = replayed(START_FEN, moves);
            expectGeneratorWithinRules(game);
            const std::vector<std::string> choices = rulesMoveTexts(game);
            if (choices.empty()) break;  // the random mover is mated or stalemated
            const std::string user = choices[random() % choices.size()];
            moves.push_back(user);
            game = replayed(START_FEN, moves);
            const std::string out = s.exchange("usermove " + user + "\n");
            const std::vector<std::string> lines = splitLines(out);
            std::string userDiagram;
            for (size_t i = 0; i < 9 && i < lines.size(); i++) userDiagram += lines[i] + "\n";
            EXPECT_EQ(userDiagram, mirrorDiagram(game)) << "after " << user;
            const std::vector<std::string> replies = generatorMoveTexts(game);
            if (replies.empty()) {
                // The engine is mated or stalemated: it prints nothing more.
                EXPECT_EQ(out, userDiagram);
                break;
            }
            const std::string line = lastLineStartingWith(out, "move ");
            const std::string reply = line.size() > 5 ? line.substr(5) : "";
            if (!contains(replies, reply)) {
                ADD_FAILURE() << "engine played '" << reply << "' after " << user << "\n" << out;
                break;
            }
            moves.push_back(reply);
            game = replayed(START_FEN, moves);
            // The diagram after the engine's move stands just before the move line.
            const size_t at = out.rfind("###ABCDEFGH###");
            EXPECT_EQ(out.substr(at, out.find("move ", at) - at), mirrorDiagram(game))
                << "after " << reply;
            if (::testing::Test::HasFailure()) break;
        }
        EXPECT_TRUE(s.quit());
        return int(moves.size());
    }
};

INSTANTIATE_TEST_SUITE_P(Programs, RandomGameTest, BothPrograms(), ProgramName);

TEST_P(RandomGameTest, GamesAgainstARandomMoverStayLegal) {
    // The engine at a few strengths: a weaker engine gives the random mover longer games. Under a
    // second a move of level gives a budget of nothing: the move chosen before the first iteration.
    const char* const settings[] = {"level 40 1 0\nsd 3\n", "level 40 1 0\nsd 1\n", "level 40 0:30 0\n"};
    int plies = 0;
    for (unsigned game = 0; game < 9; game++)
        plies += playGame(game + 1, game % 2 == 1, 150, settings[game % 3]);
    RecordProperty("plies", plies);
    EXPECT_GT(plies, 200);
}

TEST_P(RandomGameTest, GameLongerThanTheKeyHistoryPlaysOn) {
    XboardSession s(GetParam());
    ASSERT_TRUE(s.ok());
    // 1200 plies of knights going out and back, entered in force mode, then the engine plays.
    const std::vector<std::string> cycle = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::vector<std::string> moves;
    std::string lines = "new\nforce\n";
    for (int i = 0; i < 1200; i++) {
        moves.push_back(cycle[i % 4]);
        lines += "usermove " + cycle[i % 4] + "\n";
    }
    const std::string out = s.exchange(lines);
    ASSERT_EQ(out.find("Illegal"), std::string::npos);
    ASSERT_EQ(countOccurrences(out, "###ABCDEFGH###"), 1201);
    s.exchange("level 40 1 0\nsd 4\n");
    const std::string go = s.exchange("go\n");
    MirrorGame game = replayed(START_FEN, moves);
    const std::string line = lastLineStartingWith(go, "move ");
    ASSERT_TRUE(contains(generatorMoveTexts(game), line.substr(line.size() > 5 ? 5 : 0))) << go;
    moves.push_back(line.substr(5));
    // A few more moves each way, the engine answering.
    std::mt19937 random(7);
    for (int i = 0; i < 10; i++) {
        game = replayed(START_FEN, moves);
        const std::vector<std::string> choices = rulesMoveTexts(game);
        ASSERT_FALSE(choices.empty());
        const std::string user = choices[random() % choices.size()];
        moves.push_back(user);
        const std::string reply = s.exchange("usermove " + user + "\n");
        game = replayed(START_FEN, moves);
        const std::string answer = lastLineStartingWith(reply, "move ");
        ASSERT_TRUE(contains(generatorMoveTexts(game), answer.substr(answer.size() > 5 ? 5 : 0)))
            << reply;
        moves.push_back(answer.substr(5));
        game = replayed(START_FEN, moves);
        const size_t at = reply.rfind("###ABCDEFGH###");
        EXPECT_EQ(reply.substr(at, reply.find("move ", at) - at), mirrorDiagram(game));
    }
    EXPECT_TRUE(s.quit());
}

}  // namespace
