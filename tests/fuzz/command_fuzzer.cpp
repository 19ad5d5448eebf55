// libFuzzer target: arbitrary bytes through the command loop, as the engine reads them from
// standard input: the lines wait in the line reader's queue, as a session piped in whole does, so
// that the searches see the lines after them (the dropped-move rule, analysis stopped by the next
// command, ? and . among them). As in the engine, an input whose first command is `uci` runs in
// UCI mode instead, line by line. The commands that end the program are left out, every search is
// kept short, and the game position is checked after every command. Every input starts from an
// engine as the program starts, so that a finding reproduces from its file alone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/bitboard.h"
#include "board/comment.h"
#include "board/keys.h"
#include "board/validate.h"
#include "book/book.h"
#include "driver/game.h"
#include "driver/input.h"
#include "driver/state.h"
#include "driver/uci.h"
#include "driver/xboard.h"
#include "search/search.h"
#include "search/tt.h"

static const int FUZZ_MAX_DEPTH = 3;
static const double FUZZ_MAX_BUDGET = 0.02;
static const int FUZZ_MAX_MEGABYTES = 4;

static void keepSearchesShort() {
    if (EngineState.maxDepth > FUZZ_MAX_DEPTH) EngineState.maxDepth = FUZZ_MAX_DEPTH;
    if (EngineState.timeBudget > FUZZ_MAX_BUDGET) EngineState.timeBudget = FUZZ_MAX_BUDGET;
}

static void checkGamePosition() {
    if (!EngineState.hasPosition) return;
    if (!boardIsConsistent(GamePosition, GamePieceMap)) std::abort();
    if (!manValueSumsAreExact(GamePosition)) std::abort();
    if (popCount(GamePosition.sets[KING] & GamePosition.sets[WHITE]) != 1) std::abort();
    if (popCount(GamePosition.sets[KING] & GamePosition.sets[BLACK]) != 1) std::abort();
    // The key is the full key of the position with its last move: after setup that is the double
    // push the en-passant field stands for. (boardIsConsistent also asks that every castling
    // right has its king and rook on their home squares.)
    if (GamePosition.hashKey != computeKey(GamePosition, EngineState.sideToMove, EngineState.lastMove))
        std::abort();
}

// A `memory` line asking for more than the fuzzer's small table is cut down to it.
static bool isLargeMemoryLine(const char* line) {
    int mb = 0;
    return std::sscanf(line, " memory %d", &mb) == 1 && (mb > FUZZ_MAX_MEGABYTES || mb < 1);
}

// A `cores` line asking for more than the fuzzer's few threads is cut down to them.
static const int FUZZ_MAX_THREADS = 4;
static bool isLargeCoresLine(const char* line) {
    long long cores = 0;
    return std::sscanf(line, " cores %lli", &cores) == 1 && cores > FUZZ_MAX_THREADS;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The engine's diagrams and thinking lines are not wanted here.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    TranspositionTable.hashMegabytes = FUZZ_MAX_MEGABYTES;
    initEngine();
    return 0;
}

static void lowerCase(const char* line, char* lower, size_t size) {
    size_t n = 0;
    for (; line[n] && n + 1 < size; n++)
        lower[n] = char(line[n] >= 'A' && line[n] <= 'Z' ? line[n] - 'A' + 'a' : line[n]);
    lower[n] = '\0';
}

// A `setoption name Hash ...` line (any case) becomes the fuzzer's small table.
static bool isHashOptionLine(const char* line) {
    char lower[UCI_LINE_SIZE];
    lowerCase(line, lower, sizeof lower);
    return std::strstr(lower, "setoption") && std::strstr(lower, "hash");
}

// A `setoption name Threads value N` line asking for more than the fuzzer's few threads is cut
// down to them; any other value goes through, to be refused.
static bool isLargeThreadsLine(const char* line) {
    char lower[UCI_LINE_SIZE];
    lowerCase(line, lower, sizeof lower);
    const char* value = std::strstr(lower, "value");
    if (!std::strstr(lower, "setoption") || !std::strstr(lower, "threads") || !value) return false;
    long n = 0;
    return std::sscanf(value, "value %ld", &n) == 1 && n > FUZZ_MAX_THREADS;
}

