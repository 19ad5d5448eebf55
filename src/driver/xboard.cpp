#include "driver/xboard.h"

#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/movetext.h"
#include "driver/game.h"
#include "driver/input.h"
#include "driver/selftest.h"
#include "driver/state.h"
#include "driver/timecontrol.h"
#include "search/search.h"
#include "search/tt.h"

// The handshake's answer to `protover`: what this engine offers an interface.
static const char* const FeatureLines[] = {
    "feature myname=\"Vornix Tolm 0204 KW\"\n",
    "feature reuse=1\n",
    "feature setboard=1\n",
    "feature memory=1\n",
    "feature smp=1\n",
    "feature usermove=1\n",
    "feature san=0\n",
    "feature time=1\n",
    "feature debug=1\n",
    "feature done=1\n",
};

static void handleXboard() {
    EngineState.xboardMode = 1;
    printf("feature done=0\n");
}

static void handleProtover() {
    for (const char* line : FeatureLines) fputs(line, stdout);
    fflush(stdout);
}

static void handleForce() { EngineState.forceMode = 1; }

// The number is read and not used: the engine always searches on one thread.
static void handleCores(const char* line) {
    int cores = 0;
    if (sscanf(line, "cores %i", &cores) == 1) (void)cores;
}

// ---- The game commands ----

// Whether the interface has already sent `result` while the engine was searching: the game is
// over, and the engine's move would arrive in the next one. Only asked in xboard mode; the waiting
// lines stay in the reader's queue, to be handled next in their order.
static bool gameEndedByWaitingCommand();

// The engine moves for the side to move. The full form answers a user move: it also prints the
// diagram and the eval line.
static void playEngineMove(bool fullForm) {
    const Move r = searchGameMove({EngineState.timeBudget, EngineState.maxDepth, 1});
    // No legal move: mate or stalemate, which the interface judges.
    if (r == 0) return;
    // The interface ended the game while the engine was thinking (a claimed draw, an adjudication):
    // the move is not played, since it would land in the next game.
    if (gameEndedByWaitingCommand()) return;
    playGameMove(r);
    if (fullForm) printBoard(GamePosition, GamePieceMap);
    char text[6];
    moveText(r, text);
    printf("move %s\n", text);
    fflush(stdout);
    if (fullForm) printf("\neval score = %i\n", EngineState.lastRootScore);
}

// What `new` and a usable `setboard` reset besides the game.
static void resetProtocolState() {
    EngineState.engineHasReplied = 0;
    EngineState.forceMode = 0;
    EngineState.movesDone = 0;
}

static void handleNew() {
    startGame(START_POSITION_LINE);
    printBoard(GamePosition, GamePieceMap);
    resetProtocolState();
}

static void handleSetboard(const char* line) {
    if (!startGame(line)) {
        printf("tellusererror Illegal position\n");
        return;
    }
    printBoard(GamePosition, GamePieceMap);
    resetProtocolState();
}

static void handleUsermove(const char* line) {
    char word[LINE_BUFFER_SIZE], text[LINE_BUFFER_SIZE];
    if (sscanf(line, "%255s %255s", word, text) != 2) {
        printf("Error (no move given): %s\n", word);
        return;
    }
    if (!gameHasPosition()) {
        printf("Illegal move (no position): %s\n", text);
        return;
    }
    if (playUserMove(text) == 0) {
        printf("Illegal move: %s\n", text);
        return;
    }
    printBoard(GamePosition, GamePieceMap);
    if (EngineState.forceMode) return;
    EngineState.engineHasReplied = 1;
    playEngineMove(true);
}

static void handleGo() {
    if (!gameHasPosition()) {
        printf("Error (no position): go\n");
        return;
    }
    EngineState.forceMode = 0;
    if (!EngineState.engineHasReplied) playEngineMove(false);
}

// The text after `result` is not used: the interface has judged the game.
static void handleResult(const char*) {
    if (EngineState.lastRootScore > 29900) printf("\ncomputer mates\n");
}

static void handleMemory(const char* line) {
    int megabytes = 0;
    if (sscanf(line, "memory %i", &megabytes) == 1) TranspositionTable.hashMegabytes = megabytes;
    allocateHashTable();
}

// The first whitespace-delimited word of line, cut to fit word; false when the line has none.
static bool readFirstWord(const char* line, char word[LINE_BUFFER_SIZE]) {
    return sscanf(line, "%255s", word) == 1;
}

enum Recognition { EXACT, CONTAINS };

