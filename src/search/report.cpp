#include "search/report.h"

#include <cstring>

#include "board/check.h"
#include "board/history.h"
#include "board/makemove.h"
#include "movegen/movegen.h"
#include "search/linesearch.h"
#include "search/mateproof.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/tt.h"

IterationReportRecord IterationReport;

// The position of the root search, kept for replaying its lines.
static struct {
    Position pos;
    PieceMap pieceMap;
    Colour side;
    Move lastMove;
} ReportRoot;

// A proof is given at least this many positions, and one for every so many nodes of the search
// so far (a position of a proof costs about as much time as ten nodes of the search); one that
// ran out is tried again only with at least twice the positions.
constexpr uint64_t PROOF_MIN_NODES = 50000;
constexpr uint64_t PROOF_SHARE_OF_NODES = 64;
constexpr double PROOF_LEAST_SECONDS = 0.03;
// A budget this long is no clock: a search by depth, nodes or until stopped.
constexpr double CLOCK_LIMIT_SECONDS = 1.0e6;

// The proofs of one root search, by the key of the position after the root move: a line's
// distance does not change from one iteration to the next.
struct ProvedLine {
    Key key;
    bool rootSideMates;  // the proof asked: does the root's side mate (else: is it mated)
    int mateMoves;       // as ShownLine's; 0 not proved
    uint64_t budgetTried;
    LineRecord line;     // the mate line from the root, the root move first; empty if none
};
// One for every root move: with several lines each may be a mate of its own.
constexpr int PROVED_LINE_SLOTS = MAX_MOVES;
static ProvedLine ProvedLines[PROVED_LINE_SLOTS];
static int provedLineCount = 0;
static int nextProvedSlot = 0;

// The lines of the iteration last shown, in the order they are shown, and for each its rank in
// the search's order; valid for the iteration of preparedDepth.
static ShownLine PreparedLines[MAX_MOVES];
static int preparedRanks[MAX_MOVES];
static int preparedCount = 0;
static int preparedDepth = -1;

void beginIterationReport(const Position& pos, const PieceMap pieceMap, Colour side, Move lastMove) {
    ReportRoot.pos = pos;
    std::memcpy(ReportRoot.pieceMap, pieceMap, sizeof ReportRoot.pieceMap);
    ReportRoot.side = side;
    ReportRoot.lastMove = lastMove;
    IterationReport.lineCount = 0;
    IterationReport.rank = 0;
    IterationReport.selDepth = 0;
    provedLineCount = 0;
    nextProvedSlot = 0;
    preparedDepth = -1;
}

// The legal move of side at pos with m's identifying bits, or 0.
static Move legalMatch(Position& pos, PieceMap pieceMap, Colour side, Move lastMove, Move m) {
    if (!(m & MOVE_KEY_MASK)) return 0;
    MoveList list;
    const int count = generateLegalMoves(pos, pieceMap, list, side, lastMove);
    for (int i = 0; i < count; i++) {
        if ((list[i] & MOVE_KEY_MASK) == (m & MOVE_KEY_MASK)) return list[i] & MOVE_BODY_MASK;
    }
    return 0;
}

// Whether key is that of a position of the game before the root or of the line so far.
static bool seenBefore(Key key, const Key* lineKeys, int lineCount) {
    for (int i = 0; i <= GamePly && i < HISTORY_SIZE; i++)
        if (HashHistory[i] == key) return true;
    for (int i = 0; i < lineCount; i++)
        if (lineKeys[i] == key) return true;
    return false;
}

// A line search is given at least this many positions before it may stop deepening.
constexpr uint64_t LINE_SEARCH_NODES = 4000;

