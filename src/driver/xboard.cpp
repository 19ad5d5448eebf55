#include "driver/xboard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/target.h"
#include "board/movetext.h"
#include "driver/game.h"
#include "driver/input.h"
#include "driver/selftest.h"
#include "driver/state.h"
#include "driver/timecontrol.h"
#include "driver/uci.h"
#include "search/limits.h"
#include "search/report.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/tt.h"

// The handshake's answer to `protover`: what this engine offers an interface. analyze=1 is the
// protocol's default, but several interfaces offer analysis only to an engine that declares it;
// ping=1 tells xboard it may synchronise with `ping`; variants names the games it plays (standard
// chess and Chess960, which xboard calls fischerandom). done=1 ends the block.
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
    "feature analyze=1\n",
    "feature ping=1\n",
    "feature variants=\"normal,fischerandom\"\n",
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
    CMD_MEMORY, CMD_CORES, CMD_GO, CMD_RESULT, CMD_ST, CMD_UNDO, CMD_REMOVE, CMD_PING, CMD_MOVE_NOW,
    CMD_ANALYZE, CMD_EXIT, CMD_STATUS, CMD_HELP, CMD_HARD, CMD_EASY, CMD_POST, CMD_NOPOST,
    CMD_USERMOVE, CMD_UCI, CMD_ELO, CMD_VARIANT, CMD_NONE,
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
    {"st", EXACT, CMD_ST},
    {"undo", EXACT, CMD_UNDO},
    {"remove", EXACT, CMD_REMOVE},
    {"ping", EXACT, CMD_PING},
    {"?", EXACT, CMD_MOVE_NOW},
    {"analyze", EXACT, CMD_ANALYZE},
    {"exit", EXACT, CMD_EXIT},
    {".", EXACT, CMD_STATUS},
    {"help", EXACT, CMD_HELP},
    {"hard", EXACT, CMD_HARD},
    {"easy", EXACT, CMD_EASY},
    {"post", EXACT, CMD_POST},
    {"nopost", EXACT, CMD_NOPOST},
    {"usermove", CONTAINS, CMD_USERMOVE},
    {"uci", EXACT, CMD_UCI},
    {"elo", EXACT, CMD_ELO},
    {"variant", EXACT, CMD_VARIANT},
};

// Whether word is a move in coordinate text, as usermove takes it: two squares a1..h8 and, for a
// promotion, the new piece's letter (e2e4, e7e8q, e1g1), or castling as O-O or O-O-O.
static bool isMoveText(const char* word) {
    if (strcmp(word, "O-O") == 0 || strcmp(word, "O-O-O") == 0) return true;
    const auto square = [](const char* s) { return s[0] >= 'a' && s[0] <= 'h' && s[1] >= '1' && s[1] <= '8'; };
    const size_t n = strlen(word);
    if ((n != 4 && n != 5) || !square(word) || !square(word + 2)) return false;
    return n == 4 || strchr("qrbnQRBN", word[4]) != nullptr;
}

// A line whose first word is no command but a move (interfaces that do not use the usermove
// feature send their moves so) is a usermove line.
static CommandId recogniseCommand(const char* line) {
    char word[LINE_BUFFER_SIZE];
    if (!readFirstWord(line, word)) return CMD_NONE;
    for (const CommandEntry& entry : CommandTable) {
        const bool match = entry.recognition == EXACT ? strcmp(word, entry.name) == 0
                                                      : strstr(word, entry.name) != nullptr;
        if (match) return entry.id;
    }
    return isMoveText(word) ? CMD_USERMOVE : CMD_NONE;
}

// The move text of a usermove line: the word after usermove, or the line's first word when it is
// a bare move. False when a usermove line names none.
static bool readUserMoveText(const char* line, char text[LINE_BUFFER_SIZE]) {
    char word[LINE_BUFFER_SIZE];
    if (!readFirstWord(line, word)) return false;
    if (!strstr(word, "usermove")) {
        strcpy(text, word);
        return true;
    }
    return sscanf(line, "%255s %255s", word, text) == 2;
}

bool isEndingCommand(const char* line) {
    const CommandId id = recogniseCommand(line);
    return id == CMD_QUIT || id == CMD_PERFT || id == CMD_TEST || id == CMD_UCI;
}

