// Annotating one game: every position of its main line searched, each move's loss in winning
// chances marked, the engine's better line given, and a summary per player.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "analysis/engine.h"
#include "analysis/pgn.h"

// A move's mark by the winning chances it gave away (on -1..1): at least 0.1 an inaccuracy
// ($6, ?!), 0.2 a mistake ($2, ?), 0.3 a blunder ($4, ??).
enum Mark { MARK_NONE, MARK_INACCURACY, MARK_MISTAKE, MARK_BLUNDER };
constexpr double INACCURACY_DROP = 0.1, MISTAKE_DROP = 0.2, BLUNDER_DROP = 0.3;
// Won or lost beyond doubt: winning chances beyond this, before the move and after it alike.
constexpr double BEYOND_DOUBT = 0.9;
// The engine's line given for a marked move: at most this many moves (half-moves).
constexpr int BEST_LINE_MOVES = 8;

struct AnnotateSettings {
    EngineConfig engine;
    int fromMove = 1;          // --from: the first move number analysed
};

// A worker's engine, started when first needed and restarted once when it fails.
struct EngineSlot {
    UciEngine engine;
    bool running = false;
};

// What became of one game.
struct AnnotatedGame {
    std::string pgn;                    // the game written back, annotated as far as it could be
    std::vector<std::string> messages;  // for standard error, without the file name's prefix
    bool whole = true;                  // false when the annotation stopped before the end
    std::string chart;                  // the SVG chart, empty when no move was analysed
};

// The position's score as winning chances for the side it is from, -1..1.
double scoreChances(const EngineScore& score);

// The mark a move gets from the mover's winning chances before and after it.
Mark markOfMove(double chancesBefore, double chancesAfter);

// The number of positions annotateGame will search in the game (for the progress bar).
int positionsToSearch(const PgnGame& game, int fromMove);

// Takes out what an earlier run of this annotator added, when the game's Annotator tag names it:
// the summary tags (WhiteAccuracy ... BlackBlunders), its part of the Annotator tag, and in the
// main line its comments ("[%eval ...]", "Mistake. Nf3 was best.", the summary, "Vornix: the
// annotation stops here: ..."), each mark's NAG ($6, $2, $4) and the line that followed the
// mark's comment. Everything else stays. False, the game unchanged, when there was none.
bool removeOwnAnnotation(PgnGame& game);

// Annotates the game with the slot's engine (after removeOwnAnnotation); onPosition is called after each searched position.
AnnotatedGame annotateGame(PgnGame game, const AnnotateSettings& settings, EngineSlot& slot,
                           const std::function<void()>& onPosition);

// The "[%eval ...]" value of a score from white's view: 0.34, -1.20, #3, #-2.
std::string evalText(const EngineScore& whiteScore);