// The collected line cut at its first move that is not legal, then continued with the table's
// moves (from an entry of any bound) while they are legal and lead to no position seen before,
// then, where it is still shorter than depth (and two moves), with a search of its own from its
// last position for the depth left: at least half the depth in moves, unless the game ends sooner.
static void legalLine(const LineRecord& collected, int depth, LineRecord& out) {
    Position pos = ReportRoot.pos;
    PieceMap pieceMap;
    std::memcpy(pieceMap, ReportRoot.pieceMap, sizeof pieceMap);
    Colour side = ReportRoot.side;
    Move last = ReportRoot.lastMove;
    Key keys[MAX_LINE_PLIES];
    out.length = 0;
    for (int i = 0; i < collected.length && out.length < MAX_LINE_PLIES; i++) {
        const Move m = legalMatch(pos, pieceMap, side, last, collected.moves[i]);
        if (!m) break;
        makeMove(pos, pieceMap, m, side, true, last);
        keys[out.length] = pos.hashKey;
        out.moves[out.length++] = m;
        side = !side;
        last = m;
    }
    while (out.length < MAX_LINE_PLIES) {
        const TTEntry* e = probeHash(pos.hashKey);
        if (!e) break;
        const Move m = legalMatch(pos, pieceMap, side, last, e->move);
        if (!m) break;
        const Key before = pos.hashKey;
        makeMove(pos, pieceMap, m, side, true, last);
        if (seenBefore(pos.hashKey, keys, out.length)) {
            unmakeMove(pos, pieceMap, m, side, true, before);
            break;
        }
        keys[out.length] = pos.hashKey;
        out.moves[out.length++] = m;
        side = !side;
        last = m;
    }
    // Two moves at least, so that a line names the reply expected to its move.
    if (depth < 2) depth = 2;
    const int room = MAX_LINE_PLIES - out.length;
    const int ply = GamePly + out.length;
    if (out.length >= depth || room <= 0 || ply >= HISTORY_SIZE - 1) return;
    // The line's positions into the key history, for the repetitions of the search from its end.
    for (int i = 0; i < out.length; i++) HashHistory[GamePly + 1 + i] = keys[i];
    const int half = (depth + 1) / 2;
    const LineSearchRequest request = {&pos, pieceMap, side, last, ply, depth - out.length,
                                       half > out.length ? half - out.length : 0, LINE_SEARCH_NODES};
    out.length += searchLineEnd(request, out.moves + out.length, room);
}

// The proof for the position after the root move of line, from the slots or made now.
static const ProvedLine* proveLine(const LineRecord& line, bool rootSideMates) {
    if (line.length == 0) return nullptr;
    Position pos = ReportRoot.pos;
    PieceMap pieceMap;
    std::memcpy(pieceMap, ReportRoot.pieceMap, sizeof pieceMap);
    const Move first = line.moves[0];
    makeMove(pos, pieceMap, first, ReportRoot.side, true, ReportRoot.lastMove);

    const uint64_t share = uint64_t(nodeCount) / PROOF_SHARE_OF_NODES;
    const uint64_t budget = share > PROOF_MIN_NODES ? share : PROOF_MIN_NODES;
    ProvedLine* slot = nullptr;
    for (int i = 0; i < provedLineCount; i++) {
        ProvedLine& p = ProvedLines[i];
        if (p.key != pos.hashKey || p.rootSideMates != rootSideMates) continue;
        if ((p.mateMoves != 0 && p.line.length > 0) || budget < 2 * p.budgetTried) return &p;
        slot = &p;
    }
    if (!slot) {
        slot = &ProvedLines[nextProvedSlot];
        nextProvedSlot = (nextProvedSlot + 1) % PROVED_LINE_SLOTS;
        if (provedLineCount < PROVED_LINE_SLOTS) provedLineCount++;
    }

    LineRecord hint;
    hint.length = line.length - 1;
    std::memcpy(hint.moves, line.moves + 1, sizeof(Move) * size_t(hint.length));
    // A proof never runs past the search's budget; on the clock it also takes no longer than
    // the search has taken so far (a few hundredths of a second at least), so that the move goes
    // out about when the search would have sent it.
    const double elapsed = double(clockMilliseconds() - searchStartClock) / 1000.0;
    const double deadline = SearchLimits.timeBudget >= CLOCK_LIMIT_SECONDS ? 0.0
        : elapsed + (elapsed > PROOF_LEAST_SECONDS ? elapsed : PROOF_LEAST_SECONDS);
    const MateProofRequest request = {&pos, pieceMap, !ReportRoot.side, first, GamePly + 1,
                                      MAX_PROOF_MOVES, budget, &hint, deadline};
    LineRecord proofLine;
    slot->key = pos.hashKey;
    slot->rootSideMates = rootSideMates;
    slot->budgetTried = budget;
    slot->mateMoves = 0;
    if (rootSideMates) {
        const int mated = proveMatedIn(request, &proofLine);
        if (mated >= 0) slot->mateMoves = mated + 1;
    } else {
        const int mates = proveMateIn(request, &proofLine);
        if (mates > 0) slot->mateMoves = -mates;
    }
    slot->line.length = 0;
    if (slot->mateMoves != 0 && proofLine.length + 1 <= MAX_LINE_PLIES &&
        (proofLine.length > 0 || slot->mateMoves == 1)) {
        slot->line.moves[0] = first;
        std::memcpy(slot->line.moves + 1, proofLine.moves, sizeof(Move) * size_t(proofLine.length));
        slot->line.length = proofLine.length + 1;
    }
    return slot;
}

bool isMateScore(int score) { return score >= MATE_SHOWN_BOUND || score <= -MATE_SHOWN_BOUND; }