// ---- Input during a search ----

// What the input asked of the search under way, besides the clock.
enum SearchInterrupt {
    INTERRUPT_NONE,
    INTERRUPT_MOVE_NOW,   // `?`: play the move found so far
    INTERRUPT_DROP_MOVE,  // the game ended or changed (`result`, `force`, `new`, `quit`): no move
    INTERRUPT_COMMAND,    // analyze mode: a command to handle now, then the analysis goes on
    INTERRUPT_PONDER_ENDS,  // pondering: the opponent played another move, or the game changed
};

static SearchInterrupt searchInterrupt = INTERRUPT_NONE;
static bool quitRequested = false;  // `quit` arrived during a search: the run ends after it
static bool analysisDue = false;    // analyze mode: the game position is to be analysed (again)
// The waiting lines before this index were looked at already by the search under way; they are
// handled after it, in order.
static int linesSeenBySearch = 0;
// A line that sets up another position (setboard, a move) waits among them.
static bool laterPositionWaits = false;

// "stat01: TIME NODES DEPTH MOVESLEFT TOTALMOVES" for the analysis under way (or the last one).
static void printAnalysisStatus() {
    const int left = SearchProgress.moveCount - SearchProgress.movesSearched;
    printf("stat01: %li %llu %i %i %i\n", long(elapsedSeconds * 100.0), static_cast<unsigned long long>(nodesSearched),
           SearchProgress.depth, left > 0 ? left : 0, SearchProgress.moveCount);
    fflush(stdout);
}

static void handlePing(const char* line) {
    char number[32];
    if (sscanf(line, "ping %31s", number) != 1) {
        printf("Error (no number given): ping\n");
        return;
    }
    printf("pong %s\n", number);
    fflush(stdout);
}

static void stopSearch(SearchInterrupt reason) {
    searchInterrupt = reason;
    stopFlag = 1;
}

// Analyze mode: `.` and `ping` are answered at once and `?` has nothing to play; `quit` ends the
// run; any other line stops the analysis, to be handled before it starts again.
static void lookAtInputDuringAnalysis() {
    pollInput();
    while (linesSeenBySearch < waitingLineCount()) {
        const char* line = waitingLine(linesSeenBySearch);
        switch (recogniseCommand(line)) {
        case CMD_STATUS: printAnalysisStatus(); break;
        case CMD_PING: handlePing(line); break;
        case CMD_MOVE_NOW: break;
        case CMD_QUIT: quitRequested = true; break;
        default: stopSearch(INTERRUPT_COMMAND); return;
        }
        removeWaitingLine(linesSeenBySearch);
        if (quitRequested) {
            stopSearch(INTERRUPT_COMMAND);
            return;
        }
    }
    // The end of the input, after the last waiting line, ends the run as `quit` does.
    if (inputEnded()) {
        quitRequested = true;
        stopSearch(INTERRUPT_COMMAND);
    }
}

// The engine is thinking on its move: `?` plays the move found so far; `quit` ends the run at
// once, and so does the end of the input, after the last waiting line; `result`, `force`, `new`,
// `undo` and `remove` end or change the game, so the move is dropped and the line handled next.
// Behind a setboard or another move only `quit` still counts: the rest belongs to that position.
// Every other line (`ping` too, which is answered after the move) waits its turn.
static void lookAtInputDuringMove() {
    pollInput();
    while (linesSeenBySearch < waitingLineCount()) {
        const CommandId id = recogniseCommand(waitingLine(linesSeenBySearch));
        if (id == CMD_QUIT) {
            removeWaitingLine(linesSeenBySearch);
            quitRequested = true;
            stopSearch(INTERRUPT_DROP_MOVE);
            return;
        }
        if (laterPositionWaits) {
            linesSeenBySearch++;
            continue;
        }
        switch (id) {
        case CMD_MOVE_NOW:
            removeWaitingLine(linesSeenBySearch);
            stopSearch(INTERRUPT_MOVE_NOW);
            return;
        case CMD_RESULT:
        case CMD_FORCE:
        case CMD_NEW:
        case CMD_UNDO:
        case CMD_REMOVE: stopSearch(INTERRUPT_DROP_MOVE); return;
        case CMD_SETBOARD:
        case CMD_USERMOVE: laterPositionWaits = true; break;
        default: break;
        }
        linesSeenBySearch++;
    }
    if (inputEnded()) {
        quitRequested = true;
        stopSearch(INTERRUPT_DROP_MOVE);
    }
}

