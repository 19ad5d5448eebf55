#include "driver/commands.h"

#include <poll.h>

#include <cstdio>
#include <cstring>

#include "driver/game.h"
#include "driver/selftest.h"
#include "driver/state.h"
#include "driver/timecontrol.h"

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

// The loop's input, and the lines already read from it but not yet handled.
static FILE* CommandInput = nullptr;
constexpr int WAITING_LINES = 16;
static char WaitingLines[WAITING_LINES][LINE_BUFFER_SIZE];
static int waitingFirst = 0, waitingCount = 0;

// The next line: a waiting one first, else one read from the input. A line longer than the buffer
// arrives in pieces, each taken as a line of its own. False at the end of the input.
static bool nextLine(char line[LINE_BUFFER_SIZE]) {
    if (waitingCount > 0) {
        memcpy(line, WaitingLines[waitingFirst], LINE_BUFFER_SIZE);
        waitingFirst = (waitingFirst + 1) % WAITING_LINES;
        waitingCount--;
        return true;
    }
    return fgets(line, LINE_BUFFER_SIZE, CommandInput) != nullptr;
}

bool gameEndedByWaitingCommand() {
    if (!EngineState.xboardMode || !CommandInput) return false;
    const int fd = fileno(CommandInput);
    if (fd < 0) return false;
    // Whole lines only: interfaces write a command and its line feed together.
    while (waitingCount < WAITING_LINES) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 0) != 1 || !(p.revents & POLLIN)) break;
        char* slot = WaitingLines[(waitingFirst + waitingCount) % WAITING_LINES];
        if (!fgets(slot, LINE_BUFFER_SIZE, CommandInput)) break;
        waitingCount++;
    }
    for (int i = 0; i < waitingCount; i++) {
        if (recogniseCommand(WaitingLines[(waitingFirst + i) % WAITING_LINES]) == CMD_RESULT) return true;
    }
    return false;
}

void runCommandLoop(FILE* in) {
    CommandInput = in;
    waitingFirst = waitingCount = 0;
    char line[LINE_BUFFER_SIZE];
    for (;;) {
        printPrompt();
        if (!nextLine(line)) {
            // The end of the input ends the run as `quit` does.
            shutdownEngine();
            return;
        }
        if (line[0] == '\n' && line[1] == '\0') continue;
        if (handleCommandLine(line) == COMMAND_END_PROGRAM) return;
    }
}
