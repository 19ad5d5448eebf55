#include "driver/game.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "book/book.h"
#include "driver/input.h"
#include "movegen/legality.h"
#include "driver/state.h"
#include "movegen/movegen.h"
#include "movegen/ordering.h"
#include "search/linesearch.h"
#include "search/report.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/tt.h"

// The double push that the en-passant field of the game's setboard line stands for (0 for none):
// the game's last move until its first move is played.
static Move setupLastMove = 0;

// What the game was set up from and every move played since, for take-backs.
static char GameStartLine[LINE_BUFFER_SIZE];
// The side to move it gave.
static Colour gameStartSide = WHITE;
static Move GameMoves[MAX_GAME_MOVES];
static int gameMoveCount = 0;
static bool gameRecordComplete = false;
// The plies played since the game was set up, take-backs deducted: unlike GamePly, never held at
// the history's limit, and unlike the record, never full.
static int gamePliesPlayed = 0;
// The side the engine last searched its own move for in this game; searchedForSide false until
// it has.
static Colour searchedSide = WHITE;
static bool searchedForSide = false;
// The game position before its last move, kept aside: a search lent the game position makes its
// own moves on it, and a front end asks about the last move meanwhile (textNamesLastMove).
static Position PositionBeforeLastMove;
static PieceMap PieceMapBeforeLastMove;

void initEngine() {
    initBoardTables();
    initStepTables();
    clearOrderingTables();
    TranspositionTable.hashMegabytes = START_HASH_MEGABYTES;
    allocateHashTable();
    openBook();
    startStrengthGame();
}

static bool processEndsAtShutdown = false;

void endProcessAtShutdown() { processEndsAtShutdown = true; }

void shutdownEngine() {
    if (processEndsAtShutdown) {
        // Nothing is freed: a helper may still be reading the table or the game as it stops.
        releaseHelperSearches();
        std::fflush(nullptr);
        _exit(0);
    }
    setSearchThreads(1);
    freeHashTable();
    closeBook();
}

// Whether setGamePosition was ever called.
static bool setupTried = false;

// The position of a setboard line, without the diagram; *push is the double push its en-passant
// field stands for.
static bool setGamePosition(const char* line, Move* push) {
    setupTried = true;
    if (!setupPosition(line, GamePosition, GamePieceMap, EngineState.sideToMove, push)) {
        EngineState.hasPosition = 0;
        return false;
    }
    if (GamePly >= 0 && GamePly < HISTORY_SIZE) HashHistory[GamePly] = GamePosition.hashKey;
    EngineState.hasPosition = 1;
    return true;
}

bool setupFromFen(const char* line) {
    // The self-tests set the game up move by move themselves: nothing can be taken back.
    gameMoveCount = 0;
    gameRecordComplete = false;
    if (!setGamePosition(line, nullptr)) return false;
    printBoard(GamePosition, GamePieceMap);
    return true;
}

void clearGamePosition() {
    setupTried = true;
    EngineState.hasPosition = 0;
}

bool gameHasPosition() { return EngineState.hasPosition != 0; }

bool gameSetupTried() { return setupTried; }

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

// The full key of the game position, also written back into it (the incremental key should
// already be this one).
static Key syncGameKey() {
    GamePosition.hashKey = computeKey(GamePosition, EngineState.sideToMove, EngineState.lastMove);
    return GamePosition.hashKey;
}

// Plays m for the side to move: the key before it into the history, the move, the turn passed.
static void playOnGame(Move m) {
    HashHistory[GamePly] = syncGameKey();
    PositionBeforeLastMove = GamePosition;
    std::memcpy(PieceMapBeforeLastMove, GamePieceMap, sizeof PieceMapBeforeLastMove);
    makeMove(GamePosition, GamePieceMap, m, EngineState.sideToMove, true, EngineState.lastMove);
    EngineState.lastMove = m;
    advanceGamePly();
    gamePliesPlayed++;
    EngineState.sideToMove = !EngineState.sideToMove;
}

static void recordMove(Move m) {
    if (gameMoveCount < MAX_GAME_MOVES)
        GameMoves[gameMoveCount++] = m;
    else
        gameRecordComplete = false;
}

// The Polyglot key of the standard array, white to move with all four rights.
constexpr Key STANDARD_ARRAY_KEY = 0x463B96181691FC9CULL;

// Whether the game was set up from the standard array: the book holds standard chess, so in a
// Chess960 game it is used only then.
static bool gameFromStandardArray = false;

// The game's own state at its start, the tables apart.
static bool setUpGame(const char* setboardLine) {
    Move push = 0;
    if (!setGamePosition(setboardLine, &push)) return false;
    gameFromStandardArray = GamePosition.hashKey == STANDARD_ARRAY_KEY && !GamePosition.castling.chess960;
    GamePly = 0;
    gamePliesPlayed = 0;
    HashHistory[0] = GamePosition.hashKey;
    // The FEN's en-passant square stands for the double push that made the position: the
    // generators, the search and the user's moves all take en passant from the last move.
    EngineState.lastMove = push;
    setupLastMove = push;
    return true;
}

