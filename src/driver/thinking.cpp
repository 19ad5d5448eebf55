#include "driver/thinking.h"

#include <cstdio>

#include "board/history.h"
#include "board/movetext.h"
#include "board/target.h"
#include "driver/uciinfo.h"
#include "eval/winchance.h"
#include "search/report.h"
#include "search/tt.h"

void lineMoveText(Move m, CastlingNotation, char out[LINE_MOVE_TEXT_SIZE]) {
    // The king's two-square move is the coordinate text of the move itself.
    moveText(m, out);
}

// The moves of a line, each after a blank.
static void printLineMoves(const LineRecord& line, int count, CastlingNotation notation) {
    char text[LINE_MOVE_TEXT_SIZE];
    for (int i = 0; i < count && i < line.length; i++) {
        lineMoveText(line.moves[i], notation, text);
        std::printf(" %s", text);
    }
}

constexpr int XBOARD_MATE_SCORE = 100000;

int xboardScore(int score, int mateMoves) {
    if (mateMoves > 0) return XBOARD_MATE_SCORE + mateMoves;
    if (mateMoves < 0) return -XBOARD_MATE_SCORE + mateMoves;
    if (score >= MATE_SHOWN_BOUND) return MATE_SCORE;
    if (score <= -MATE_SHOWN_BOUND) return -MATE_SCORE;
    return score;
}

int plainScore(int score) {
    if (score >= MATE_SHOWN_BOUND) return MATE_SCORE + GamePly;
    if (score <= -MATE_SHOWN_BOUND) return -(MATE_SCORE + GamePly);
    return score;
}

static long centiseconds(const ThinkingLine& t) { return secondsToReportInteger(t.seconds * 100.0); }

static void printXboardHeader() {
    std::printf("depth score time nodes move\n");
    std::fflush(stdout);
}

void printXboardThinking(const ThinkingLine& t) {
    if (t.kind == THINKING_HEADER) {
        printXboardHeader();
        return;
    }
    std::printf("%i %i %li %llu", t.depth, plainScore(t.score), centiseconds(t),
                static_cast<unsigned long long>(t.nodes));
    printLineMoves(t.line, 1, CASTLING_KING_TWO_SQUARES);
    std::printf("\n");
    std::fflush(stdout);
}

void printXboardAnalysis(const ThinkingLine& t) {
    if (t.kind == THINKING_HEADER) printXboardHeader();
    if (t.kind != THINKING_ITERATION) return;
    std::printf("%i %i %li %llu", t.depth, xboardScore(t.score, t.mateMoves), centiseconds(t),
                static_cast<unsigned long long>(t.nodes));
    printLineMoves(t.line, t.line.length, CASTLING_KING_TWO_SQUARES);
    std::printf("\n");
    std::fflush(stdout);
}

void printUciInfoLine(const ThinkingLine& t) {
    if (t.kind != THINKING_ITERATION && t.kind != THINKING_PLAYED) return;
    const long long milliseconds = static_cast<long long>(t.seconds * 1000.0 + 0.5);
    char scoreText[32];
    if (t.mateMoves != 0)
        std::snprintf(scoreText, sizeof scoreText, "mate %d", t.mateMoves);
    else if (t.score >= MATE_SHOWN_BOUND)
        std::snprintf(scoreText, sizeof scoreText, "cp %d", int(MATE_SCORE));
    else if (t.score <= -MATE_SHOWN_BOUND)
        std::snprintf(scoreText, sizeof scoreText, "cp %d", -int(MATE_SCORE));
    else
        std::snprintf(scoreText, sizeof scoreText, "cp %d", t.score);
    std::printf("info depth %d seldepth %d multipv %d score %s%s", t.depth, t.selDepth, t.rank + 1,
                scoreText, t.lowerBound ? " lowerbound" : "");
    if (UciInfo.showWdl) {
        const WdlRecord wdl = t.mateMoves > 0   ? WdlRecord{1000, 0, 0}
                              : t.mateMoves < 0 ? WdlRecord{0, 0, 1000}
                                                : wdlOfScore(t.score);
        std::printf(" wdl %d %d %d", wdl.win, wdl.draw, wdl.loss);
    }
    std::printf(" nodes %llu", static_cast<unsigned long long>(t.nodes));
    if (milliseconds > 0)
        std::printf(" nps %llu", static_cast<unsigned long long>(t.nodes * 1000 / uint64_t(milliseconds)));
    std::printf(" hashfull %d time %lld pv", hashFullPerMille(), milliseconds);
    printLineMoves(t.line, t.line.length, CASTLING_KING_TWO_SQUARES);
    std::printf("\n");
    std::fflush(stdout);
}
