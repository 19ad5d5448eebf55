// What a front end gives the search and what it gets back, beside the Position and PieceMap that
// rootSearch takes. The search reads no command and knows no protocol: a front end fills
// SearchLimits, may install SearchHooks, calls rootSearch, and reads RootReport afterwards.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/line.h"

// The limits of the next search. rootSearch takes the depth limit as its argument; a front end
// keeps the one it means in depthLimit and passes that.
struct SearchLimitsRecord {
    double timeBudget;  // seconds: every alpha-beta node compares the time spent with it
    int depthLimit;     // the deepest iteration the root search may start
    int consultBook;    // 1: the book answers young games (GamePly <= BOOK_MAX_PLY) without a search
    // Analysis: the best lines this many root moves (at most the moves searched), each with its
    // exact score and its line, ranked; 1 (or less) is the ordinary search of one best move.
    int lineCount = 1;
    // When above 0, only the root moves among these (low 30 bits) are searched, and the book
    // answers only with one of them; a list that names no legal move is not used.
    int onlyMoveCount = 0;
    Move onlyMoves[MAX_MOVES] = {};
    // Above 0: the search stops once it has searched this many nodes (every node, internal
    // deepening's too, as the lines count them), as on a spent budget.
    uint32_t nodeLimit = 0;
    // The iterations the node limit never stops: the first this many are searched to their end
    // however many nodes they take, so that the move comes from lines searched (0: none).
    int iterationsBeforeNodeLimit = 0;
    // Above 0: of each iteration's lines only this many best are printed.
    int shownLineCount = 0;
};
extern SearchLimitsRecord SearchLimits;

// The limits before any front end has set them.
constexpr SearchLimitsRecord START_SEARCH_LIMITS = {0.0, 96, 1};

// A budget that no search reaches: a search stopped only by its depth limit or its front end.
constexpr double NO_TIME_LIMIT = 1.0e12;

// Alpha-beta calls pollInput once every SEARCH_POLL_INTERVAL of its calls (those whose nodes are
// not counted, as in internal iterative deepening, included), right after its clock check. The
// function may read waiting input and set stopFlag (search.h) to 1: alpha-beta then returns 0 and
// the search unwinds as on a time-out, the root returning the move of its last completed
// iteration. It may also set a new SearchLimits.timeBudget (a ponder search whose clock starts:
// the budget counts from the search's start, like elapsedSeconds) and change SearchHooks. It
// must print no thinking line, and must neither change nor read the position searched: it is
// called from inside the tree, with the search's own moves made on that position. Node counts
// are the same with or without it, as long as it does not stop the search.
constexpr uint32_t SEARCH_POLL_INTERVAL = 1024;

enum ThinkingKind {
    THINKING_HEADER,     // once per search that gets past the book, before the first iteration
    THINKING_FAIL_HIGH,  // a root move beat the best score on its null window: old score, that move
    THINKING_ITERATION,  // an iteration completed: its score and best move
    // The search ends on a move other than that of its last iteration line, or after lines of an
    // iteration it could not finish: the line of the move it plays (IterationReport.played),
    // printed last.
    THINKING_PLAYED,
};

// A thinking line as the search hands it to the front end's printer: finished, so that printing
// only formats it. With SearchHooks.wholeLines the line of an iteration or of the move played is
// the whole line the search expects (every move legal in turn, at least half the depth in moves
// unless the game ends in it) and a mate's distance is proved where it can be (search/report.h);
// otherwise, and for the header and the fail highs, the line is the move alone.
struct ThinkingLine {
    ThinkingKind kind;
    int depth;
    int selDepth;   // the deepest alpha-beta node of the iteration, in plies below the root
    int rank;       // 0: the best line; with several lines (lineCount) each comes in turn, best first
    int lineCount;  // the lines of the iteration
    int score;      // centipawns from the view of the side to move at the root; mates as the
                    // search scores them (MATE_SCORE and the ply)
    int mateMoves;  // > 0: the side to move mates in this many moves, proved; < 0: it is mated in
                    // that many; 0: no distance proved
    bool lowerBound;  // the score is only a bound from below: a fail high, or a move played whose
                      // search again was cut short
    uint64_t nodes;   // every thread's, as the line was made
    double seconds;   // since the search began, as the line goes out (after its proof, if any)
    LineRecord line;  // the root move first; empty only for the header
};

using ThinkingPrinter = void (*)(const ThinkingLine& line);

// Asked after every completed iteration but the last the depth limit allows, with elapsedSeconds
// just read: false ends the search there, with that iteration's move. A front end that plans its
// time uses it to give up an iteration it does not expect to finish.
using IterationGate = bool (*)(int depthCompleted);

struct SearchHooksRecord {
    void (*pollInput)();       // nullptr: no input is looked at during the search
    ThinkingPrinter thinking;  // nullptr: no thinking output
    IterationGate startNextIteration = nullptr;  // nullptr: every iteration up to the depth limit starts
    // Called before the search of each root move of an iteration with the move and its number in
    // the iteration's order (from 1). The same rules as for pollInput hold, except that it may print.
    void (*rootMove)(Move move, int number) = nullptr;
    // 1: the printer shows whole lines, which the search finishes before it hands them over; 0:
    // it shows only their first move, and the search spends nothing on the rest.
    int wholeLines = 0;
};
extern SearchHooksRecord SearchHooks;

// Left by every rootSearch. searched is 0 when it returned without a search (no legal move, or a
// book move); the other fields then keep the values of the last search that searched.
struct RootReportRecord {
    int searched;
    int score;           // the score the search ended with (16-bit, sign-extended)
    int depthCompleted;  // iterations completed, 0 when the first was cut short
    int completedScore;  // the score of the last completed iteration, when depthCompleted > 0
    Move expectedReply;  // the table's move for the position after the move returned, read when
                         // that move's search ended (low 30 bits; 0 for none): a guess at the reply
    int moveScore;       // the score of the move returned: that of the line last shown for it
};
extern RootReportRecord RootReport;

// Where the root search is, for a status line asked for during the search: the iteration under
// way, the root moves it has searched in it and the number of root moves.
struct SearchProgressRecord {
    int depth;
    int movesSearched;
    int moveCount;
};
extern SearchProgressRecord SearchProgress;
