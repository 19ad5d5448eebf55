// The game: the one position and its moves, owned by the driver and lent to the searches. Every
// protocol front end (xboard and the console in xboard.h) plays the game through these functions
// only, so that a rule of the game lives in one place. Nothing here reads input or prints, except
// setupFromFen's diagram, which the self-tests print.
#pragma once

#include "board/types.h"
#include "board/history.h"
#include "search/limits.h"

extern Position GamePosition;
extern PieceMap GamePieceMap;
// GamePly and HashHistory (board/history.h) are the game's too, defined with it.

constexpr const char* START_POSITION_LINE =
    "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The transposition table's size at start-up, in megabytes.
constexpr int START_HASH_MEGABYTES = 64;

// The moves a game records for take-backs; a longer game can no longer take moves back.
constexpr int MAX_GAME_MOVES = 4096;

// Builds the tables, allocates the transposition table and opens the book.
void initEngine();

// Releases the transposition table and closes the book. Once endProcessAtShutdown has been
// called, it ends the process instead, at once (see there).
void shutdownEngine();

// From now on shutdownEngine ends the process with status 0 as soon as what was printed is out:
// the helpers are told to stop but not waited for, and nothing is freed, since the process's end
// takes the threads, the table and the book together. Waking and joining each helper in turn
// costs a wait for a core per helper on a loaded machine. For the program's main; a test or
// fuzzer that runs sessions in one process never calls it.
void endProcessAtShutdown();

// The game as the program starts: no position, no moves, an empty key history. The side to move
// and the other settings are EngineState's (resetEngineState). For a test or fuzzer that runs one
// session after another in one process.
void resetGame();

// Sets the game position from a setboard line (side to move, the key history entry at GamePly)
// and prints the diagram; nothing else of the game changes. Returns false, and leaves the engine
// without a position, when the text is not usable. For the self-tests; a front end calls startGame.
bool setupFromFen(const char* line);

// A new game from a setboard line (START_POSITION_LINE for `new`): the position, the side to move,
// empty transposition, killer and counter-move tables, GamePly 0, no moves recorded, and as the
// last move the double push that the en-passant field stands for (0 for none).
// Prints nothing. False, and no position, when the text is not usable.
bool startGame(const char* setboardLine);

// As startGame, but the transposition, killer and counter-move tables keep what they hold: for a
// front end that is sent the whole game again before every search (UCI's `position`).
bool startGameKeepingTables(const char* setboardLine);

// Leaves the engine without a position, as an unusable setboard line does: for a front end that
// was sent a position it cannot set up.
void clearGamePosition();

// Whether a game position is set up (a usable startGame since the start of the run).
bool gameHasPosition();

// Whether a position was ever set up, usable or not, since the start of the run.
bool gameSetupTried();

// The user's move in coordinate text (e2e4, e7e8q, e1g1), if it is legal for the side to move by
// the rules of chess: played on the game, recorded, and returned. 0 when it is not (or there is no
// position): nothing changes.
Move playUserMove(const char* text);

// Plays a move that searchGameMove returned for the side to move, and records it.
void playGameMove(Move m);

// The moves side has made in the game since it was set up: those the engine searched and those it
// was sent (in force mode as well), take-backs deducted; 0 when there is no position.
int movesMadeBy(Colour side);

// The side the engine plays in the game: the side it last searched its own move for (a ponder
// search too, which thinks for the engine's side after the guess) since the game was set up; until
// it has, the side to move. An analysis does not count.
Colour engineSide();

// The plies of the game that takeBackPlies can take back.
int pliesToTakeBack();

// Takes back the last plies moves: the game then is exactly as if set up afresh and the remaining
// moves played (position, piece map, key history, last move, side to move, GamePly). The tables
// keep what they hold. False, and nothing changes, when fewer plies can be taken back.
bool takeBackPlies(int plies);

// Searches the game position for the side to move within limits (SearchLimits is set from it) and
// returns the move found, or 0 when the side to move has no legal move. The game is unchanged: the
// front end plays the move with playGameMove, or drops it. When the search searched,
// EngineState.lastRootScore keeps the score of its last completed iteration (of its cut-short
// first one when none completed). The search calls SearchHooks as the front end installed them
// (search/limits.h). With atStrength and the strength limit on (search/strength.h), outside
// analysis, the search has the level's node budget and lines and the move is drawn among them.
Move searchGameMove(const SearchLimitsRecord& limits, bool atStrength = true);

// How long a weaker level takes over the move the last searchGameMove found, counted from that
// search's start, when the full engine would spend fullSeconds on it: the share drawn by lot with
// the move (search/strength.h) of fullSeconds. 0 when there is nothing to wait for: full strength,
// analysis, a book move or no legal move, the thinking time off. A front end waits out what is
// left of it, reading its input, before it sends the move.
double limitedThinkingSeconds(double fullSeconds);

// Pondering: the engine plays the reply it expects, thinks on it while the opponent thinks, and
// takes it back when another move comes.

// The reply that the transposition table holds for the game position once m (a move for the side
// to move, as searchGameMove returns it) is played, when that reply is legal there; else the one
// the search of m left in its report; else the first move of a small search of that position
// (m's search was cut short). 0 only when there is no legal reply. The game is unchanged.
Move guessReply(Move m);

// Whether text (coordinate text, as playUserMove takes it) names the move last played in the
// game, read in the position before that move: the opponent played the move the engine expected.
// It does not read the game position, so it may be asked during a search of it (a ponder search's
// input hook), while the search has its own moves made there.
bool textNamesLastMove(const char* text);
