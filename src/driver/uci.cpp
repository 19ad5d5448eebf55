#include "driver/uci.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/comment.h"
#include "board/movetext.h"
#include "driver/game.h"
#include "driver/input.h"
#include "driver/state.h"
#include "driver/timecontrol.h"
#include "driver/uciinfo.h"
#include "movegen/movegen.h"
#include "search/limits.h"
#include "search/mateproof.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/tt.h"

// ---- Time ----

// movetime keeps at least this share of itself, at most MOVETIME_MARGIN_MS, for the answer to
// reach the interface: more when the move's overhead is larger.
constexpr int64_t MOVETIME_MARGIN_MS = 50;
// Of the side's clock this share is never planned, beside one move's overhead.
constexpr double CLOCK_RESERVE_SHARE = 0.05;
// Nor is this much of it, at most half the clock, unless an increment comes with every move:
// what is left at the control's end (or late in a sudden death), which the lag of an interface
// cannot eat.
constexpr double CONTROL_END_RESERVE_MS = 1000.0;
// The moves the clock is shared over when go gives no movestogo (a game with an increment or a
// sudden death), and the most it is shared over when it does.
constexpr int SUDDEN_DEATH_MOVES_LEFT = 30;
constexpr int MOST_MOVES_LEFT = 50;
// The maximum is at most this many optimums.
constexpr double MAXIMUM_OVER_OPTIMUM = 4.0;
// The shortest budget: even without time the move is the one chosen before the first iteration.
constexpr double MIN_BUDGET_MS = 1.0;

UciTimePlan uciTimePlan(const UciGoRecord& go, Colour side, int overheadMs) {
    const bool clocked = go.time[WHITE] != UCI_NOT_GIVEN || go.time[BLACK] != UCI_NOT_GIVEN;
    UciTimePlan plan = {NO_TIME_LIMIT, NO_TIME_LIMIT, 0};
    if (go.moveTime == UCI_NOT_GIVEN && !clocked) return plan;
    const double overhead = double(std::clamp(overheadMs, 0, MAX_MOVE_OVERHEAD_MS));
    // Both clocks at zero and nothing to add: the interface keeps no time (a game without a
    // control), not a flag about to fall. A clock below zero is one that fell; an increment below
    // zero adds nothing.
    const auto zeroOrAbsent = [](int64_t v) { return v == UCI_NOT_GIVEN || v == 0; };
    const auto nothingAdded = [](int64_t v) { return v == UCI_NOT_GIVEN || v <= 0; };
    if (go.moveTime == UCI_NOT_GIVEN && zeroOrAbsent(go.time[WHITE]) && zeroOrAbsent(go.time[BLACK]) &&
        nothingAdded(go.increment[WHITE]) && nothingAdded(go.increment[BLACK])) {
        plan.optimum = plan.maximum = NO_CLOCK_SECONDS;
        plan.untimed = 1;
        return plan;
    }
    double optimum = NO_TIME_LIMIT, maximum = NO_TIME_LIMIT;  // milliseconds from here on
    if (clocked) {
        // A game on the clock that names only the opponent's: ours counts as empty.
        const double clock =
            go.time[side] == UCI_NOT_GIVEN ? 0.0 : double(std::max<int64_t>(go.time[side], 0));
        const double increment =
            go.increment[side] == UCI_NOT_GIVEN ? 0.0 : double(std::max<int64_t>(go.increment[side], 0));
        const int movesLeft = go.movesToGo > 0 ? int(std::min<int64_t>(go.movesToGo, MOST_MOVES_LEFT))
                                               : SUDDEN_DEATH_MOVES_LEFT;
        // A control's end, or a sudden death's, comes with nothing to add: there the reserve
        // stands. An increment brings back more than each move's overhead.
        const bool increments = increment > overhead && go.movesToGo <= 0;
        const double endReserve = increments ? 0.0 : std::min(CONTROL_END_RESERVE_MS, clock / 2.0);
        const double reserve = endReserve + CLOCK_RESERVE_SHARE * clock;
        const double usable = std::max(0.0, clock - overhead - reserve);
        // Each move's share of what may be used, the increment it brings, less its overhead.
        optimum = usable / movesLeft + increment - overhead;
        // Never much of the clock on one move, more of it as the control's end nears.
        const double share = std::min(0.8, 0.3 + 0.5 / movesLeft);
        maximum = std::min(MAXIMUM_OVER_OPTIMUM * std::max(optimum, MIN_BUDGET_MS), usable * share);
        plan.clocked = 1;
    }
    if (go.moveTime != UCI_NOT_GIVEN) {
        // Exactly this long: no iteration is given up early.
        const int64_t t = std::max<int64_t>(go.moveTime, 0);
        const double margin = std::max(overhead, double(std::min(MOVETIME_MARGIN_MS, t / 10)));
        const double fixed = double(t) - margin;
        maximum = std::min(maximum, fixed);
        optimum = plan.clocked ? std::min(optimum, fixed) : fixed;
    }
    maximum = std::max(maximum, MIN_BUDGET_MS);
    optimum = std::min(std::max(optimum, MIN_BUDGET_MS), maximum);
    plan.optimum = optimum / 1000.0;
    plan.maximum = maximum / 1000.0;
    return plan;
}

