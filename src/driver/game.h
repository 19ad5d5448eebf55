// The game: the one position and its history, owned by the driver and lent to the searches.
#pragma once

#include "board/types.h"

constexpr int HISTORY_SIZE = 1088;

extern Position GamePosition;
extern PieceMap GamePieceMap;
extern int GamePly;                  // moves played since `new` or `setboard`
extern Key HashHistory[HISTORY_SIZE];  // the key of every position of the game and search, by ply

constexpr const char* START_POSITION_LINE =
    "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Builds the tables, allocates the transposition table and opens the book.
void initEngine();

// Releases the transposition table and closes the book.
void shutdownEngine();

// Sets the game position from a setboard line: side to move, key history entry at GamePly and the
// diagram. Returns false, and leaves the engine without a position, when the text is not usable.
bool setupFromFen(const char* line);

void handleNew();
void handleSetboard(const char* line);
void handleUsermove(const char* line);
void handleGo();
void handleResult(const char* line);
void handleMemory(const char* line);
