// What the thinking printers may show beside a line's numbers: the lines of the iteration just
// completed, best first, and for each the moves that can be shown and its distance to mate.
// The root search fills it; a printer installed in SearchHooks reads it while it is called.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/limits.h"
#include "search/line.h"

// The root search's account of its iteration, for the printer it calls.
struct IterationReportRecord {
    int lineCount;  // the lines of the completed iteration (the MultiPV number, at most the moves)
    int rank;       // the line the printer is called for now: 0 is the best
    int selDepth;   // the deepest alpha-beta node of the iteration, in plies below the root
    int scores[MAX_MOVES];
    LineRecord lines[MAX_MOVES];  // each line as the search collected it, its root move first
};
extern IterationReportRecord IterationReport;

// A line as a thinking line shows it.
struct ShownLine {
    int score;      // the search's score, from the view of the side to move at the root
    int mateMoves;  // > 0: the side to move mates in this many moves; < 0: it is mated in that
                    // many; 0: no distance proved (a mate score then says only that there is one)
    LineRecord line;  // every move legal in turn from the root position
};

// The line of rank (0: the best) of the iteration just completed, for a printer of THINKING_ITERATION
// lines. The line collected by the search is kept while its moves are legal; where it ends early it
// goes on with the transposition table's moves while they are legal and no position repeats. When
// the score is a mate, the distance is proved on the position after the root move, and the line is
// then the mate against the longest defence. The search is not changed by this.
void showLine(int rank, ShownLine& shown);

// The score of a shown line for the xboard protocol's thinking output: centipawns, or 100000 + N
// for mate in N and -100000 - N when mated in N; a mate whose distance is not proved stays at the
// mate bound (MATE_SCORE, or -MATE_SCORE).
int xboardScore(const ShownLine& shown);

// The analysis printer of the xboard protocol: "DEPTH SCORE TIME NODES PV" with the whole line and
// scores as xboardScore gives them for the iterations; the header and the fail-high lines as
// printXboardThinkingLine prints them (a fail high knows only its move).
void printXboardAnalysisLine(ThinkingKind kind, int depth, int score, long centiseconds,
                             uint64_t nodes, Move move);

// Called by the root search: the position it searches, before its first iteration. The game's key
// history up to GamePly must be in place.
void beginIterationReport(const Position& pos, const PieceMap pieceMap, Colour side, Move lastMove);
