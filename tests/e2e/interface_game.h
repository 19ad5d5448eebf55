// The interface's side of an xboard game, for the end-to-end tests: the game the interface holds,
// kept with the engine core's own board code, and what the engine's output says.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/engine_programs.h"
#include "e2e/game_mirror.h"

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

inline bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The text of every "move X" line of out.
inline std::vector<std::string> moveLines(const std::string& out) {
    std::vector<std::string> moves;
    for (const std::string& l : splitLines(out))
        if (l.rfind("move ", 0) == 0) moves.push_back(l.substr(5));
    return moves;
}

// The last board diagram of out (its nine lines), or "" when there is none.
inline std::string lastDiagram(const std::string& out) {
    const size_t at = out.rfind("###ABCDEFGH###\n");
    if (at == std::string::npos) return "";
    size_t end = at;
    for (int i = 0; i < 9 && end != std::string::npos; i++) {
        end = out.find('\n', end);
        if (end != std::string::npos) end++;
    }
    return end == std::string::npos ? "" : out.substr(at, end - at);
}

// The interface's game, replayed from its setup after every take-back: what the engine must hold.
class InterfaceGame {
public:
    void setUp(const std::string& fen) {
        fen_ = fen;
        moves_.clear();
        ASSERT_TRUE(setupMirror(game_, fen));
    }
    // Plays the first of the alternatives (a|b|...) that is legal; * is the first legal move.
    std::string play(const std::string& alternatives) {
        size_t start = 0;
        for (;;) {
            const size_t bar = alternatives.find('|', start);
            std::string text = alternatives.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            if (text == "*") text = generatorMoveTexts(game_).front();
            if (playMirrorMove(game_, text)) {
                moves_.push_back(text);
                return text;
            }
            if (bar == std::string::npos) return "";
            start = bar + 1;
        }
    }
    // Takes back plies moves; returns the last one taken back.
    std::string takeBack(int plies) {
        std::string last;
        for (int i = 0; i < plies && !moves_.empty(); i++) {
            last = moves_.back();
            moves_.pop_back();
        }
        const std::vector<std::string> keep = moves_;
        setUp(fen_);
        for (const std::string& m : keep) play(m);
        return last;
    }
    bool isLegal(const std::string& move) { return contains(generatorMoveTexts(game_), move); }
    std::string diagram() const { return mirrorDiagram(game_); }

private:
    std::string fen_;
    std::vector<std::string> moves_;
    MirrorGame game_;
};

// The deepest depth of the thinking lines of out (iteration and fail-high lines alike), 0 for none.
inline int deepestLine(const std::string& out) {
    int depth = 0;
    for (const std::string& l : splitLines(out))
        if (!l.empty() && l[0] >= '1' && l[0] <= '9') depth = std::max(depth, std::stoi(l));
    return depth;
}