enum CommandId {
    CMD_PERFT, CMD_HASH, CMD_TEST, CMD_XBOARD, CMD_PROTOVER, CMD_TIME, CMD_OTIM, CMD_LEVEL,
    CMD_NEW, CMD_SETBOARD, CMD_QUIT, CMD_RANDOM, CMD_FORCE, CMD_WHITE, CMD_BLACK, CMD_SD,
    CMD_MEMORY, CMD_CORES, CMD_GO, CMD_RESULT, CMD_USERMOVE, CMD_NONE,
};

struct CommandEntry {
    const char* name;
    Recognition recognition;
    CommandId id;
};

// Tested in this order; the first match is handled and the rest skipped.
static const CommandEntry CommandTable[] = {
    {"perft", EXACT, CMD_PERFT},
    {"hash", EXACT, CMD_HASH},
    {"test", EXACT, CMD_TEST},
    {"xboard", EXACT, CMD_XBOARD},
    {"protover", CONTAINS, CMD_PROTOVER},
    {"time", EXACT, CMD_TIME},
    {"otim", EXACT, CMD_OTIM},
    {"level", EXACT, CMD_LEVEL},
    {"new", EXACT, CMD_NEW},
    {"setboard", EXACT, CMD_SETBOARD},
    {"quit", EXACT, CMD_QUIT},
    {"random", EXACT, CMD_RANDOM},
    {"force", EXACT, CMD_FORCE},
    {"white", EXACT, CMD_WHITE},
    {"black", EXACT, CMD_BLACK},
    {"sd", EXACT, CMD_SD},
    {"memory", EXACT, CMD_MEMORY},
    {"cores", EXACT, CMD_CORES},
    {"go", EXACT, CMD_GO},
    {"result", EXACT, CMD_RESULT},
    {"usermove", CONTAINS, CMD_USERMOVE},
};

static CommandId recogniseCommand(const char* line) {
    char word[LINE_BUFFER_SIZE];
    if (!readFirstWord(line, word)) return CMD_NONE;
    for (const CommandEntry& entry : CommandTable) {
        const bool match = entry.recognition == EXACT ? strcmp(word, entry.name) == 0
                                                      : strstr(word, entry.name) != nullptr;
        if (match) return entry.id;
    }
    return CMD_NONE;
}

bool isEndingCommand(const char* line) {
    const CommandId id = recogniseCommand(line);
    return id == CMD_QUIT || id == CMD_PERFT || id == CMD_TEST;
}

CommandOutcome handleCommandLine(const char* line) {
    switch (recogniseCommand(line)) {
    case CMD_PERFT:
        runPerft();
        return COMMAND_END_PROGRAM;
    case CMD_HASH: runHashTest(); break;
    case CMD_TEST:
        runTacticalTest();
        return COMMAND_END_PROGRAM;
    case CMD_XBOARD: handleXboard(); break;
    case CMD_PROTOVER: handleProtover(); break;
    case CMD_TIME: handleTime(line); break;
    case CMD_OTIM: handleOtim(line); break;
    case CMD_LEVEL: handleLevel(line); break;
    case CMD_NEW: handleNew(); break;
    case CMD_SETBOARD: handleSetboard(line); break;
    case CMD_QUIT:
        shutdownEngine();
        return COMMAND_END_PROGRAM;
    case CMD_RANDOM: break;
    case CMD_FORCE: handleForce(); break;
    case CMD_WHITE: break;
    case CMD_BLACK: break;
    case CMD_SD: handleSd(line); break;
    case CMD_MEMORY: handleMemory(line); break;
    case CMD_CORES: handleCores(line); break;
    case CMD_GO: handleGo(); break;
    case CMD_RESULT: handleResult(line); break;
    case CMD_USERMOVE: handleUsermove(line); break;
    case CMD_NONE: break;
    }
    return COMMAND_CONTINUE;
}

void printPrompt() {
    if (!EngineState.xboardMode) printf("> ");
    fflush(stdout);
}

static bool gameEndedByWaitingCommand() {
    if (!EngineState.xboardMode) return false;
    const int waiting = pollInput();
    for (int i = 0; i < waiting; i++) {
        if (recogniseCommand(waitingLine(i)) == CMD_RESULT) return true;
    }
    return false;
}

bool handleNextLine() {
    char line[LINE_BUFFER_SIZE];
    for (;;) {
        printPrompt();
        if (!readLine(line)) {
            // The end of the input ends the run as `quit` does.
            shutdownEngine();
            return false;
        }
        if (line[0] == '\n' && line[1] == '\0') continue;
        return handleCommandLine(line) == COMMAND_CONTINUE;
    }
}

void runCommandLoop(FILE* in) {
    setInputStream(in);
    while (handleNextLine()) {
    }
}
