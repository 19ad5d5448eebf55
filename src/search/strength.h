// A weaker player on request: a rating to play at, which gives each search a node budget and
// several root lines, and picks the move among the best of them by lot, weighted by their scores.
// The weaker the level, the fewer the nodes (long tactics are missed) and the wider the choice
// among close moves (quiet moves are missed); a move scored far below the best is never chosen,
// so pieces are not simply given away. The lot is drawn from a seed fixed at the start of each
// game: the same game, move for move, comes again from the same seed.
#pragma once

#include <cstdint>

#include "board/types.h"

// The levels offered, on the rating scale the ladder measures (stockfish's UCI_Elo). At
// STRENGTH_FULL_ELO the engine plays as with no limit.
constexpr int STRENGTH_MIN_ELO = 800;
constexpr int STRENGTH_FULL_ELO = 1900;
// The level set before any is asked for (UCI_Elo's default): a club player.
constexpr int STRENGTH_DEFAULT_ELO = 1500;

struct StrengthRecord {
    int limited;      // 1: searches of the engine's own moves play at elo
    int elo;          // STRENGTH_MIN_ELO .. STRENGTH_FULL_ELO
    uint32_t seed;    // 0: every game draws a seed of its own; else every game starts from it
    uint32_t gameSeed;  // the seed of the game under way
    uint64_t lot;     // the generator's state, advanced once per move chosen by lot
    int announced;    // 1 once the front end has shown the game's level and seed
    int thinking;     // 1: a weaker level takes a thinking time of its own over each move
    uint64_t thinkLot;  // the thinking times' own generator, apart from the moves' lot
};
extern StrengthRecord Strength;

// What a level asks of one search.
struct StrengthPlan {
    uint32_t nodeLimit;  // the search stops at this many nodes
    int lineCount;       // root lines searched with exact scores
    int window;          // centipawns: lines scored more than this below the best are never played
    int temperature;     // centipawns: a line this much below the best weighs 1/e of the best
};

// Whether the limit weakens the engine: on, and below full strength.
bool strengthLimited();

// The plan of a level (STRENGTH_MIN_ELO .. STRENGTH_FULL_ELO - 1).
StrengthPlan strengthPlan(int elo);

// From this level on the book plays as at full strength, through the first BOOK_MAX_PLY + 1 plies.
constexpr int STRENGTH_FULL_BOOK_ELO = 1500;

// The plies of a game, from its start, in which the book answers at a level: below
// STRENGTH_FULL_BOOK_ELO a weaker player knows less theory, from 4 plies at STRENGTH_MIN_ELO
// (two moves a side) to 17 just below it.
int strengthBookPlies(int elo);

// Sets the limit on or off, and the level (clamped to the levels offered) it plays at when on.
void setStrength(int limited, int elo);

// The seed of the game under way (its draws start again from it) and of the games after it;
// 0: a new seed for each game from the next one on.
void setStrengthSeed(uint32_t seed);

// A new game: the lot starts again from the game's seed (and, with the limit on, the
// move-ordering tables are emptied).
void startStrengthGame();

// A weaker level takes part of the time the full engine would spend on a move, so that its replies
// do not come at once: a share from THINKING_SHARE_LEAST to all of it, drawn by lot for each move
// from the game's seed, from a generator of its own, so that the moves drawn are the same whether
// the thinking time is on or off.
constexpr double THINKING_SHARE_LEAST = 0.2;

// The thinking time on (the default) or off.
void setStrengthThinking(int on);

// The share of the full engine's time for the next move, drawn by lot.
double drawThinkingShare();

// The index of the line to play among the ranked lines (scores best first, at least one),
// drawn by lot under the plan: 0 when no other line is within the window.
int chooseLimitedLine(const int* scores, int lines, const StrengthPlan& plan);

// The limit off, the seed drawn anew (for a test or fuzzer that runs one session after another).
void resetStrength();
