// The info lines of a UCI search: what the search reports (search/report.h), in UCI's words. The
// UCI front end installs these printers in SearchHooks for its searches.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/limits.h"
#include "search/line.h"

// What the info lines need of the go under way.
struct UciInfoRecord {
    int mateLimit;  // go mate N: the search stops once a line shows a mate in at most N; 0: none
    int mateShown;  // such a line has been printed
    int lineShown;  // a best line has been printed since the go began: lastLine holds it
    LineRecord lastLine;  // the best line printed last, its moves legal in turn
    int showWdl;  // UCI_ShowWDL: each score is followed by "wdl W D L"
};
extern UciInfoRecord UciInfo;

// THINKING_ITERATION lines, one per line of the iteration, best first, and the THINKING_PLAYED
// line (as multipv 1, "lowerbound" after its score when it is one):
// "info depth D seldepth S multipv K score cp X|mate N [wdl W D L] nodes N [nps X] hashfull H time T
// pv M ...", wdl with UCI_ShowWDL: the side to move's win, draw and loss in per mille.
// The score is a mate only when its distance is proved (negative when the side to move is
// mated); an unproved mate is cp at the mate bound. nps only from a time above 0. Nothing for
// the header and the fail-high lines.
void printUciThinking(ThinkingKind kind, int depth, int score, long centiseconds, uint64_t nodes,
                      Move move);

// Before each root move, once the search has run a second: "info currmove M currmovenumber N".
void printUciCurrentMove(Move move, int number);
