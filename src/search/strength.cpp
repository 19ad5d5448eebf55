#include "search/strength.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unistd.h>

#include "book/book.h"
#include "movegen/ordering.h"

StrengthRecord Strength = {0, STRENGTH_DEFAULT_ELO, 0, 1, 1, 0, 1, 1};

namespace {

// The levels' plans at their anchor ratings; between two anchors the node budget is interpolated
// on a logarithmic scale, the window and the temperature on a straight one. Measured on the
// ladder against stockfish held to the same ratings (and, below its lowest level, Phalanx at its
// easiest). Where a level played above or below its name, its plan became that of the level it
// played at: those of 800 and 1000 had played about 150 and 50 below, those of 1400, 1600 and 1800
// about 50 above, and then those of 1700 and 1850 still about 60 and 45 above. Once every level
// finished its first iteration, 800 played about 1000, and as much with a wider window and a
// hotter draw among its four lines: its first iteration alone costs more than its budget in most
// positions, so its weakness comes from the lot, drawn among twice as many lines.
struct LevelAnchor {
    int elo;
    double nodes;
    int window;
    int temperature;
    int lines;
};
constexpr LevelAnchor ANCHORS[] = {
    {800, 300, 250, 150, 8},    {1000, 970, 141, 60, 4},     {1200, 2000, 120, 50, 4},
    {1450, 37000, 74, 27, 4},  {1650, 98600, 58, 20, 4},    {1850, 1116000, 27, 9, 4},
    {STRENGTH_FULL_ELO, 10000000, 0, 1, 4},
};
constexpr int ANCHOR_COUNT = int(sizeof ANCHORS / sizeof ANCHORS[0]);

// Sets the thinking times' generator apart from the moves' one, from the same seed.
constexpr uint64_t THINKING_STREAM = 0x5DEECE66DULL << 32;

// splitmix64: a small generator whose every seed gives a good sequence.
uint64_t nextLot(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A seed of its own for a game: the clock and the process, never 0.
uint32_t freshSeed() {
    uint64_t state = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     (uint64_t(getpid()) << 32);
    const uint32_t s = uint32_t(nextLot(state) >> 33);
    return s ? s : 1;
}

}  // namespace

bool strengthLimited() { return Strength.limited && Strength.elo < STRENGTH_FULL_ELO; }

StrengthPlan strengthPlan(int elo) {
    elo = std::clamp(elo, STRENGTH_MIN_ELO, STRENGTH_FULL_ELO);
    int i = 0;
    while (i + 2 < ANCHOR_COUNT && ANCHORS[i + 1].elo <= elo) i++;
    const LevelAnchor& a = ANCHORS[i];
    const LevelAnchor& b = ANCHORS[i + 1];
    const double f = double(elo - a.elo) / double(b.elo - a.elo);
    const double nodes = std::exp(std::log(a.nodes) + f * (std::log(b.nodes) - std::log(a.nodes)));
    StrengthPlan plan;
    plan.nodeLimit = uint32_t(std::max(100.0, nodes));
    plan.lineCount = int(std::lround(a.lines + f * (b.lines - a.lines)));
    plan.window = int(std::lround(a.window + f * (b.window - a.window)));
    plan.temperature = std::max(1, int(std::lround(a.temperature + f * (b.temperature - a.temperature))));
    return plan;
}

int strengthBookPlies(int elo) {
    if (elo >= STRENGTH_FULL_BOOK_ELO) return BOOK_MAX_PLY + 1;
    // Two moves a side at the lowest level, a move more every hundred points.
    return 4 + (std::max(elo, STRENGTH_MIN_ELO) - STRENGTH_MIN_ELO) / 50;
}

void setStrength(int limited, int elo) {
    Strength.limited = limited ? 1 : 0;
    Strength.elo = std::clamp(elo, STRENGTH_MIN_ELO, STRENGTH_FULL_ELO);
}

void setStrengthSeed(uint32_t seed) {
    Strength.seed = seed;
    // Interfaces set their options after the game has begun: the game under way draws from the
    // seed given as well, from its next move on.
    if (seed) {
        Strength.gameSeed = seed;
        Strength.lot = seed;
        Strength.thinkLot = seed ^ THINKING_STREAM;
        Strength.announced = 0;
    }
}

void startStrengthGame() {
    Strength.gameSeed = Strength.seed ? Strength.seed : freshSeed();
    Strength.lot = Strength.gameSeed;
    Strength.thinkLot = Strength.gameSeed ^ THINKING_STREAM;
    Strength.announced = 0;
    // The move-ordering tables keep what the last game taught them: a weaker game starts them
    // empty, so that it replays from its seed.
    if (Strength.limited) clearOrderingTables();
}

void setStrengthThinking(int on) { Strength.thinking = on ? 1 : 0; }

double drawThinkingShare() {
    const double u = double(nextLot(Strength.thinkLot) >> 11) * (1.0 / 9007199254740992.0);
    return THINKING_SHARE_LEAST + (1.0 - THINKING_SHARE_LEAST) * u;
}

int chooseLimitedLine(const int* scores, int lines, const StrengthPlan& plan) {
    if (lines <= 1) return 0;
    double weights[MAX_MOVES];
    double total = 0.0;
    int candidates = 0;
    for (int k = 0; k < lines; k++) {
        const int behind = scores[0] - scores[k];
        if (behind > plan.window) break;  // ranked: every later line is further behind
        weights[k] = std::exp(-double(behind) / double(plan.temperature));
        total += weights[k];
        candidates++;
    }
    if (candidates <= 1) return 0;
    // 53 bits of the lot make a number in [0, 1).
    const double draw = double(nextLot(Strength.lot) >> 11) * (1.0 / 9007199254740992.0) * total;
    double sum = 0.0;
    for (int k = 0; k < candidates; k++) {
        sum += weights[k];
        if (draw < sum) return k;
    }
    return candidates - 1;
}

void resetStrength() {
    Strength = {0, STRENGTH_DEFAULT_ELO, 0, 1, 1, 0, 1, 1};
    startStrengthGame();
}