// The strength set (search/strength.h), as a comment line an interface passes over.
static void printStrength() {
    if (Strength.limited)
        printf("# strength %d Elo, seed %u%s", Strength.elo, Strength.gameSeed,
               Strength.thinking ? "" : ", no thinking time");
    else
        printf("# strength full");
    printf("\n");
    fflush(stdout);
}

// A weaker level's own thinking time: its move goes out once its share of the budget the full
// engine would spend has passed since the search began (start, on the search's clock). The input
// is looked at as during the search, so `?` plays the move at once and `quit`, `new`, `force`,
// `result` or the end of the input end the wait. None under `sd`, which asks for a depth, not a
// time; with `st` the full engine would spend the seconds given.
static void waitOutThinkingTime(int64_t start) {
    if (EngineState.maxDepth < DEFAULT_MAX_DEPTH) return;
    const int64_t until = start + int64_t(1000.0 * limitedThinkingSeconds(EngineState.timeBudget));
    while (searchInterrupt == INTERRUPT_NONE) {
        const int64_t left = until - clockMilliseconds();
        if (left <= 0 || !waitForInput(int(std::min<int64_t>(left, 1000000)))) return;
        lookAtInputDuringMove();
    }
}

// Searches the game position with the input looked at on the way; in analyze mode with no clock,
// no depth limit and no book. Lines that wait when it starts are looked at as if they had arrived
// during it: an interface's burst may hold the move and, right behind it, `?`, `new` or `quit`.
static Move searchWithInput() {
    searchInterrupt = INTERRUPT_NONE;
    const bool analysing = EngineState.analyzeMode != 0;
    linesSeenBySearch = 0;
    laterPositionWaits = false;
    SearchHooks.pollInput = analysing ? lookAtInputDuringAnalysis : lookAtInputDuringMove;
    SearchHooks.thinking = analysing ? printXboardAnalysisLine : nullptr;
    // Without a clock the time counts only once the search is deep enough.
    const bool untimed = !analysing && noUsableClock();
    SearchHooks.startNextIteration = untimed ? startNextIterationWithoutClock : nullptr;
    const SearchLimitsRecord limits = analysing || untimed
        ? SearchLimitsRecord{NO_TIME_LIMIT, analysing ? HISTORY_SIZE : EngineState.maxDepth, !analysing}
        : SearchLimitsRecord{EngineState.timeBudget, EngineState.maxDepth, 1};
    if (!analysing && strengthLimited() && !Strength.announced) {
        Strength.announced = 1;
        printStrength();
    }
    const int64_t start = clockMilliseconds();
    const Move r = searchGameMove(limits);
    SearchHooks.pollInput = nullptr;
    SearchHooks.thinking = nullptr;
    SearchHooks.startNextIteration = nullptr;
    // A search may end before it first looks at the input (a book move, a shallow depth): what
    // waits now is looked at all the same before the move goes out.
    if (!analysing && searchInterrupt == INTERRUPT_NONE) lookAtInputDuringMove();
    if (!analysing) waitOutThinkingTime(start);
    return r;
}

// Whether a `result` for the game just searched already waits: it comes before any line that
// starts another game or changes the position. The game is then over, and the engine's move
// would land in the next one. Only asked in xboard mode; the lines stay waiting, in order.
static bool resultWaitsForThisGame() {
    if (!EngineState.xboardMode) return false;
    const int waiting = pollInput();
    for (int i = 0; i < waiting; i++) {
        switch (recogniseCommand(waitingLine(i))) {
        case CMD_RESULT: return true;
        case CMD_NEW:
        case CMD_SETBOARD:
        case CMD_USERMOVE:
        case CMD_UNDO:
        case CMD_REMOVE: return false;
        default: break;
        }
    }
    return false;
}

// ---- The game commands ----