bool startGame(const char* setboardLine) {
    if (!startGameKeepingTables(setboardLine)) return false;
    allocateHashTable();
    startStrengthGame();
    return true;
}

bool startGameKeepingTables(const char* setboardLine) {
    gameMoveCount = 0;
    gameRecordComplete = false;
    if (!setUpGame(setboardLine)) return false;
    std::strncpy(GameStartLine, setboardLine, LINE_BUFFER_SIZE - 1);
    GameStartLine[LINE_BUFFER_SIZE - 1] = '\0';
    gameStartSide = EngineState.sideToMove;
    gameRecordComplete = true;
    searchedForSide = false;
    return true;
}

Move playUserMove(const char* text) {
    if (!EngineState.hasPosition) return 0;
    const Move m = legalMoveFromText(text, GamePosition, GamePieceMap, EngineState.sideToMove,
                                     enPassantTarget(EngineState.lastMove), EngineState.chess960);
    if (m == 0) return 0;
    playOnGame(m);
    recordMove(m);
    return m;
}

void playGameMove(Move m) {
    playOnGame(m);
    recordMove(m);
}

int movesMadeBy(Colour side) {
    if (!EngineState.hasPosition) return 0;
    // The side that moved first has made the odd plies.
    return side == gameStartSide ? (gamePliesPlayed + 1) / 2 : gamePliesPlayed / 2;
}

Colour engineSide() { return searchedForSide ? searchedSide : EngineState.sideToMove; }

int pliesToTakeBack() { return gameRecordComplete && EngineState.hasPosition ? gameMoveCount : 0; }

bool takeBackPlies(int plies) {
    if (plies < 1 || plies > pliesToTakeBack()) return false;
    const int remaining = gameMoveCount - plies;
    if (!setUpGame(GameStartLine)) return false;
    for (int i = 0; i < remaining; i++) playOnGame(GameMoves[i]);
    gameMoveCount = remaining;
    return true;
}

// The legal move of side in pos with the identifying bits of m, as the root search returns its
// moves (the castling rights it leaves filled in); 0 when there is none.
static Move legalMoveLike(Position& pos, PieceMap pieceMap, Colour side, Move lastMove, Move m) {
    if ((m & MOVE_KEY_MASK) == 0) return 0;
    MoveList list;
    const int count = generateLegalMoves(pos, pieceMap, list, side, lastMove);
    for (int i = 0; i < count; i++) {
        if ((list[i] & MOVE_KEY_MASK) == (m & MOVE_KEY_MASK))
            return withPrevCastleRights(list[i] & MOVE_KEY_MASK, pos.castleRights);
    }
    return 0;
}

// The share of the full engine's time that the last search's move takes, 0 for none.
static double thinkingShare = 0.0;

double limitedThinkingSeconds(double fullSeconds) {
    if (!Strength.thinking || fullSeconds <= 0.0 || fullSeconds >= NO_TIME_LIMIT) return 0.0;
    return thinkingShare * fullSeconds;
}

Move searchGameMove(const SearchLimitsRecord& limits, bool atStrength) {
    SearchLimits = limits;
    thinkingShare = 0.0;
    // A weaker level: a node budget, several lines, and the move drawn among the best of them.
    const bool weakened = atStrength && strengthLimited() && !EngineState.analyzeMode;
    const StrengthPlan plan = weakened ? strengthPlan(Strength.elo) : StrengthPlan{};
    if (weakened) {
        if (SearchLimits.nodeLimit == 0 || SearchLimits.nodeLimit > plan.nodeLimit)
            SearchLimits.nodeLimit = plan.nodeLimit;
        // Every level draws among lines it searched: the first iteration ends whatever it costs.
        SearchLimits.iterationsBeforeNodeLimit = 1;
        SearchLimits.shownLineCount = std::max(limits.lineCount, 1);
        SearchLimits.lineCount = std::max(limits.lineCount, plan.lineCount);
        // A weaker player knows fewer moves of theory: past them it thinks for itself.
        if (GamePly >= strengthBookPlies(Strength.elo)) SearchLimits.consultBook = 0;
    }
    // The book holds standard chess: a Chess960 game uses it only from the standard array, and
    // no game from another castling layout does.
    if (GamePosition.castling.chess960 || (EngineState.chess960 && !gameFromStandardArray))
        SearchLimits.consultBook = 0;
    // An analysis thinks for whichever side is to move; every other search is for the engine's.
    if (!EngineState.analyzeMode) {
        searchedSide = EngineState.sideToMove;
        searchedForSide = true;
    }
    HashHistory[GamePly] = computeKey(GamePosition, EngineState.sideToMove, EngineState.lastMove);
    Move r = rootSearch(GamePosition, GamePieceMap, EngineState.sideToMove, SearchLimits.depthLimit,
                        EngineState.lastMove);
    // The score of the line shown last for the move: that of the last completed iteration, or
    // of the iteration cut short when its move is played. Only when none completed, the value
    // the search was left with.
    if (RootReport.searched) EngineState.lastRootScore = RootReport.moveScore;
    if (weakened && RootReport.searched && RootReport.depthCompleted > 0 && IterationReport.lineCount > 1) {
        const int k = chooseLimitedLine(IterationReport.scores, IterationReport.lineCount, plan);
        const Move chosen = k > 0 ? legalMoveLike(GamePosition, GamePieceMap, EngineState.sideToMove,
                                                   EngineState.lastMove, IterationReport.lines[k].moves[0])
                                 : 0;
        if (chosen) {
            r = chosen;
            EngineState.lastRootScore = IterationReport.scores[k];
            const LineRecord& line = IterationReport.lines[k];
            RootReport.expectedReply = line.length > 1 ? line.moves[1] : 0;
            // The line of the move chosen is the last one shown.
            printPlayedLine(RootReport.depthCompleted, IterationReport.scores[k], line, false);
        }
    }
    // Drawn for every move the level searched, whether it waits or not: the thinking times of a
    // game come again from its seed as its moves do.
    if (weakened && RootReport.searched) thinkingShare = drawThinkingShare();
    return r;
}

