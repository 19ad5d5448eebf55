#include "driver/uciinfo.h"

#include <cstdio>

#include "board/movetext.h"
#include "search/report.h"
#include "search/search.h"
#include "search/tt.h"

UciInfoRecord UciInfo = {};

// The search's root moves are announced only after this long, as interfaces expect.
constexpr int64_t CURRENT_MOVE_AFTER_MS = 1000;

constexpr int LINE_HEAD_SIZE = 128;

// The words of the best line printed last, up to its node count.
static char lastLineHead[LINE_HEAD_SIZE];

// "HEAD nodes N [nps X] hashfull H time T pv M ...".
static void printInfoLine(const char* head, uint64_t nodes, int64_t milliseconds, const LineRecord& line) {
    std::printf("%s nodes %llu", head, static_cast<unsigned long long>(nodes));
    if (milliseconds > 0)
        std::printf(" nps %llu", static_cast<unsigned long long>(nodes * 1000 / uint64_t(milliseconds)));
    std::printf(" hashfull %d time %lld pv", hashFullPerMille(), static_cast<long long>(milliseconds));
    for (int i = 0; i < line.length; i++) {
        char text[6];
        moveText(line.moves[i], text);
        std::printf(" %s", text);
    }
    std::printf("\n");
    std::fflush(stdout);
}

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
    char head[LINE_HEAD_SIZE];
    std::snprintf(head, sizeof head, "info depth %d seldepth %d multipv %d score %s%s", depth,
                  IterationReport.selDepth, rank + 1, scoreText,
                  played && IterationReport.playedLowerBound ? " lowerbound" : "");
    printInfoLine(head, nodes, milliseconds, shown.line);
    if (rank == 0) {
        UciInfo.lastLine = shown.line;
        UciInfo.lineShown = 1;
        UciInfo.currentMoveShown = 0;
        std::snprintf(lastLineHead, sizeof lastLineHead, "%s", head);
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
    char text[6];
    moveText(move, text);
    std::printf("info currmove %s currmovenumber %d\n", text, number);
    std::fflush(stdout);
    UciInfo.currentMoveShown = 1;
}

void printUciLastLineAgain(uint64_t nodes) {
    if (!UciInfo.lineShown || !UciInfo.currentMoveShown) return;
    printInfoLine(lastLineHead, nodes, clockMilliseconds() - searchStartClock, UciInfo.lastLine);
    UciInfo.currentMoveShown = 0;
}
