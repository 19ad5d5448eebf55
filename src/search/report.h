// The lines of the iteration just completed, best first, as the search collected them, and how
// they are finished for the thinking output: the moves that can be shown and the distance to mate.
// The root search fills the report and hands the finished lines to the front end's printer.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/limits.h"
#include "search/line.h"

// The root search's account of its iteration, from which its thinking lines are made.
struct IterationReportRecord {
    int depth;      // the iteration's depth
    int lineCount;  // the lines of the completed iteration (the MultiPV number, at most the moves)
    int rank;       // the line being handed to the printer now: 0 is the best
    int selDepth;   // the deepest alpha-beta node of the iteration, in plies below the root
    int scores[MAX_MOVES];
    LineRecord lines[MAX_MOVES];  // each line as the search collected it, its root move first
    // The line of a THINKING_PLAYED print: the move played first, its score, and whether that
    // score is only a lower bound (a fail high whose search again was cut short).
    LineRecord played;
    int playedDepth;
    int playedScore;
    int playedLowerBound;
};
extern IterationReportRecord IterationReport;

// A line as a thinking line shows it.
struct ShownLine {
    int score;      // the search's score, from the view of the side to move at the root
    int mateMoves;  // > 0: the side to move mates in this many moves; < 0: it is mated in that
                    // many; 0: no distance proved (a mate score then says only that there is one)
    LineRecord line;  // every move legal in turn from the root position
};

// Scores at or beyond this bound are mates: the search knows that a side mates, and bounds from
// the table can bring such a score a little under MATE_SCORE. None is shown as centipawns.
constexpr int MATE_SHOWN_BOUND = MATE_SCORE - 1000;
bool isMateScore(int score);

// The line of rank (0: the best, in the order shown) of the iteration just completed, as it is
// handed to a printer of whole lines. The line collected by the search is kept while its moves
// are legal; where it ends early it goes on with the transposition table's moves while they are
// legal and no position repeats, and then with a small search of its own for the depth left, so
// that it holds at least half the iteration's depth in moves unless the game ends in it (mate,
// stalemate, a third occurrence). When the score is a mate, the distance is proved on the position
// after the root move, and the line is then the mate against the longest defence; a mate not
// proved keeps mateMoves 0. The lines are shown in the order of what they show: with several
// lines, a shorter mate ranks above a longer one. The search is not changed by this.
void showLine(int rank, ShownLine& shown);

// The search's rank of the line shown at place shown of the iteration just printed (the same
// place when the printer showed no line of it).
int shownLineRank(int shown);

// The line of the last THINKING_PLAYED print, as showLine gives a line of the iteration.
void showPlayedLine(ShownLine& shown);

// Hands one thinking line to the printer installed in SearchHooks (nothing when none is): the
// depth, score and move the root search gives, the nodes and time so far, and for an iteration
// (IterationReport.rank) or the move played the line finished as showLine and showPlayedLine give
// it when the printer shows whole lines.
void handThinkingLine(ThinkingKind kind, int depth, int score, Move move);

// Hands over the line of the move the search plays (THINKING_PLAYED): depth, score and whether
// that score is only a lower bound, kept in IterationReport for showPlayedLine.
void printPlayedLine(int depth, int score, const LineRecord& line, bool lowerBound);

// Called by the root search: the position it searches, before its first iteration. The game's key
// history up to GamePly must be in place.
void beginIterationReport(const Position& pos, const PieceMap pieceMap, Colour side, Move lastMove);
