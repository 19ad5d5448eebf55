// PGN games: read from a file's text (tags, movetext with comments, variations and NAGs) and
// written back in export form. Text is kept byte for byte (Latin-1 and UTF-8 alike); what the
// reader cannot read is kept as it stood, so a game is never lost.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "analysis/board.h"

enum class PgnKind {
    MOVE,       // a move as written (suffix annotations split off into suffixNag)
    NAG,        // $N
    COMMENT,    // {...} or ; to the end of the line
    VARIATION,  // ( ... )
    UNKNOWN,    // a token that is no part of movetext, kept as it stood
};

struct PgnItem {
    PgnKind kind = PgnKind::UNKNOWN;
    std::string text;       // MOVE: the move without its suffix; COMMENT: the text; UNKNOWN: as read
    int nag = 0;            // NAG: its number; MOVE: the suffix's NAG (!, ?, ...), 0 for none
    bool restOfLine = false;  // COMMENT read as ; ...
    int line = 0;           // line in the file
    std::vector<PgnItem> variation;  // VARIATION: its movetext

    // Filled in when the moves are played (playGameMoves): the move, and where it stands.
    Move move = 0;
    int moveNumber = 0;
    Colour side = WHITE;
    std::string san;  // the move in SAN as it is written back
};

struct PgnGame {
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<PgnItem> moves;  // the main line
    std::string result = "*";    // the termination token; "*" when the game had none
    int line = 0;                // the line the game begins on
    int index = 0;               // 1 for the file's first game
    std::string readError;       // a fault in the movetext's structure (an unclosed comment, ...)
    int readErrorLine = 0;
};

// Every game of the text, in order. Escape lines (% in the first column) are passed over.
std::vector<PgnGame> readPgn(const std::string& text);

// The value of a tag, "" when it is missing.
std::string tagValue(const PgnGame& game, const std::string& name);
// Sets a tag, replacing its value where it is already there, else adding it at the end.
void setTag(PgnGame& game, const std::string& name, const std::string& value);

enum class PgnVariant { STANDARD, CHESS960, OTHER };
PgnVariant gameVariant(const PgnGame& game);

// Where a game's main line could not be played: the item's index in game.moves, -1 for none.
struct PlayFault {
    int item = -1;
    int line = 0;
    std::string message;  // "12... Nf7 is not legal here"
};

// Sets up the start (the FEN tag, or the standard start) and plays the main line, filling each
// move item's move, number and side, and the variations' as far as they are legal. Returns false
// with the fault when the start or a main-line move cannot be used; the items after it are left
// unplayed.
bool playGameMoves(PgnGame& game, GameBoard& start, PlayFault& fault);

// The game in export form: the tags, a blank line, the movetext in lines of at most 79
// characters, the result, and a blank line.
std::string writePgn(const PgnGame& game);

// "game 3 (Smith - Jones, round 2)": how messages name a game.
std::string gameTitle(const PgnGame& game);
