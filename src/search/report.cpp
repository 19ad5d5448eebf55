#include "search/report.h"

#include <cstdio>
#include <cstring>

#include "board/check.h"
#include "board/history.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "movegen/movegen.h"
#include "search/mateproof.h"
#include "search/search.h"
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

// The collected line cut at its first move that is not legal, then continued with the table's
// moves while they are legal and lead to no position seen before.
static void legalLine(const LineRecord& collected, LineRecord& out) {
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
        if (!e || (e->bound != BOUND_EXACT && e->bound != BOUND_LOWER)) break;
        const Move m = legalMatch(pos, pieceMap, side, last, e->move);
        if (!m) break;
        makeMove(pos, pieceMap, m, side, true, last);
        if (seenBefore(pos.hashKey, keys, out.length)) break;
        keys[out.length] = pos.hashKey;
        out.moves[out.length++] = m;
        side = !side;
        last = m;
    }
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
        if (p.mateMoves != 0 || budget < 2 * p.budgetTried) return &p;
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
    const MateProofRequest request = {&pos, pieceMap, !ReportRoot.side, first, GamePly + 1,
                                      MAX_PROOF_MOVES, budget, &hint};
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

void showLine(int rank, ShownLine& shown) {
    shown.score = IterationReport.scores[rank];
    shown.mateMoves = 0;
    legalLine(IterationReport.lines[rank], shown.line);
    if (shown.score < MATE_SCORE && shown.score > -MATE_SCORE) return;
    const ProvedLine* proof = proveLine(shown.line, shown.score > 0);
    if (!proof || proof->mateMoves == 0) return;
    shown.mateMoves = proof->mateMoves;
    if (proof->line.length > 0) shown.line = proof->line;
}

constexpr int XBOARD_MATE_SCORE = 100000;

int xboardScore(const ShownLine& shown) {
    if (shown.mateMoves > 0) return XBOARD_MATE_SCORE + shown.mateMoves;
    if (shown.mateMoves < 0) return -XBOARD_MATE_SCORE + shown.mateMoves;
    if (shown.score >= MATE_SCORE) return MATE_SCORE;
    if (shown.score <= -MATE_SCORE) return -MATE_SCORE;
    return shown.score;
}

void printXboardAnalysisLine(ThinkingKind kind, int depth, int score, long centiseconds,
                             uint64_t nodes, Move move) {
    if (kind != THINKING_ITERATION) {
        if (score >= MATE_SCORE) score = MATE_SCORE;
        if (score <= -MATE_SCORE) score = -MATE_SCORE;
        printXboardThinkingLine(kind, depth, score, centiseconds, nodes, move);
        return;
    }
    static ShownLine shown;
    showLine(IterationReport.rank, shown);
    std::printf("%i %i %li %llu", depth, xboardScore(shown), centiseconds,
                static_cast<unsigned long long>(nodes));
    char text[6];
    for (int i = 0; i < shown.line.length; i++) {
        moveText(shown.line.moves[i], text);
        std::printf(" %s", text);
    }
    if (shown.line.length == 0) {
        moveText(move, text);
        std::printf(" %s", text);
    }
    std::printf("\n");
    std::fflush(stdout);
}
