#include "driver/uciinfo.h"

#include <cstdio>

#include "driver/thinking.h"
#include "search/search.h"

UciInfoRecord UciInfo = {};

// The search's root moves are announced only after this long, as interfaces expect.
constexpr int64_t CURRENT_MOVE_AFTER_MS = 1000;

// The best line printed last, whole, to print it again before bestmove.
static ThinkingLine lastBestLine;

void printUciThinking(const ThinkingLine& t) {
    if (t.kind != THINKING_ITERATION && t.kind != THINKING_PLAYED) return;
    printUciInfoLine(t);
    if (t.rank == 0) {
        UciInfo.lastLine = t.line;
        UciInfo.lineShown = 1;
        UciInfo.currentMoveShown = 0;
        lastBestLine = t;
    }
    if (t.kind == THINKING_PLAYED) return;
    // go mate N: a mate in at most N is shown; the search ends after this iteration.
    if (UciInfo.mateLimit > 0 && t.rank == 0 && t.mateMoves > 0 && t.mateMoves <= UciInfo.mateLimit) {
        UciInfo.mateShown = 1;
        stopFlag = 1;
    }
}

void printUciCurrentMove(Move move, int number) {
    if (clockMilliseconds() - searchStartClock < CURRENT_MOVE_AFTER_MS) return;
    char text[LINE_MOVE_TEXT_SIZE];
    lineMoveText(move, CASTLING_KING_TWO_SQUARES, text);
    std::printf("info currmove %s currmovenumber %d\n", text, number);
    std::fflush(stdout);
    UciInfo.currentMoveShown = 1;
}

void printUciLastLineAgain(uint64_t nodes) {
    if (!UciInfo.lineShown || !UciInfo.currentMoveShown) return;
    ThinkingLine again = lastBestLine;
    again.nodes = nodes;
    again.seconds = double(clockMilliseconds() - searchStartClock) / 1000.0;
    printUciInfoLine(again);
    UciInfo.currentMoveShown = 0;
}