static bool isBlankByte(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the first line with a word is `uci`, as the engine decides its mode.
static bool startsWithUci(const uint8_t* data, size_t size) {
    size_t i = 0;
    while (i < size && isBlankByte(data[i])) i++;
    if (i + 3 > size || std::memcmp(data + i, "uci", 3) != 0) return false;
    return i + 3 == size || isBlankByte(data[i + 3]);
}

// One UCI line. Every search is stopped at its first look at the input by a `stop` that waits
// there; whatever is left waiting afterwards is dropped.
static void handleFuzzedUciLine(char* line) {
    if (isUciEndingCommand(line)) return;
    if (isHashOptionLine(line)) std::strcpy(line, "setoption name Hash value 1\n");
    if (isLargeThreadsLine(line)) std::strcpy(line, "setoption name Threads value 4\n");
    queueInputLine("stop\n");
    handleUciLine(line);
    while (waitingLineCount() > 0) removeWaitingLine(0);
    checkGamePosition();
}

// A UCI session, line by line as the UCI front end joins them (up to UCI_LINE_SIZE - 1).
static void fuzzUciInput(const uint8_t* data, size_t size) {
    startUciMode();
    static char line[UCI_LINE_SIZE];
    size_t start = 0;
    while (start < size) {
        size_t n = 0;
        while (start < size && n < UCI_LINE_SIZE - 1) {
            const char c = char(data[start++]);
            if (c == '\0') continue;  // the reader drops NUL bytes
            line[n++] = c;
            if (c == '\n') break;
        }
        line[n] = '\0';
        handleFuzzedUciLine(line);
    }
}

// Everything the engine keeps from one line to the next back as the program starts: the line
// reader, the settings, the game, both front ends, the search and its tables, the book.
static void startFreshEngine() {
    setInputStream(nullptr);
    CommentHook = nullptr;
    resetEngineState();
    resetGame();
    resetXboardFrontEnd();
    resetUciFrontEnd();
    resetSearchState();
    TranspositionTable.hashMegabytes = FUZZ_MAX_MEGABYTES;
    allocateHashTable();
    openBook();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFreshEngine();
    if (startsWithUci(data, size)) {
        fuzzUciInput(data, size);
        return 0;
    }
    char line[LINE_BUFFER_SIZE];
    size_t start = 0;
    for (;;) {
        // Lines as the engine's reader takes them: up to a line feed, at most 255 characters.
        while (start < size && waitingLineCount() < MAX_WAITING_LINES) {
            size_t n = 0;
            while (start < size && n < LINE_BUFFER_SIZE - 1) {
                const char c = char(data[start++]);
                if (c == '\0') continue;  // the reader drops NUL bytes
                line[n++] = c;
                if (c == '\n') break;
            }
            line[n] = '\0';
            if (isEndingCommand(line) || std::strcmp(line, "\n") == 0) continue;
            if (isLargeMemoryLine(line)) std::strcpy(line, "memory 1\n");
            if (isLargeCoresLine(line)) std::strcpy(line, "cores 4\n");
            queueInputLine(line);
        }
        if (waitingLineCount() == 0) break;
        keepSearchesShort();
        // The loop ends only when it finds no line: a search took the last waiting ones (., ping
        // and ? during a search; while pondering also the clock commands and lines that are no
        // command) and the loop took the empty queue for the end of the input, shutting the engine
        // down. What is not queued yet then goes unread, as after the end of a real input; a line
        // still waiting would be one the engine lost.
        if (!handleNextLine()) {
            if (waitingLineCount() > 0) std::abort();
            break;
        }
        keepSearchesShort();
        checkGamePosition();
    }
    return 0;
}
