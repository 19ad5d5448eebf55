#include "driver/uciinfo.h"

#include <cstdio>

#include "board/movetext.h"
#include "eval/winchance.h"
#include "search/report.h"
#include "search/search.h"
#include "search/tt.h"

UciInfoRecord UciInfo = {};

// The search's root moves are announced only after this long, as interfaces expect.
constexpr int64_t CURRENT_MOVE_AFTER_MS = 1000;

void printUciThinking(ThinkingKind kind, int depth, int, long, uint64_t nodes, Move) {
    if (kind != THINKING_ITERATION && kind != THINKING_PLAYED) return;
    static ShownLine shown;
    const bool played = kind == THINKING_PLAYED;
    const int rank = played ? 0 : IterationReport.rank;
    if (played)
        showPlayedLine(shown);
    else
        showLine(rank, shown);
    // The time as the line goes out, after the proof of a mate if there was one.
    const int64_t milliseconds = clockMilliseconds() - searchStartClock;
    char scoreText[32];
    if (shown.mateMoves != 0)
        std::snprintf(scoreText, sizeof scoreText, "mate %d", shown.mateMoves);
    else if (shown.score >= MATE_SHOWN_BOUND)
        std::snprintf(scoreText, sizeof scoreText, "cp %d", int(MATE_SCORE));
    else if (shown.score <= -MATE_SHOWN_BOUND)
        std::snprintf(scoreText, sizeof scoreText, "cp %d", -int(MATE_SCORE));
    else
        std::snprintf(scoreText, sizeof scoreText, "cp %d", shown.score);
    std::printf("info depth %d seldepth %d multipv %d score %s%s", depth, IterationReport.selDepth,
                rank + 1, scoreText, played && IterationReport.playedLowerBound ? " lowerbound" : "");
    if (UciInfo.showWdl) {
        const WdlRecord wdl = shown.mateMoves > 0   ? WdlRecord{1000, 0, 0}
                              : shown.mateMoves < 0 ? WdlRecord{0, 0, 1000}
                                                    : wdlOfScore(shown.score);
        std::printf(" wdl %d %d %d", wdl.win, wdl.draw, wdl.loss);
    }
    std::printf(" nodes %llu", static_cast<unsigned long long>(nodes));
    if (milliseconds > 0)
        std::printf(" nps %llu", static_cast<unsigned long long>(nodes * 1000 / uint64_t(milliseconds)));
    std::printf(" hashfull %d time %lld pv", hashFullPerMille(), static_cast<long long>(milliseconds));
    for (int i = 0; i < shown.line.length; i++) {
        char text[6];
        moveText(shown.line.moves[i], text);
        std::printf(" %s", text);
    }
    std::printf("\n");
    std::fflush(stdout);
    if (rank == 0) {
        UciInfo.lastLine = shown.line;
        UciInfo.lineShown = 1;
    }
    if (played) return;
    // go mate N: a mate in at most N is shown; the search ends after this iteration.
    if (UciInfo.mateLimit > 0 && IterationReport.rank == 0 && shown.mateMoves > 0 &&
        shown.mateMoves <= UciInfo.mateLimit) {
        UciInfo.mateShown = 1;
        stopFlag = 1;
    }
}

void printUciCurrentMove(Move move, int number) {
    if (clockMilliseconds() - searchStartClock < CURRENT_MOVE_AFTER_MS) return;
    // Room for five characters, as in e7e8q, and the terminator.
    char text[6];
    moveText(move, text);
    std::printf("info currmove %s currmovenumber %d\n", text, number);
    std::fflush(stdout);
}
