#include "driver/game.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "book/book.h"
#include "driver/commands.h"
#include "driver/legality.h"
#include "driver/state.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/tt.h"

constexpr int START_HASH_MEGABYTES = 64;

// The en-passant square of the last setboard line, when it names a capture that the rules allow:
// until the first move of that game it stands in for the double push the engine never saw.
static Square setupEnPassantSquare = NO_SQUARE;

void initEngine() {
    initBoardTables();
    initStepTables();
    clearOrderingTables();
    TranspositionTable.hashMegabytes = START_HASH_MEGABYTES;
    allocateHashTable();
    openBook();
}

void shutdownEngine() {
    freeHashTable();
    closeBook();
}

bool setupFromFen(const char* line) {
    if (!setupPosition(line, GamePosition, GamePieceMap, EngineState.sideToMove)) {
        EngineState.hasPosition = 0;
        return false;
    }
    if (GamePly >= 0 && GamePly < HISTORY_SIZE) HashHistory[GamePly] = GamePosition.hashKey;
    EngineState.hasPosition = 1;
    setupEnPassantSquare = NO_SQUARE;
    printBoard(GamePosition, GamePieceMap);
    return true;
}

// ---- The game commands ----

// The square on which the side to move may take en passant in the game position.
static Square gameEnPassantSquare() {
    if (EngineState.lastMove != 0) return enPassantTarget(EngineState.lastMove);
    return GamePly == 0 ? setupEnPassantSquare : NO_SQUARE;
}

// The en-passant field of a usable setboard line, when a pawn of the other side stands in front
// of it and the two squares it crossed are empty; NO_SQUARE otherwise.
static Square readSetupEnPassant(const char* line) {
    char board[LINE_BUFFER_SIZE], sideText[2], castling[LINE_BUFFER_SIZE], field[4];
    if (sscanf(line, "setboard %255s %1s %255s %3s", board, sideText, castling, field) != 4)
        return NO_SQUARE;
    if (field[0] < 'a' || field[0] > 'h' || field[1] < '1' || field[1] > '8' || field[2] != '\0')
        return NO_SQUARE;
    const Colour side = EngineState.sideToMove;
    const Square s = makeSquare(field[0] - 'a', field[1] - '1');
    if ((s >> 3) != (side == WHITE ? 5 : 2)) return NO_SQUARE;
    const Square pawn = side == WHITE ? s - 8 : s + 8, origin = side == WHITE ? s + 8 : s - 8;
    const Bitboard occ = GamePosition.sets[WHITE] | GamePosition.sets[BLACK];
    const Bitboard pawnBit = Bitboard(1) << pawn;
    if (!(GamePosition.sets[!side] & GamePosition.sets[PAWN] & pawnBit)) return NO_SQUARE;
    if (occ & ((Bitboard(1) << s) | (Bitboard(1) << origin))) return NO_SQUARE;
    return s;
}

// Plies a game may reach before its oldest keys leave the history: the searches always keep
// room for DEFAULT_MAX_DEPTH plies of their own above GamePly.
constexpr int GAME_PLY_LIMIT = HISTORY_SIZE - 1 - DEFAULT_MAX_DEPTH;

// Counts a move played in the game. At the limit the history slides instead: the oldest key drops
// out, so that the most recent positions stay in reach for repetitions.
static void advanceGamePly() {
    if (GamePly < GAME_PLY_LIMIT) {
        GamePly++;
        return;
    }
    memmove(HashHistory, HashHistory + 1, size_t(GamePly) * sizeof(Key));
}

// The full key of the game position, also written back into it: after a setboard whose
// en-passant field the game does not carry as a last move, the incremental key would otherwise
// keep that file's key for the rest of the game.
static Key syncGameKey() {
    GamePosition.hashKey = computeKey(GamePosition, EngineState.sideToMove, EngineState.lastMove);
    return GamePosition.hashKey;
}

// The engine moves for the side to move. The full form answers a user move: it also prints the
// diagram and the eval line.
static void playEngineMove(bool fullForm) {
    HashHistory[GamePly] =
        computeKey(GamePosition, EngineState.sideToMove, EngineState.lastMove);
    const Move r = rootSearch(GamePosition, GamePieceMap, EngineState.sideToMove,
                              EngineState.maxDepth, EngineState.lastMove);
    // No legal move: mate or stalemate, which the interface judges.
    if (r == 0) return;
    // The interface ended the game while the engine was thinking (a claimed draw, an adjudication):
    // the move is not played, since it would land in the next game.
    if (gameEndedByWaitingCommand()) return;
    syncGameKey();
    makeMove(GamePosition, GamePieceMap, r, EngineState.sideToMove, true, EngineState.lastMove);
    EngineState.lastMove = r;
    advanceGamePly();
    if (fullForm) printBoard(GamePosition, GamePieceMap);
    char text[6];
    moveText(r, text);
    printf("move %s\n", text);
    fflush(stdout);
    if (fullForm) printf("\neval score = %i\n", EngineState.lastRootScore);
    EngineState.sideToMove = !EngineState.sideToMove;
}

// What `new` and a usable `setboard` reset besides the position.
static void resetGame() {
    allocateHashTable();
    GamePly = 0;
    HashHistory[0] = GamePosition.hashKey;
    EngineState.engineHasReplied = 0;
    EngineState.lastMove = 0;
    EngineState.forceMode = 0;
    EngineState.movesDone = 0;
}

void handleNew() {
    setupFromFen(START_POSITION_LINE);
    resetGame();
}

void handleSetboard(const char* line) {
    if (!setupFromFen(line)) {
        printf("tellusererror Illegal position\n");
        return;
    }
    resetGame();
    setupEnPassantSquare = readSetupEnPassant(line);
}

void handleUsermove(const char* line) {
    char word[LINE_BUFFER_SIZE], text[LINE_BUFFER_SIZE];
    if (sscanf(line, "%255s %255s", word, text) != 2) {
        printf("Error (no move given): %s\n", word);
        return;
    }
    if (!EngineState.hasPosition) {
        printf("Illegal move (no position): %s\n", text);
        return;
    }
    const Move m = legalMoveFromText(text, GamePosition, GamePieceMap, EngineState.sideToMove,
                                     gameEnPassantSquare());
    if (m == 0) {
        printf("Illegal move: %s\n", text);
        return;
    }
    HashHistory[GamePly] = syncGameKey();
    makeMove(GamePosition, GamePieceMap, m, EngineState.sideToMove, true, EngineState.lastMove);
    EngineState.lastMove = m;
    advanceGamePly();
    printBoard(GamePosition, GamePieceMap);
    EngineState.sideToMove = !EngineState.sideToMove;
    if (EngineState.forceMode) return;
    EngineState.engineHasReplied = 1;
    playEngineMove(true);
}

void handleGo() {
    if (!EngineState.hasPosition) {
        printf("Error (no position): go\n");
        return;
    }
    EngineState.forceMode = 0;
    if (!EngineState.engineHasReplied) playEngineMove(false);
}

// The text after `result` is not used: the interface has judged the game.
void handleResult(const char*) {
    if (EngineState.lastRootScore > 29900) printf("\ncomputer mates\n");
}

void handleMemory(const char* line) {
    int megabytes = 0;
    if (sscanf(line, "memory %i", &megabytes) == 1) TranspositionTable.hashMegabytes = megabytes;
    allocateHashTable();
}