// The reply the engine expects to its last move, to ponder on; 0 when there is none. Any line that
// changes the game or the engine's settings clears it. ponderGuessKey is the key of the position
// it was found for: the guess is played only there.
static Move ponderGuess = 0;
static Key ponderGuessKey = 0;

// Plays the move r that a search found for the side to move, as the answer to a user move
// (fullForm) or to `go`.
static void finishEngineMove(Move r, bool fullForm) {
    // No legal move: mate or stalemate, which the interface judges.
    if (r == 0) return;
    // The game ended or changed while the engine was thinking (a claimed draw, an adjudication,
    // force, new): the move is not played, since it would land in another game.
    if (searchInterrupt == INTERRUPT_DROP_MOVE || resultWaitsForThisGame()) return;
    const Move guess = guessReply(r);
    playGameMove(r);
    if (fullForm) printBoard(GamePosition, GamePieceMap);
    char text[6];
    moveText(r, text);
    printf("move %s\n", text);
    fflush(stdout);
    if (fullForm) printf("\neval score = %i\n", plainScore(EngineState.lastRootScore));
    ponderGuess = guess;
    ponderGuessKey = GamePosition.hashKey;
}

// The engine moves for the side to move. The full form answers a user move: it also prints the
// diagram and the eval line.
static void playEngineMove(bool fullForm) { finishEngineMove(searchWithInput(), fullForm); }

// ---- Pondering ----

// With `hard`, after its move the engine plays the reply it expects (the guess) on the game and
// searches the position after it with no clock while the opponent thinks. When the guess arrives
// (a ponder hit), that search goes on as the engine's own, its budget counted from the move's
// arrival, and plays when the budget is spent. Another move, and every line that changes the game
// or the engine's settings, ends pondering: the guess is taken back and the line handled as usual.
enum PonderState {
    PONDER_NONE,       // no guess on the board
    PONDER_SEARCHING,  // the search on the guess runs
    PONDER_WAITING,    // it ended by itself (depth limit, a book move, no legal move): its move waits
};

static PonderState ponderState = PONDER_NONE;
static Move ponderAnswer = 0;         // PONDER_WAITING: the move found after the guess
static Key ponderedKey = 0;           // the key of the position the guess led to
static int scoreBeforePondering = 0;  // lastRootScore, given back when the guess is taken back
static bool ponderHit = false;        // the guess arrived during the search on it
static bool promptShown = false;      // the console prompt went out before pondering

// Lines that change neither the game nor what a search of it would do: taken while pondering.
static bool keepsPondering(CommandId id) {
    switch (id) {
    case CMD_TIME:
    case CMD_OTIM:
    case CMD_PING:
    case CMD_POST:
    case CMD_NOPOST:
    case CMD_HARD:
    case CMD_RANDOM:
    case CMD_CORES:
    case CMD_WHITE:
    case CMD_BLACK:
    case CMD_STATUS:
    case CMD_NONE: return true;
    default: return false;
    }
}

// Whether a usermove line names the guess that stands on the board as the last move.
static bool namesGuess(const char* line) {
    char text[LINE_BUFFER_SIZE];
    return readUserMoveText(line, text) && textNamesLastMove(text);
}

// Thinking lines while pondering only with `post`, as the protocol has it, with the whole line.
static void printPonderThinking(ThinkingKind kind, int depth, int score, long centiseconds,
                                uint64_t nodes, Move move) {
    if (EngineState.postThinking) printXboardAnalysisLine(kind, depth, score, centiseconds, nodes, move);
}

// The guess arrived: the search goes on as the engine's own move, and from now on input is looked
// at as during any move. What it searched on the opponent's time counts for the move: its budget
// (from the clock that came with the move) is counted from the start of the ponder search, so
// when that much is already spent the move goes out at once.
static void takePonderHit() {
    ponderHit = true;
    SearchLimits.timeBudget = EngineState.timeBudget;
    // Without a clock, likewise: the seconds count from the ponder's start once it is deep enough.
    if (noUsableClock()) {
        SearchLimits.timeBudget = SearchProgress.depth > NO_CLOCK_LEAST_DEPTH ? NO_CLOCK_SECONDS : NO_TIME_LIMIT;
        SearchHooks.startNextIteration = startNextIterationWithoutClock;
    }
    SearchHooks.pollInput = lookAtInputDuringMove;
    SearchHooks.thinking = nullptr;
    linesSeenBySearch = 0;
    laterPositionWaits = false;
}