// The line of a score made legal and long, and where the score is a mate, its distance proved
// and the line made that mate. A mate whose line could not be built is shown as not proved.
static void showScoredLine(const LineRecord& collected, int depth, int score, bool exact,
                           ShownLine& shown) {
    shown.score = score;
    shown.mateMoves = 0;
    legalLine(collected, depth, shown.line);
    if (!exact || !isMateScore(score)) return;
    const ProvedLine* proof = proveLine(shown.line, score > 0);
    if (!proof || proof->mateMoves == 0 || proof->line.length == 0) return;
    shown.mateMoves = proof->mateMoves;
    shown.line = proof->line;
}


// How good a shown line is for the side to move: a shorter mate above a longer one, an unproved
// mate below every proved one and above every score, and the other way round for being mated.
static long shownValue(const ShownLine& s) {
    constexpr long PROVED = 2000000, UNPROVED = 1000000;
    if (s.mateMoves > 0) return PROVED - s.mateMoves;
    if (s.mateMoves < 0) return -PROVED - s.mateMoves;
    if (s.score >= MATE_SHOWN_BOUND) return UNPROVED;
    if (s.score <= -MATE_SHOWN_BOUND) return -UNPROVED;
    return s.score;
}

// Every line the printer may show of the iteration, each made whole, then ordered by what they
// show; lines that show as much keep the search's order.
static void prepareShownLines() {
    int count = IterationReport.lineCount > 0 ? IterationReport.lineCount : 1;
    if (SearchLimits.shownLineCount > 0 && SearchLimits.shownLineCount < count)
        count = SearchLimits.shownLineCount;
    for (int k = 0; k < count; k++) {
        static ShownLine made;
        showScoredLine(IterationReport.lines[k], IterationReport.depth, IterationReport.scores[k], true, made);
        const long value = shownValue(made);
        int at = k;
        while (at > 0 && shownValue(PreparedLines[at - 1]) < value) {
            PreparedLines[at] = PreparedLines[at - 1];
            preparedRanks[at] = preparedRanks[at - 1];
            at--;
        }
        PreparedLines[at] = made;
        preparedRanks[at] = k;
    }
    preparedCount = count;
    preparedDepth = IterationReport.depth;
}

void showLine(int rank, ShownLine& shown) {
    if (rank == 0 || preparedDepth != IterationReport.depth || rank >= preparedCount) prepareShownLines();
    if (rank < preparedCount) {
        shown = PreparedLines[rank];
        return;
    }
    showScoredLine(IterationReport.lines[rank], IterationReport.depth, IterationReport.scores[rank], true, shown);
}

int shownLineRank(int shown) {
    if (preparedDepth != IterationReport.depth || shown >= preparedCount) return shown;
    return preparedRanks[shown];
}

void showPlayedLine(ShownLine& shown) {
    showScoredLine(IterationReport.played, IterationReport.playedDepth, IterationReport.playedScore,
                   !IterationReport.playedLowerBound, shown);
}

void handThinkingLine(ThinkingKind kind, int depth, int score, Move move) {
    if (!SearchHooks.thinking) return;
    static ThinkingLine t;
    static ShownLine shown;
    t.kind = kind;
    t.depth = depth;
    t.selDepth = IterationReport.selDepth;
    t.rank = kind == THINKING_ITERATION ? IterationReport.rank : 0;
    t.lineCount = IterationReport.lineCount > 0 ? IterationReport.lineCount : 1;
    t.score = score;
    t.mateMoves = 0;
    t.lowerBound = kind == THINKING_FAIL_HIGH || (kind == THINKING_PLAYED && IterationReport.playedLowerBound);
    t.nodes = reportedNodes();
    t.seconds = elapsedSeconds;
    t.line.length = kind == THINKING_HEADER ? 0 : 1;
    t.line.moves[0] = move;
    if (SearchHooks.wholeLines && (kind == THINKING_ITERATION || kind == THINKING_PLAYED)) {
        if (kind == THINKING_ITERATION)
            showLine(t.rank, shown);
        else
            showPlayedLine(shown);
        t.score = shown.score;
        t.mateMoves = shown.mateMoves;
        if (shown.line.length > 0) t.line = shown.line;
        // The time as the line goes out, after the proof of a mate if there was one.
        t.seconds = double(clockMilliseconds() - searchStartClock) / 1000.0;
    }
    SearchHooks.thinking(t);
}

void printPlayedLine(int depth, int score, const LineRecord& line, bool lowerBound) {
    IterationReport.played = line;
    IterationReport.playedDepth = depth;
    IterationReport.playedScore = score;
    IterationReport.playedLowerBound = lowerBound ? 1 : 0;
    elapsedSeconds = double(clockMilliseconds() - searchStartClock) / 1000.0;
    handThinkingLine(THINKING_PLAYED, depth, score, line.length > 0 ? line.moves[0] : 0);
}