// ---- Reading lines and words ----

static bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The next whitespace-delimited word from p into word (cut to fit), p moved past it. Returns the
// word's full length, 0 at the end of the text.
static int nextWord(const char*& p, char word[LINE_BUFFER_SIZE]) {
    while (*p && isBlank(*p)) p++;
    const char* start = p;
    while (*p && !isBlank(*p)) p++;
    const int length = int(p - start);
    const int kept = std::min(length, LINE_BUFFER_SIZE - 1);
    std::memcpy(word, start, size_t(kept));
    word[kept] = '\0';
    return length;
}

static bool sameWordIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return *a == *b;
}

// A whole decimal integer (an optional sign, digits, nothing else) that fits 64 bits.
static bool readInteger(const char* text, int64_t& value) {
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0') return false;
    value = v;
    return true;
}

// One info string line, printf style: whatever the text holds, it ends at its first line end.
static void infoString(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void infoString(const char* format, ...) {
    char text[LINE_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // One line: a piece of input quoted in it ends at its line feed.
    text[std::strcspn(text, "\r\n")] = '\0';
    std::printf("info string %s\n", text);
    std::fflush(stdout);
}

// A spin option's value: the one word given, an integer from least to most, into out. Otherwise
// the info string "NAME takes WHAT from LEAST to MOST, not: VALUE" and false.
static bool readSpinValue(const char* name, const char* what, int64_t least, int64_t most,
                          const char* value, bool oneValue, const char* valueWord, int64_t& out) {
    if (oneValue && readInteger(valueWord, out) && out >= least && out <= most) return true;
    infoString("%s takes %s from %lld to %lld, not: %s", name, what, static_cast<long long>(least),
               static_cast<long long>(most), value ? valueWord : "(no value)");
    return false;
}

// A check option's value: the one word true or false (any case), into out as 1 or 0. Otherwise the
// info string "NAME is true or false, not: VALUE" and false.
static bool readCheckValue(const char* name, const char* value, bool oneValue, const char* valueWord,
                           int& out) {
    if (oneValue && sameWordIgnoringCase(valueWord, "true")) {
        out = 1;
        return true;
    }
    if (oneValue && sameWordIgnoringCase(valueWord, "false")) {
        out = 0;
        return true;
    }
    infoString("%s is true or false, not: %s", name, value ? valueWord : "(no value)");
    return false;
}

// The core's comments (the book's, the table's) in UCI mode.
static void printCommentAsInfo(const char* text) { infoString("%s", text); }

// The next whole line, its pieces from the reader joined; false at the end of the input. A line
// longer than UCI_LINE_SIZE - 1 characters is read to its end and given as too long.
static bool readUciLine(char* line, bool& tooLong) {
    char piece[LINE_BUFFER_SIZE];
    int length = 0;
    tooLong = false;
    line[0] = '\0';
    bool any = false;
    while (readLine(piece)) {
        any = true;
        const int n = int(std::strlen(piece));
        if (length + n < UCI_LINE_SIZE) {
            std::memcpy(line + length, piece, size_t(n) + 1);
            length += n;
        } else {
            tooLong = true;
        }
        if (n > 0 && piece[n - 1] == '\n') break;
    }
    return any;
}

// ---- The handshake and the options ----

static int ownBook = 1;
// Ponder: the interface may send go ponder; bestmove then names the reply expected to it.
static int ponderOption = 0;
// MultiPV: the best this many root moves, each with its own info line.
static int lineCount = 1;
// UCI_Chess960: castling read and written as the king taking its own rook; set by setoption, in
// force from the next position on.
static int chess960Option = 0;
// Move Overhead, in milliseconds.
static int moveOverhead = DEFAULT_MOVE_OVERHEAD_MS;

// Strength Seed: 0 draws a seed for each game; the spin's range is that of a 32-bit signed value,
// which every interface can show.
constexpr unsigned UCI_MAX_SEED = 2147483647u;

static void printIdentity() {
    std::printf("id name Vornix Tolm 0204 KW\n");
    std::printf("id author the Vornix developers\n");
    std::printf("option name Hash type spin default %d min %d max %d\n", START_HASH_MEGABYTES,
                MIN_HASH_MEGABYTES, MAX_HASH_MEGABYTES);
    std::printf("option name Threads type spin default 1 min 1 max %d\n", MAX_SEARCH_THREADS);
    std::printf("option name OwnBook type check default true\n");
    std::printf("option name Ponder type check default false\n");
    std::printf("option name MultiPV type spin default 1 min 1 max %d\n", UCI_MAX_LINES);
    std::printf("option name Clear Hash type button\n");
    std::printf("option name Move Overhead type spin default %d min 0 max %d\n", DEFAULT_MOVE_OVERHEAD_MS,
                MAX_MOVE_OVERHEAD_MS);
    std::printf("option name UCI_LimitStrength type check default false\n");
    std::printf("option name UCI_Elo type spin default %d min %d max %d\n", STRENGTH_DEFAULT_ELO,
                STRENGTH_MIN_ELO, STRENGTH_FULL_ELO);
    std::printf("option name Strength Seed type spin default 0 min 0 max %u\n", UCI_MAX_SEED);
    std::printf("option name Strength Thinking Time type check default true\n");
    std::printf("option name UCI_Chess960 type check default false\n");
    std::printf("option name UCI_ShowWDL type check default false\n");
    std::printf("uciok\n");
    std::fflush(stdout);
}

void startUciMode() {
    // The console prompt stands before the `uci` that was read: the reply starts a line of its own.
    std::printf("\n");
    CommentHook = printCommentAsInfo;
    printIdentity();
}

// setoption name ID [value X]: the name (one or more words, any case) up to the word value.
static void handleSetoption(const char* line) {
    const char* p = line;
    char word[LINE_BUFFER_SIZE];
    nextWord(p, word);  // setoption
    if (!nextWord(p, word) || std::strcmp(word, "name") != 0) {
        infoString("setoption needs a name: setoption name ID [value X]");
        return;
    }
    char name[LINE_BUFFER_SIZE] = "";
    const char* value = nullptr;
    while (nextWord(p, word)) {
        if (std::strcmp(word, "value") == 0) {
            value = p;
            break;
        }
        if (std::strlen(name) + std::strlen(word) + 2 > sizeof name) break;
        if (name[0]) std::strcat(name, " ");
        std::strcat(name, word);
    }
    char valueWord[LINE_BUFFER_SIZE] = "";
    char extra[LINE_BUFFER_SIZE];
    bool oneValue = false;
    if (value) {
        const char* v = value;
        oneValue = nextWord(v, valueWord) > 0 && std::strlen(valueWord) < LINE_BUFFER_SIZE - 1 &&
                   nextWord(v, extra) == 0;
    }

    if (sameWordIgnoringCase(name, "Hash")) {
        int64_t megabytes = 0;
        if (!readSpinValue("Hash", "a number of megabytes", MIN_HASH_MEGABYTES, MAX_HASH_MEGABYTES, value,
                           oneValue, valueWord, megabytes))
            return;
        TranspositionTable.hashMegabytes = int(megabytes);
        allocateHashTable();
    } else if (sameWordIgnoringCase(name, "Threads")) {
        int64_t threads = 0;
        if (!readSpinValue("Threads", "a number of threads", 1, MAX_SEARCH_THREADS, value, oneValue,
                           valueWord, threads))
            return;
        setSearchThreads(int(threads));
    } else if (sameWordIgnoringCase(name, "OwnBook")) {
        int on = 0;
        if (readCheckValue("OwnBook", value, oneValue, valueWord, on)) ownBook = on;
    } else if (sameWordIgnoringCase(name, "Ponder")) {
        int on = 0;
        if (readCheckValue("Ponder", value, oneValue, valueWord, on)) ponderOption = on;
    } else if (sameWordIgnoringCase(name, "MultiPV")) {
        int64_t lines = 0;
        if (!readSpinValue("MultiPV", "a number of lines", 1, UCI_MAX_LINES, value, oneValue, valueWord,
                           lines))
            return;
        lineCount = int(lines);
    } else if (sameWordIgnoringCase(name, "Move Overhead")) {
        int64_t ms = 0;
        if (!readSpinValue("Move Overhead", "milliseconds", 0, MAX_MOVE_OVERHEAD_MS, value, oneValue,
                           valueWord, ms))
            return;
        moveOverhead = int(ms);
    } else if (sameWordIgnoringCase(name, "Clear Hash")) {
        allocateHashTable();
    } else if (sameWordIgnoringCase(name, "UCI_LimitStrength")) {
        int on = 0;
        if (readCheckValue("UCI_LimitStrength", value, oneValue, valueWord, on))
            setStrength(on, Strength.elo);
    } else if (sameWordIgnoringCase(name, "UCI_Elo")) {
        int64_t elo = 0;
        if (!readSpinValue("UCI_Elo", "a rating", STRENGTH_MIN_ELO, STRENGTH_FULL_ELO, value, oneValue,
                           valueWord, elo))
            return;
        setStrength(Strength.limited, int(elo));
    } else if (sameWordIgnoringCase(name, "Strength Seed")) {
        int64_t seed = 0;
        if (!readSpinValue("Strength Seed", "a number", 0, int64_t(UCI_MAX_SEED), value, oneValue, valueWord,
                           seed))
            return;
        setStrengthSeed(uint32_t(seed));
    } else if (sameWordIgnoringCase(name, "Strength Thinking Time")) {
        int on = 0;
        if (readCheckValue("Strength Thinking Time", value, oneValue, valueWord, on))
            setStrengthThinking(on);
    } else if (sameWordIgnoringCase(name, "UCI_Chess960")) {
        int on = 0;
        if (readCheckValue("UCI_Chess960", value, oneValue, valueWord, on)) chess960Option = on;
    } else if (sameWordIgnoringCase(name, "UCI_ShowWDL")) {
        int on = 0;
        if (readCheckValue("UCI_ShowWDL", value, oneValue, valueWord, on)) UciInfo.showWdl = on;
    } else {
        infoString("no such option: %s", name[0] ? name : "(no name)");
    }
}

// ---- position ----

static bool isMoveWord(const char* word) {
    const size_t n = std::strlen(word);
    return n == 4 || n == 5;
}

// The most fields of a FEN: placement, side, castling, en passant and the two counters.
constexpr int FEN_FIELDS = 6;

// position startpos|fen FEN [moves M1 M2 ...]. A line without startpos or fen, or with another
// word than moves after startpos, changes nothing. A FEN is set up from its first six fields (more
// are told and left out); after a FEN that cannot be used there is no position, so that the next
// go searches nothing rather than a position the interface did not ask for. An illegal move keeps
// the moves before it.
// Chess960 or standard chess, as UCI_Chess960 was when the game's position was sent.
static void applyChess960Option() {
    EngineState.chess960 = chess960Option;
    CastlingText = chess960Option ? CASTLING_AS_ROOK_CAPTURE : CASTLING_AS_KING_MOVE;
}

static void handlePosition(const char* line) {
    applyChess960Option();
    const char* p = line;
    char word[LINE_BUFFER_SIZE];
    nextWord(p, word);  // position
    char setboard[LINE_BUFFER_SIZE];
    if (!nextWord(p, word)) {
        infoString("position needs startpos or fen: position startpos|fen FEN [moves ...]");
        return;
    }
    const char* moves = nullptr;
    if (std::strcmp(word, "startpos") == 0) {
        std::strcpy(setboard, START_POSITION_LINE);
        const char* q = p;
        if (nextWord(q, word)) {
            if (std::strcmp(word, "moves") != 0) {
                infoString("position: moves expected after startpos, not: %s", word);
                return;
            }
            moves = q;
        }
    } else if (std::strcmp(word, "fen") == 0) {
        std::strcpy(setboard, "setboard");
        int fields = 0;
        bool fits = true;
        const char* extra = nullptr;  // the first field after the sixth
        int extraLength = 0;
        const char* q = p;
        for (;;) {
            const char* before = q;
            const int n = nextWord(q, word);
            if (n == 0) break;
            if (std::strcmp(word, "moves") == 0) {
                moves = q;
                break;
            }
            if (++fields > FEN_FIELDS) {
                if (!extra) {
                    while (isBlank(*before)) before++;
                    extra = before;
                }
                extraLength = int(q - extra);
                continue;
            }
            if (std::strlen(setboard) + size_t(n) + 2 > sizeof setboard) {
                fits = false;
                continue;
            }
            std::strcat(setboard, " ");
            std::strcat(setboard, word);
        }
        if (fields == 0) {
            clearGamePosition();
            infoString("position fen needs a FEN, no position until the next good one: "
                       "position fen FEN [moves ...]");
            return;
        }
        if (!fits) {
            clearGamePosition();
            infoString("unusable FEN, too long: no position until the next good one");
            return;
        }
        if (extra)
            infoString("position: a FEN has six fields, the rest left out: %.*s",
                       std::min(extraLength, LINE_BUFFER_SIZE - 64), extra);
    } else {
        infoString("position needs startpos or fen, not: %s", word);
        return;
    }

    if (!startGameKeepingTables(setboard)) {
        infoString("unusable FEN, no position until the next good one: %s", setboard + 9);
        return;
    }
    if (!moves) return;
    const char* q = moves;
    while (nextWord(q, word)) {
        if (!isMoveWord(word) || playUserMove(word) == 0) {
            infoString("illegal move, the position is the one before it: %s", word);
            return;
        }
    }
}

// ---- go, and what is answered during a search ----

// The search under way: what `ponderhit` and the node limit need, and how far its reading of the
// waiting lines has come.
struct UciSearchRecord {
    int infinite;          // answers only after stop
    int pondering;         // searching on the opponent's time; ponderhit turns the clock on
    UciTimePlan plan;      // the plan of the move, from go's clock and movetime
    int planned;           // the iteration rule of the plan holds (on the clock, not pondering)
    int untimed;           // no clock: the time counts only once the search is deep enough
    double maximumAt;      // seconds since the search began at which it stops
    double iterationEnd;   // when the last completed iteration ended
    double iterationTime;  // how long it took
    int stopRequested;     // stop arrived, or the run is ending: the answer may go out
    int linesRead;         // the waiting lines before this one have been looked at and stay
    int atLineStart;       // the waiting line linesRead begins a line (not a later piece of one)
    int nextGoRead;        // a later go waits: the lines from it on are the next search's
};
static UciSearchRecord UciSearch;

// The moves an iteration takes over the one before it, as the search goes on: an estimate used
// until two iterations have been timed, and the bounds of the measured ratio.
constexpr double ITERATION_GROWTH = 2.4;
constexpr double LEAST_GROWTH = 1.5;
constexpr double MOST_GROWTH = 5.0;

// On the clock no iteration starts once the optimum is spent, nor one that is not expected to end
// before the maximum (it would be cut short, most of its work unused).
static bool startNextIterationOnPlan(int depthCompleted) {
    const double now = elapsedSeconds;
    const double took = now - UciSearch.iterationEnd;
    const double before = UciSearch.iterationTime;
    UciSearch.iterationEnd = now;
    UciSearch.iterationTime = took;
    if (UciSearch.untimed) return startNextIterationWithoutClock(depthCompleted);
    if (!UciSearch.planned) return true;
    if (now >= UciSearch.plan.optimum) return false;
    const double growth =
        before > 0.0005 ? std::min(MOST_GROWTH, std::max(LEAST_GROWTH, took / before)) : ITERATION_GROWTH;
    return now + took * growth <= UciSearch.maximumAt;
}

// The opponent played the move pondered on. What was searched since the ponder began counts for
// the move: the plan's optimum is counted from then, and when it is already spent the move is
// played at once. Otherwise the search goes on by the plan, its maximum counted from now, when the
// engine's own clock starts.
static void takePonderHit() {
    UciSearch.pondering = 0;
    const double now = elapsedSeconds;
    if (UciSearch.plan.untimed) {
        UciSearch.untimed = 1;
        SearchLimits.timeBudget = SearchProgress.depth > NO_CLOCK_LEAST_DEPTH ? NO_CLOCK_SECONDS : NO_TIME_LIMIT;
        return;
    }
    if (!UciSearch.plan.clocked) {
        SearchLimits.timeBudget = now + UciSearch.plan.maximum;
        return;
    }
    if (now >= UciSearch.plan.optimum) {
        stopFlag = 1;
        return;
    }
    UciSearch.planned = 1;
    UciSearch.maximumAt = now + UciSearch.plan.maximum;
    SearchLimits.timeBudget = UciSearch.maximumAt;
}

static bool isWord(const char* text, const char* word) {
    const char* p = text;
    char first[LINE_BUFFER_SIZE];
    return nextWord(p, first) && std::strcmp(first, word) == 0;
}

// Looks at the lines that have arrived since the last look. Up to the next go, the lines are this
// search's: isready is answered at once, stop ends the search and ponderhit starts its clock, each
// taken out of the queue. A quit anywhere, or the end of the input behind the last waiting line,
// ends the run: this search stops at once, and so does every search that the lines before it
// start. Every other line stays where it is, in order, for the command loop. Only whole lines
// count: a piece of a longer line is none of these.
static void answerWaitingLines() {
    while (UciSearch.linesRead < waitingLineCount()) {
        const int i = UciSearch.linesRead;
        const char* text = waitingLine(i);
        const size_t n = std::strlen(text);
        const bool ended = n > 0 && text[n - 1] == '\n';
        const bool last = i == waitingLineCount() - 1;
        // The newest piece without its line feed may still grow: look again at the next poll.
        if (!ended && !inputEnded() && last) return;
        // A line taken out is a whole one, not the first piece of a longer line.
        const bool whole = ended || last;
        const bool lineStart = UciSearch.atLineStart;
        UciSearch.atLineStart = ended;
        if (lineStart) {
            if (isWord(text, "quit")) {
                stopFlag = 1;
                UciSearch.stopRequested = 1;
            } else if (UciSearch.nextGoRead) {
                // The next search's line.
            } else if (isWord(text, "go")) {
                UciSearch.nextGoRead = 1;
            } else if (!whole) {
                // The first piece of a longer line: none of those below.
            } else if (isWord(text, "isready")) {
                std::printf("readyok\n");
                std::fflush(stdout);
                removeWaitingLine(i);
                continue;
            } else if (isWord(text, "stop")) {
                stopFlag = 1;
                UciSearch.stopRequested = 1;
                removeWaitingLine(i);
                continue;
            } else if (isWord(text, "ponderhit")) {
                if (UciSearch.pondering) takePonderHit();
                removeWaitingLine(i);
                continue;
            }
        }
        UciSearch.linesRead = i + 1;
    }
    // Every line has been looked at: the end of the input is a quit behind them.
    if (inputEnded()) {
        stopFlag = 1;
        UciSearch.stopRequested = 1;
    }
}

// Any number of lines may wait behind the search: none of them ends it but those above.
static void pollDuringSearch() {
    pollInput();
    answerWaitingLines();
}

// Whether a search that has ended may answer: not an infinite one, nor one still pondering, until
// stop arrives or the run ends.
static bool mayAnswer() {
    return UciSearch.stopRequested || !(UciSearch.infinite || UciSearch.pondering);
}

// After a search that must not answer by itself: waits for stop, ponderhit, quit or the end of
// the input.
static void waitForStop() {
    for (;;) {
        pollInput();
        answerWaitingLines();
        if (mayAnswer()) return;
        usleep(2000);
    }
}

// A weaker level's own thinking time: its bestmove goes out once its share of the time the full
// engine would spend (the plan's optimum: on the clock it starts no iteration after it; with
// movetime, the time given) has passed since the search began (start, on the search's clock).
// Lines are answered as during the search: stop and quit, and the end of the input, end the wait.
// None for a go with depth or nodes, which ask for a search and not a time, nor for one that
// answers only after stop or ponderhit.
static void waitOutThinkingTime(const UciGoRecord& go, int64_t start) {
    if (go.depth != UCI_NOT_GIVEN || go.nodes != UCI_NOT_GIVEN || go.infinite || go.ponder) return;
    const int64_t until = start + int64_t(1000.0 * limitedThinkingSeconds(UciSearch.plan.optimum));
    while (!UciSearch.stopRequested) {
        const int64_t left = until - clockMilliseconds();
        if (left <= 0 || !waitForInput(int(std::min<int64_t>(left, 1000000)))) return;
        pollDuringSearch();
    }
}

// The words that go knows.
static const char* const GO_WORDS[] = {"wtime", "btime", "winc", "binc", "movestogo", "movetime",
                                       "depth", "nodes", "infinite", "ponder", "mate", "searchmoves"};

static bool isGoWord(const char* word) {
    for (const char* w : GO_WORDS)
        if (std::strcmp(word, w) == 0) return true;
    return false;
}

// Reads the words of go into the record. A number that is missing or cannot be read is told in
// an info string and left out, with its word: the rest of the line stands. A word of go where the
// number should be is no number: it is read as the word it is.
static void readGo(const char* line, UciGoRecord& go) {
    go = {{UCI_NOT_GIVEN, UCI_NOT_GIVEN}, {UCI_NOT_GIVEN, UCI_NOT_GIVEN}, 0, UCI_NOT_GIVEN,
          UCI_NOT_GIVEN, UCI_NOT_GIVEN, 0, 0};
    struct NumberWord {
        const char* name;
        int64_t* field;
        bool mayBeNegative;  // a clock may be overdrawn, a movetime spent: they count as 0
    };
    const NumberWord numbers[] = {
        {"wtime", &go.time[WHITE], true},         {"btime", &go.time[BLACK], true},
        {"winc", &go.increment[WHITE], true},     {"binc", &go.increment[BLACK], true},
        {"movestogo", &go.movesToGo, false},      {"movetime", &go.moveTime, true},
        {"depth", &go.depth, false},              {"nodes", &go.nodes, false},
    };
    const char* p = line;
    char word[LINE_BUFFER_SIZE], number[LINE_BUFFER_SIZE];
    nextWord(p, word);  // go
    bool inSearchMoves = false;
    while (nextWord(p, word)) {
        const NumberWord* found = nullptr;
        for (const NumberWord& n : numbers)
            if (std::strcmp(word, n.name) == 0) found = &n;
        if (isGoWord(word)) inSearchMoves = false;
        if (found) {
            const char* after = p;
            if (!nextWord(after, number) || isGoWord(number)) {
                infoString("go: %s needs a number, not: (nothing); left out", found->name);
                continue;
            }
            p = after;
            int64_t value = 0;
            if (!readInteger(number, value) || (!found->mayBeNegative && value < 0)) {
                infoString("go: %s needs a number, not: %s; left out", found->name, number);
                continue;
            }
            // Never the mark of a number not given, however far below 0.
            *found->field = std::max(value, UCI_NOT_GIVEN + 1);
        } else if (std::strcmp(word, "infinite") == 0) {
            go.infinite = 1;
        } else if (std::strcmp(word, "ponder") == 0) {
            go.ponder = 1;
        } else if (std::strcmp(word, "mate") == 0) {
            const char* after = p;
            if (!nextWord(after, number) || isGoWord(number)) {
                infoString("go: mate needs a number of moves, not: (nothing); left out");
                continue;
            }
            p = after;
            int64_t moves = 0;
            if (!readInteger(number, moves) || moves < 1) {
                infoString("go: mate needs a number of moves, not: %s; left out", number);
                continue;
            }
            go.mate = moves;
        } else if (std::strcmp(word, "searchmoves") == 0) {
            go.searchMoves = p;
            inSearchMoves = true;
        } else if (!inSearchMoves) {
            infoString("go: unknown word ignored: %s", word);
        }
    }
}

// bestmove m, and ponder guess when there is a guess (0 for none).
static void printBestMove(Move m, Move guess = 0) {
    char text[6];
    if (m)
        moveText(m, text);
    else
        std::strcpy(text, "0000");
    if (m && guess) {
        char guessText[6];
        moveText(guess, guessText);
        std::printf("bestmove %s ponder %s\n", text, guessText);
    } else {
        std::printf("bestmove %s\n", text);
    }
    std::fflush(stdout);
}

// The moves of go's searchmoves into limits: each word up to the next word of go that names a
// legal move of the game position. A word that does not is told and left out; when none does,
// every move is searched.
static void readSearchMoves(const char* text, SearchLimitsRecord& limits) {
    MoveList legal;
    const int count = generateLegalMoves(GamePosition, GamePieceMap, legal, EngineState.sideToMove,
                                         EngineState.lastMove);
    const char* p = text;
    char word[LINE_BUFFER_SIZE];
    while (nextWord(p, word) && !isGoWord(word)) {
        int found = -1;
        for (int i = 0; i < count && found < 0; i++) {
            char legalText[6];
            moveText(legal[i], legalText);
            if (std::strcmp(word, legalText) == 0) found = i;
        }
        if (found < 0) {
            infoString("go: searchmoves: not a legal move here, left out: %s", word);
            continue;
        }
        if (limits.onlyMoveCount < MAX_MOVES) limits.onlyMoves[limits.onlyMoveCount++] = legal[found];
    }
    if (limits.onlyMoveCount == 0) infoString("go: searchmoves names no legal move; every move is searched");
}

static void handleGo(const char* line) {
    UciGoRecord go;
    readGo(line, go);
    // Before any position line the game is the standard array.
    if (!gameSetupTried()) {
        applyChess960Option();
        startGameKeepingTables(START_POSITION_LINE);
    }
    if (!gameHasPosition()) {
        infoString("go: no position; send position first");
        printBestMove(0);
        return;
    }
    const UciTimePlan plan = uciTimePlan(go, EngineState.sideToMove, moveOverhead);
    UciSearch = {};
    UciSearch.infinite = go.infinite;
    UciSearch.pondering = go.ponder && !go.infinite;
    UciSearch.plan = plan;
    UciSearch.planned = plan.clocked && !go.ponder && !go.infinite;
    UciSearch.untimed = plan.untimed && !go.ponder && !go.infinite;
    UciSearch.maximumAt = plan.maximum;
    UciSearch.atLineStart = 1;
    const bool untilStop = go.infinite || go.ponder;
    SearchLimitsRecord limits;
    limits.timeBudget = untilStop || plan.untimed ? NO_TIME_LIMIT : plan.maximum;
    limits.depthLimit =
        go.depth == UCI_NOT_GIVEN ? DEFAULT_MAX_DEPTH : int(std::min<int64_t>(go.depth, HISTORY_SIZE));
    // The book answers a game on the clock. Analysis and hints (movetime, depth, nodes, mate,
    // infinite) ask for a search and its scored lines.
    const bool clocked = go.time[WHITE] != UCI_NOT_GIVEN || go.time[BLACK] != UCI_NOT_GIVEN;
    limits.consultBook = ownBook && clocked && !go.infinite;
    limits.lineCount = lineCount;
    // go nodes 0 is a limit too: the search ends at its first node.
    if (go.nodes != UCI_NOT_GIVEN) limits.nodeLimit = uint32_t(std::clamp<int64_t>(go.nodes, 1, UINT32_MAX));
    if (go.searchMoves) readSearchMoves(go.searchMoves, limits);
    UciInfo.mateLimit = go.mate == UCI_NOT_GIVEN ? 0 : int(std::min<int64_t>(go.mate, MAX_PROOF_MOVES + 1));
    UciInfo.mateShown = 0;
    UciInfo.lineShown = 0;
    UciInfo.currentMoveShown = 0;

    // Analysis (infinite, mate) is at full strength; every other search at the level set.
    const bool atStrength = !go.infinite && go.mate == UCI_NOT_GIVEN;
    if (atStrength && strengthLimited() && !Strength.announced) {
        Strength.announced = 1;
        infoString("strength %d Elo, seed %u", Strength.elo, Strength.gameSeed);
    }
    SearchHooks = {pollDuringSearch, printUciThinking, startNextIterationOnPlan, printUciCurrentMove, 1};
    const int64_t start = clockMilliseconds();
    const Move m = searchGameMove(limits, atStrength);
    if (!UciSearch.stopRequested) waitOutThinkingTime(go, start);
    SearchHooks = {nullptr, nullptr, nullptr, nullptr};
    UciInfo.mateLimit = 0;
    // The reply expected: the second move of the line printed last, which is the line of m;
    // without a line (a book move), the table's, read before the next position line replaces
    // the game.
    Move guess = 0;
    if (ponderOption && m) {
        const LineRecord& shown = UciInfo.lastLine;
        if (UciInfo.lineShown && shown.length > 0 && (shown.moves[0] & MOVE_KEY_MASK) == (m & MOVE_KEY_MASK))
            guess = shown.length > 1 ? shown.moves[1] : 0;
        else
            guess = guessReply(m);
    }
    if (!mayAnswer()) waitForStop();
    if (m && UciInfo.lineShown && (UciInfo.lastLine.moves[0] & MOVE_KEY_MASK) == (m & MOVE_KEY_MASK))
        printUciLastLineAgain(reportedNodes());
    printBestMove(m, guess);
}

// ---- The command loop ----

bool isUciEndingCommand(const char* line) {
    const char* p = line;
    char word[LINE_BUFFER_SIZE];
    return nextWord(p, word) && std::strcmp(word, "quit") == 0;
}

CommandOutcome handleUciLine(const char* line) {
    const char* p = line;
    char word[LINE_BUFFER_SIZE];
    if (!nextWord(p, word)) return COMMAND_CONTINUE;
    if (std::strcmp(word, "isready") == 0) {
        std::printf("readyok\n");
        std::fflush(stdout);
    } else if (std::strcmp(word, "position") == 0) {
        handlePosition(line);
    } else if (std::strcmp(word, "go") == 0) {
        handleGo(line);
    } else if (std::strcmp(word, "setoption") == 0) {
        handleSetoption(line);
    } else if (std::strcmp(word, "ucinewgame") == 0) {
        allocateHashTable();
        startStrengthGame();
    } else if (std::strcmp(word, "quit") == 0) {
        shutdownEngine();
        return COMMAND_END_PROGRAM;
    } else if (std::strcmp(word, "uci") == 0) {
        printIdentity();
    } else if (std::strcmp(word, "stop") == 0 || std::strcmp(word, "ponderhit") == 0 ||
               std::strcmp(word, "debug") == 0 || std::strcmp(word, "register") == 0) {
        // Nothing to stop or hit outside a search; no debug output and no registration.
    } else {
        infoString("unknown command: %s", word);
    }
    return COMMAND_CONTINUE;
}

void runUciMode() {
    startUciMode();
    static char line[UCI_LINE_SIZE];
    bool tooLong = false;
    while (readUciLine(line, tooLong)) {
        if (tooLong) {
            infoString("line longer than %d characters ignored", UCI_LINE_SIZE - 1);
            continue;
        }
        if (handleUciLine(line) == COMMAND_END_PROGRAM) return;
    }
    // The end of the input ends the run as `quit` does.
    shutdownEngine();
}

void resetUciFrontEnd() {
    ownBook = 1;
    chess960Option = 0;
    ponderOption = 0;
    lineCount = 1;
    moveOverhead = DEFAULT_MOVE_OVERHEAD_MS;
    UciInfo = {};
    UciSearch = UciSearchRecord{};
}