// During the search on the guess every line is looked at in order: the clock commands, ping, post
// and the like are handled at once; the guess itself is a ponder hit; anything else stops the
// search, and the line waits until the guess has been taken back.
static void lookAtInputWhilePondering() {
    pollInput();
    while (waitingLineCount() > 0) {
        const char* waiting = waitingLine(0);
        const CommandId id = recogniseCommand(waiting);
        if (id == CMD_USERMOVE && namesGuess(waiting)) {
            removeWaitingLine(0);
            takePonderHit();
            return;
        }
        if (!keepsPondering(id)) {
            stopSearch(INTERRUPT_PONDER_ENDS);
            return;
        }
        char line[LINE_BUFFER_SIZE];
        std::memcpy(line, waiting, LINE_BUFFER_SIZE);
        removeWaitingLine(0);
        handleCommandLine(line);
    }
    // The end of the input, after the last waiting line, ends the run as `quit` does.
    if (inputEnded()) {
        quitRequested = true;
        stopSearch(INTERRUPT_PONDER_ENDS);
    }
}

// Whether the guess still stands on the board, as the last move: no other front end has set up
// another game since the search on it.
static bool guessStandsOnBoard() {
    return EngineState.hasPosition && GamePosition.hashKey == ponderedKey;
}

// Takes the guess back: the game is as the engine's last move left it.
static void endPondering() {
    if (ponderState == PONDER_NONE) return;
    takeBackPlies(1);
    EngineState.lastRootScore = scoreBeforePondering;
    ponderState = PONDER_NONE;
}

// Whether the engine may ponder now: on, playing, in the position the guess was found for (no
// other front end has set up another game since), and the guess can be taken back again.
static bool mayPonder() {
    const int plies = pliesToTakeBack();
    return EngineState.ponder && !EngineState.forceMode && !EngineState.analyzeMode &&
           EngineState.hasPosition && GamePosition.hashKey == ponderGuessKey && plies > 0 &&
           plies < MAX_GAME_MOVES && (!inputEnded() || waitingLineCount() > 0);
}

// Plays the guess and searches the position after it until a line ends that search or the search
// ends by itself.
static void ponderOnGuess() {
    const Move guess = ponderGuess;
    ponderGuess = 0;
    scoreBeforePondering = EngineState.lastRootScore;
    char text[6];
    moveText(guess, text);
    printf("# pondering on %s\n", text);
    fflush(stdout);
    playGameMove(guess);
    ponderedKey = GamePosition.hashKey;
    ponderState = PONDER_SEARCHING;
    ponderHit = false;
    searchInterrupt = INTERRUPT_NONE;
    SearchHooks.pollInput = lookAtInputWhilePondering;
    SearchHooks.thinking = printPonderThinking;
    const Move r = searchGameMove(SearchLimitsRecord{NO_TIME_LIMIT, EngineState.maxDepth, 1});
    SearchHooks.pollInput = nullptr;
    SearchHooks.thinking = nullptr;
    SearchHooks.startNextIteration = nullptr;
    if (ponderHit) {
        // The guess is the game's move now, shown as a user move is.
        if (searchInterrupt == INTERRUPT_NONE) lookAtInputDuringMove();
        ponderState = PONDER_NONE;
        printBoard(GamePosition, GamePieceMap);
        finishEngineMove(r, true);
        return;
    }
    if (searchInterrupt == INTERRUPT_PONDER_ENDS) {
        endPondering();
        return;
    }
    ponderAnswer = r;
    ponderState = PONDER_WAITING;
}

// The guess arrived after the search on it had ended: its move is played at once.
static void playPonderAnswer() {
    ponderState = PONDER_NONE;
    printBoard(GamePosition, GamePieceMap);
    searchInterrupt = INTERRUPT_NONE;
    finishEngineMove(ponderAnswer, true);
}

static void handleHard() { EngineState.ponder = 1; }

static void handleEasy() { EngineState.ponder = 0; }

static void handlePost() { EngineState.postThinking = 1; }

static void handleNopost() { EngineState.postThinking = 0; }

