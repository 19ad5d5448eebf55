// The UCI front end: entered by `uci` as the first command, for the rest of the run. It reads
// command lines through the line reader (input.h), plays the game through game.h and prints only
// UCI's replies: id, option, uciok, readyok, info and bestmove lines (the info lines of a search
// through uciinfo.h). While it searches it answers
// the isready, stop and ponderhit that follow its go at once, up to the next go (those after it
// are the next search's); other lines wait for the search to end. A quit, or the end of the input,
// stops the search at once, and every search started before the run ends. With the
// option Ponder on, bestmove also names the reply the engine expects (`bestmove M ponder G`), which
// an interface may then have it search with go ponder while the opponent thinks.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "driver/xboard.h"

// A line of UCI input may be far longer than a line of the reader: `position startpos moves ...`
// carries the whole game. The reader's pieces are joined up to this many characters.
constexpr int UCI_LINE_SIZE = 32768;

// A value that no number of a go line can take: a negative clock (an interface that lags may send
// -1) is an overdrawn one, not a missing one.
constexpr int64_t UCI_NOT_GIVEN = INT64_MIN;

// What one `go` asks for. Times in milliseconds; UCI_NOT_GIVEN (0 for movesToGo) where the line
// does not say. A negative time or increment counts as 0 on the clock it belongs to.
struct UciGoRecord {
    int64_t time[2];       // wtime, btime: the clock of each side
    int64_t increment[2];  // winc, binc
    int64_t movesToGo;     // moves to the next time control; 0: sudden death
    int64_t moveTime;      // movetime: exactly this long
    int64_t depth;         // deepest iteration
    int64_t nodes;         // stop once this many nodes are searched
    int infinite;          // search until `stop`
    int ponder;            // search until `stop`, or until `ponderhit` turns on the clock
    int64_t mate = UCI_NOT_GIVEN;  // mate N: stop once a line shows a mate in at most N moves
    // searchmoves: where its moves begin in the go line (nullptr: not given); they run to the end
    // of the line or to the next word of go.
    const char* searchMoves = nullptr;
};

// MultiPV's largest value: the most root moves a position can have.
constexpr int UCI_MAX_LINES = 256;

// Move Overhead: the milliseconds charged to every move for the way between the interface's clock
// and the search, both ways (an adapter such as polyglot adds two processes each way).
constexpr int DEFAULT_MOVE_OVERHEAD_MS = 20;
constexpr int MAX_MOVE_OVERHEAD_MS = 5000;

// The time plan of a search under go's movetime or clock, in seconds. The search stops at the
// maximum. On the clock (clocked 1) it also starts no iteration once the optimum is spent, nor one
// it does not expect to finish by the maximum. With movetime both are that long less the move's
// overhead, and never less than a small margin (with a clock as well, the shorter of each). On
// side's clock, a share of what is left by movestogo (or an estimate of the moves left) plus the
// increment, less each move's overhead, and never more than part of the clock; without an
// increment above the overhead (or with movestogo) a reserve is never planned, so that the
// control's end still finds a second on the clock (half the clock when it holds less than two). A go that gives only the other side's clock counts side's as empty (the
// shortest plan). A go whose clocks are both 0 with no increment and no movetime is no clock at
// all (untimed 1): an interface without a time control; the plan is then NO_CLOCK_SECONDS after
// NO_CLOCK_LEAST_DEPTH (driver/timecontrol.h). NO_TIME_LIMIT for both when go gives neither
// movetime nor a clock (depth, nodes, infinite, or nothing).
struct UciTimePlan {
    double optimum;
    double maximum;
    int clocked;
    int untimed = 0;
};
UciTimePlan uciTimePlan(const UciGoRecord& go, Colour side, int overheadMs = DEFAULT_MOVE_OVERHEAD_MS);

// Answers the `uci` that entered the mode, reads lines until `quit` or the end of the input, and
// shuts the engine down.
void runUciMode();

// The handshake that answers `uci`; from then on the core's comments are info strings. The reply
// begins on a line of its own, after the console prompt that preceded the read.
void startUciMode();

// Handles one whole UCI line (with or without its line feed). COMMAND_END_PROGRAM after `quit`,
// which has then shut the engine down.
CommandOutcome handleUciLine(const char* line);

// True when the line is `quit`.
bool isUciEndingCommand(const char* line);

// The options and the search record back as the program starts, for a test or fuzzer that runs
// one session after another in one process.
void resetUciFrontEnd();
