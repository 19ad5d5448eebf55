#include "eval/winchance.h"

#include <cmath>

// Beyond this the curves are flat to well under a per mille; it keeps exp() in range for any int.
static constexpr int SCORE_LIMIT = 4000;

static double clampScore(int centipawns) {
    if (centipawns > SCORE_LIMIT)
        return SCORE_LIMIT;
    if (centipawns < -SCORE_LIMIT)
        return -SCORE_LIMIT;
    return centipawns;
}

static double logistic(double slope, double x) { return 1.0 / (1.0 + std::exp(-slope * x)); }

double winningChances(int centipawns) {
    return 2.0 * logistic(WIN_CHANCE_SLOPE, clampScore(centipawns)) - 1.0;
}

WdlRecord wdlOfScore(int centipawns) {
    const double s = clampScore(centipawns);
    int win = int(std::lround(1000.0 * logistic(WDL_SLOPE, s - WDL_DRAW_MARGIN)));
    int loss = int(std::lround(1000.0 * logistic(WDL_SLOPE, -s - WDL_DRAW_MARGIN)));
    // With a margin of 0 or more win + loss is at most 1 before rounding; rounding both up may
    // pass 1000 by one.
    if (win + loss > 1000) {
        if (win > loss)
            --win;
        else
            --loss;
    }
    return {win, 1000 - win - loss, loss};
}