// Standard chess, or Chess960 with castling sent as O-O and O-O-O, as xboard writes it.
static void setChess960Game(bool on) {
    EngineState.chess960 = on;
    CastlingText = on ? CASTLING_AS_O_O : CASTLING_AS_KING_MOVE;
}

// Every new game is standard chess until a `variant` follows.
static void handleNew() {
    setChess960Game(false);
    startGame(START_POSITION_LINE);
    printBoard(GamePosition, GamePieceMap);
    EngineState.forceMode = 0;
    EngineState.movesDone = 0;
}

// variant normal|fischerandom, which xboard sends after `new`: fischerandom is Chess960, from the
// standard array until a setboard sends another. Another variant gets an error and changes nothing.
static void handleVariant(const char* line) {
    char word[LINE_BUFFER_SIZE], name[LINE_BUFFER_SIZE];
    if (sscanf(line, "%255s %255s", word, name) != 2) {
        printf("Error (variant needs a name: normal or fischerandom): %s\n", line);
    } else if (strcmp(name, "fischerandom") == 0) {
        setChess960Game(true);
    } else if (strcmp(name, "normal") == 0) {
        setChess960Game(false);
    } else {
        printf("Error (unsupported variant): %s\n", name);
    }
    fflush(stdout);
}

// Force mode stays as it was: interfaces load a game with force, setboard and its moves.
static void handleSetboard(const char* line) {
    if (!startGame(line)) {
        printf("tellusererror Illegal position\n");
        return;
    }
    printBoard(GamePosition, GamePieceMap);
    EngineState.movesDone = 0;
}

// A game that was never set up starts from the start position, as after `new`, when a line
// needs a position (a move, go, analyze): interfaces may send neither `new` nor `setboard`
// first. Force mode, the depth limit, pondering and the time control stay as they were. After a
// setboard that could not be used the engine stays without a position until the next good one.
static void setUpUnstartedGame() {
    if (gameHasPosition() || gameSetupTried()) return;
    startGame(START_POSITION_LINE);
}

static void handleUsermove(const char* line) {
    char text[LINE_BUFFER_SIZE];
    if (!readUserMoveText(line, text)) {
        char word[LINE_BUFFER_SIZE];
        readFirstWord(line, word);
        printf("Error (no move given): %s\n", word);
        return;
    }
    setUpUnstartedGame();
    if (!gameHasPosition()) {
        printf("Illegal move (no position): %s\n", text);
        return;
    }
    if (playUserMove(text) == 0) {
        printf("Illegal move: %s\n", text);
        return;
    }
    printBoard(GamePosition, GamePieceMap);
    if (EngineState.forceMode || EngineState.analyzeMode) return;
    playEngineMove(true);
}

// Leave force mode and move for the side to move, whatever happened before in the game.
static void handleGo() {
    setUpUnstartedGame();
    if (!gameHasPosition()) {
        printf("Error (no position): go\n");
        return;
    }
    if (EngineState.analyzeMode) return;
    EngineState.forceMode = 0;
    playEngineMove(false);
}

// `undo` takes back one ply, `remove` two; the side to move changes with them.
static void handleTakeBack(const char* command, int plies) {
    if (!takeBackPlies(plies)) {
        printf("Error (nothing to undo): %s\n", command);
        return;
    }
    printBoard(GamePosition, GamePieceMap);
}

// The text after `result` is not used: the interface has judged the game. The engine says so when
// its last search had found a mate for it.
static void handleResult(const char*) {
    if (plainScore(EngineState.lastRootScore) >= MATE_SCORE) printf("\ncomputer mates\n");
}

static void handleMemory(const char* line) {
    int megabytes = 0;
    if (sscanf(line, "memory %i", &megabytes) == 1) TranspositionTable.hashMegabytes = megabytes;
    allocateHashTable();
}

static void handleAnalyze() {
    setUpUnstartedGame();
    EngineState.analyzeMode = 1;
    analysisDue = true;
}

static void handleExit() {
    EngineState.analyzeMode = 0;
    analysisDue = false;
}

// `.` is answered only in analyze mode.
static void handleStatus() {
    if (EngineState.analyzeMode) printAnalysisStatus();
}

