// A game kept beside the engine's, in the test program, from the engine core's own board code:
// set up afresh and replayed move by move, to compare with what the engine prints.
#pragma once

#include <string>
#include <vector>

#include "board/types.h"

struct MirrorGame {
    Position pos;
    PieceMap pieceMap;
    Colour side;
    Move lastMove;  // after setup the double push its en-passant field stands for, 0 for none
    int ply;
};

// Builds the board tables once per test program.
void initMirrorTables();

// Sets the game up from a FEN (without the word setboard); false when it is not usable.
bool setupMirror(MirrorGame& game, const std::string& fen);

// Plays the move given as coordinate text when it is legal by the rules of chess.
bool playMirrorMove(MirrorGame& game, const std::string& text);

// Every legal move by the rules of chess, as text (promotions to all four pieces).
std::vector<std::string> rulesMoveTexts(MirrorGame& game);

// The moves of the engine core's legal-move generator for the position, as text.
std::vector<std::string> generatorMoveTexts(MirrorGame& game);

// The nine-line board diagram the engine prints for this position.
std::string mirrorDiagram(const MirrorGame& game);
