// A score's winning chances, from the games the engine has played: logistic curves of the score in
// centipawns against the games' results. Both functions take the score from the view of the side
// it is for (in a search, the side to move) and answer for that side.
#pragma once

// The curves' constants, fitted by scripts/fit-winchance to 12190 scored moves of 260 games at
// 10+0.1 (doc/winchance.md).
// Winning chances: 2 / (1 + exp(-WIN_CHANCE_SLOPE * cp)) - 1.
constexpr double WIN_CHANCE_SLOPE = 0.004666;
// Win, draw and loss: win = f(cp - WDL_DRAW_MARGIN), loss = f(-cp - WDL_DRAW_MARGIN), the draw
// what is left, with f(x) = 1 / (1 + exp(-WDL_SLOPE * x)).
constexpr double WDL_SLOPE = 0.004334;
constexpr double WDL_DRAW_MARGIN = 93.5;

// The side's winning chances on -1 (lost) .. 1 (won); 0 for an even score.
double winningChances(int centipawns);

// Win, draw and loss in per mille, each 0..1000, summing to 1000.
struct WdlRecord {
    int win;
    int draw;
    int loss;
};
WdlRecord wdlOfScore(int centipawns);