static const char* const HelpLines[] = {
    "new              a new game from the start position; the engine plays black\n",
    "setboard FEN     a new game from the position FEN (X-FEN or Shredder-FEN castling)\n",
    "variant V        after new: normal, or fischerandom (Chess960: castling O-O, O-O-O)\n",
    "usermove MOVE    play MOVE (e2e4, e7e8q, e1g1); the engine answers unless in force mode\n",
    "go               the engine moves for the side to move and plays it from now on\n",
    "force            the engine plays neither side: moves are only played\n",
    "undo             take back the last move\n",
    "remove           take back the last two moves\n",
    "analyze          think about the position until exit, showing the thinking lines\n",
    ".                during analyze: the search's time, nodes, depth and moves left\n",
    "exit             leave analyze mode\n",
    "?                during a search: play the best move found so far\n",
    "level MPS BASE INC  MPS moves in BASE minutes (or min:sec); 0 MPS for the whole game\n",
    "st N             N seconds for every move\n",
    "time N           the engine's clock, in centiseconds\n",
    "otim N           the opponent's clock (not used)\n",
    "sd N             search at most N plies deep\n",
    "memory N         N megabytes of hash table\n",
    "ping N           answered pong N\n",
    "result TEXT      the game is over\n",
    "xboard           xboard mode: no prompt from now on\n",
    "protover N       the feature lines\n",
    "perft            count the move tree from the start to depth 6, then quit\n",
    "hash             play six moves and print the keys\n",
    "test             search six test positions to depth 9, then quit\n",
    "hard             think on the opponent's time (pondering)\n",
    "easy             no pondering\n",
    "post             thinking lines while pondering\n",
    "nopost           no thinking lines while pondering\n",
    "elo N            play at about N Elo (800 to 1900); elo off: full strength\n",
    "elo seed N       this game and the next draw their moves from seed N (0: a new seed each)\n",
    "elo think off    a weaker level moves as soon as it has searched; elo think on: it takes\n"
    "                 part of the time the full engine would (the default)\n",
    "elo              the strength set and the game's seed\n",
    "help             this list\n",
    "quit             leave the program\n",
};

// elo N, elo off, elo seed N, elo think on|off, elo: a weaker player on request (search/strength.h). A setting the
// engine cannot use gets an error and changes nothing.
static void handleElo(const char* line) {
    char word[LINE_BUFFER_SIZE], first[LINE_BUFFER_SIZE], second[LINE_BUFFER_SIZE], extra[LINE_BUFFER_SIZE];
    const int words = sscanf(line, "%255s %255s %255s %255s", word, first, second, extra);
    if (words <= 1) {
        printStrength();
        return;
    }
    // A whole decimal number, nothing after it.
    const auto readNumber = [](const char* text, long long& n) {
        char* end = nullptr;
        n = strtoll(text, &end, 10);
        return end != text && *end == '\0' && text[0] != '-' && text[0] != '+';
    };
    long long n = 0;
    if (words == 2 && strcmp(first, "off") == 0) {
        setStrength(0, Strength.elo);
    } else if (words == 2 && readNumber(first, n) && n >= STRENGTH_MIN_ELO && n <= STRENGTH_FULL_ELO) {
        setStrength(1, int(n));
    } else if (words == 3 && strcmp(first, "seed") == 0 && readNumber(second, n) && n <= 0xFFFFFFFFLL) {
        setStrengthSeed(uint32_t(n));
    } else if (strcmp(first, "think") == 0) {
        if (words == 3 && (strcmp(second, "on") == 0 || strcmp(second, "off") == 0)) {
            setStrengthThinking(strcmp(second, "on") == 0);
        } else {
            printf("Error (elo think takes on or off): %s\n", line);
            fflush(stdout);
            return;
        }
    } else {
        printf("Error (elo takes off, seed N or a rating from %d to %d): %.*s\n", STRENGTH_MIN_ELO,
               STRENGTH_FULL_ELO, int(strcspn(line, "\r\n")), line);
        fflush(stdout);
        return;
    }
    printStrength();
}

// Only at the console prompt; an interface gets nothing.
static void handleHelp() {
    if (EngineState.xboardMode) return;
    for (const char* line : HelpLines) fputs(line, stdout);
    fflush(stdout);
}