// The search of a reply that neither the table nor the search's report knows.
constexpr int GUESS_SEARCH_DEPTH = 4;
constexpr uint64_t GUESS_SEARCH_NODES = 4000;

Move guessReply(Move m) {
    if (!EngineState.hasPosition || m == 0) return 0;
    Position pos = GamePosition;
    PieceMap pieceMap;
    std::memcpy(pieceMap, GamePieceMap, sizeof pieceMap);
    const Colour side = EngineState.sideToMove;
    // The key as the search reached it: from the game's key, move by move.
    makeMove(pos, pieceMap, m, side, true, EngineState.lastMove);
    // The table's move now, else the one it held when the search of m ended: the slot may have
    // been taken by another position since.
    const TTEntry* e = probeHash(pos.hashKey);
    const Move candidates[2] = {e ? e->move : 0, RootReport.searched ? RootReport.expectedReply : 0};
    for (Move c : candidates) {
        if (const Move reply = legalMoveLike(pos, pieceMap, !side, m, c)) return reply;
    }
    // Neither: a move whose search was cut short. A small search of the reply finds one.
    if (GamePly + 1 >= HISTORY_SIZE - 1) return 0;
    HashHistory[GamePly + 1] = pos.hashKey;
    const LineSearchRequest request = {&pos, pieceMap, !side, m, GamePly + 1, GUESS_SEARCH_DEPTH, 1,
                                       GUESS_SEARCH_NODES};
    Move line[GUESS_SEARCH_DEPTH];
    if (searchLineEnd(request, line, GUESS_SEARCH_DEPTH) == 0) return 0;
    return legalMoveLike(pos, pieceMap, !side, m, line[0]);
}

bool textNamesLastMove(const char* text) {
    const Move last = EngineState.lastMove;
    if (!EngineState.hasPosition || last == 0 || !gameRecordComplete || gameMoveCount == 0 ||
        (GameMoves[gameMoveCount - 1] & MOVE_KEY_MASK) != (last & MOVE_KEY_MASK))
        return false;
    // Not the game position itself: a search may stand on it, somewhere in its tree.
    Position pos = PositionBeforeLastMove;
    PieceMap pieceMap;
    std::memcpy(pieceMap, PieceMapBeforeLastMove, sizeof pieceMap);
    const Colour mover = !EngineState.sideToMove;
    const Square epSquare =
        enPassantTarget(gameMoveCount >= 2 ? GameMoves[gameMoveCount - 2] : setupLastMove);
    const Move m = legalMoveFromText(text, pos, pieceMap, mover, epSquare, EngineState.chess960);
    return m != 0 && (m & MOVE_KEY_MASK) == (last & MOVE_KEY_MASK);
}

void resetGame() {
    GamePosition = Position{};
    std::memset(GamePieceMap, 0, sizeof GamePieceMap);
    GamePly = 0;
    std::memset(HashHistory, 0, sizeof HashHistory);
    setupLastMove = 0;
    std::memset(GameStartLine, 0, sizeof GameStartLine);
    gameStartSide = WHITE;
    std::memset(GameMoves, 0, sizeof GameMoves);
    gameMoveCount = 0;
    gameRecordComplete = false;
    PositionBeforeLastMove = Position{};
    std::memset(PieceMapBeforeLastMove, 0, sizeof PieceMapBeforeLastMove);
    gamePliesPlayed = 0;
    searchedSide = WHITE;
    searchedForSide = false;
    setupTried = false;
    gameFromStandardArray = false;
}
