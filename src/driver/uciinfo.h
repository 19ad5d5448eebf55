// The info lines of a UCI search: the lines the search hands over, with what the UCI front end
// keeps of them. It installs these printers in SearchHooks for its searches.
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
    int currentMoveShown;  // an info currmove line has gone out since that line
    int showWdl;  // UCI_ShowWDL: each score is followed by "wdl W D L"
};
extern UciInfoRecord UciInfo;

// The info lines of the iterations, one per line of each, best first, and the line of the move
// played, as printUciInfoLine (driver/thinking.h) writes them; it keeps the best line printed
// last and ends a `go mate N` search once it has shown such a mate. Nothing for the header and the
// fail highs.
void printUciThinking(const ThinkingLine& t);

// Before each root move, once the search has run a second: "info currmove M currmovenumber N".
void printUciCurrentMove(Move move, int number);

// As the search has ended, before its bestmove: when info currmove lines went out after the best
// line printed last (a search stopped in an iteration before any line of it), that line again,
// with the nodes given and the time now, so that the last info line is the line of the move.
void printUciLastLineAgain(uint64_t nodes);