// Whether a line with a word has been handled: `uci` switches to UCI only as the first command.
static bool commandSeen = false;

CommandOutcome handleCommandLine(const char* line) {
    // Blanks before the command word do not hide it (the reader skips them too).
    line += strspn(line, " \t");
    const CommandId id = recogniseCommand(line);
    char word[LINE_BUFFER_SIZE];
    const bool firstCommand = !commandSeen;
    if (readFirstWord(line, word)) commandSeen = true;
    if (!keepsPondering(id)) {
        ponderGuess = 0;
        // With another game on the board, the move found after the guess belongs to none.
        if (ponderState == PONDER_WAITING && !guessStandsOnBoard()) ponderState = PONDER_NONE;
        if (ponderState == PONDER_WAITING) {
            if (id == CMD_USERMOVE && namesGuess(line)) {
                playPonderAnswer();
                return COMMAND_CONTINUE;
            }
            endPondering();
        }
    }
    switch (id) {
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
    case CMD_VARIANT: handleVariant(line); break;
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
    case CMD_ST: handleSt(line); break;
    case CMD_UNDO: handleTakeBack("undo", 1); break;
    case CMD_REMOVE: handleTakeBack("remove", 2); break;
    case CMD_PING: handlePing(line); break;
    case CMD_MOVE_NOW: break;  // not thinking: nothing to do
    case CMD_ANALYZE: handleAnalyze(); break;
    case CMD_EXIT: handleExit(); break;
    case CMD_STATUS: handleStatus(); break;
    case CMD_HELP: handleHelp(); break;
    case CMD_ELO: handleElo(line); break;
    case CMD_HARD: handleHard(); break;
    case CMD_EASY: handleEasy(); break;
    case CMD_POST: handlePost(); break;
    case CMD_NOPOST: handleNopost(); break;
    case CMD_USERMOVE: handleUsermove(line); break;
    case CMD_UCI:
        if (!firstCommand) break;
        runUciMode();
        return COMMAND_END_PROGRAM;
    case CMD_NONE: break;
    }
    if (quitRequested) {
        shutdownEngine();
        return COMMAND_END_PROGRAM;
    }
    // Analysis starts again after every command but the status line, ping, ? and exit.
    if (EngineState.analyzeMode && id != CMD_STATUS && id != CMD_PING && id != CMD_MOVE_NOW)
        analysisDue = true;
    return COMMAND_CONTINUE;
}

void printPrompt() {
    if (!EngineState.xboardMode) printf("> ");
    fflush(stdout);
}

// Analyses the game position, in analyze mode, until a line arrives. An analysis that ran to its
// end waits for the next command; one stopped by a command goes on after it.
static void analyzeGamePosition() {
    analysisDue = false;
    searchWithInput();
    if (searchInterrupt == INTERRUPT_COMMAND && !quitRequested) analysisDue = true;
}

bool handleNextLine() {
    char line[LINE_BUFFER_SIZE];
    for (;;) {
        if (EngineState.analyzeMode && analysisDue && gameHasPosition() &&
            (!inputEnded() || waitingLineCount() > 0)) {
            analyzeGamePosition();
            if (quitRequested) {
                shutdownEngine();
                return false;
            }
        }
        if (ponderGuess != 0 && mayPonder()) {
            // At the console the prompt goes out first: the engine thinks while the user types.
            if (!promptShown) printPrompt();
            promptShown = true;
            ponderOnGuess();
            if (quitRequested) {
                shutdownEngine();
                return false;
            }
            if (ponderHit) promptShown = false;  // a ponder hit: the move went out after it
            continue;
        }
        if (!promptShown) printPrompt();
        promptShown = false;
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
    quitRequested = false;
    while (handleNextLine()) {
    }
}

void resetXboardFrontEnd() {
    searchInterrupt = INTERRUPT_NONE;
    quitRequested = false;
    analysisDue = false;
    linesSeenBySearch = 0;
    ponderGuess = 0;
    ponderGuessKey = 0;
    ponderState = PONDER_NONE;
    ponderAnswer = 0;
    ponderedKey = 0;
    scoreBeforePondering = 0;
    ponderHit = false;
    promptShown = false;
    commandSeen = false;
}
