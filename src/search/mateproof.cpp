#include "search/mateproof.h"

#include <cstring>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/check.h"
#include "board/history.h"
#include "board/makemove.h"
#include "movegen/movegen.h"
#include "search/limits.h"
#include "search/search.h"

// The legal moves with every promotion: the generator lists the queen's only.
constexpr int PROOF_LIST_SIZE = MAX_MOVES + 3 * 64;
using ProofList = Move[PROOF_LIST_SIZE];

// The input and the clock are looked at once in this many positions: a position near the end
// of a proof tries every check, so the clock is read often enough to keep to the budget.
constexpr uint64_t PROOF_POLL_INTERVAL = 256;

constexpr int MAX_PROOF_PLIES = 2 * MAX_PROOF_MOVES;

struct ProofState {
    Position pos;
    PieceMap pieceMap;
    uint64_t nodes;
    uint64_t budget;
    bool cutShort;
    double deadline;
    // The move that last refuted (defence) or mated (attack) with this many plies to go.
    Move defenceKiller[MAX_PROOF_PLIES + 1];
    Move attackKiller[MAX_PROOF_PLIES + 1];
    const LineRecord* hint;
};

static ProofState Proof;

static int proofMoves(Position& pos, PieceMap pieceMap, Move* list, Colour side, Move lastMove) {
    int count = generateLegalMoves(pos, pieceMap, list, side, lastMove);
    const int queens = count;
    for (int i = 0; i < queens; i++) {
        const Move m = list[i];
        if (movePiece(m) != PAWN || movePlaced(m) != QUEEN) continue;
        const Move body = m & MOVE_BODY_MASK & ~(Move(15) << 22);
        static const PieceType Others[3] = {KNIGHT, ROOK, BISHOP};
        for (PieceType p : Others) list[count++] = body | (Move(p) << 22);
    }
    return count;
}

// Counts a position; false once the proof must stop.
static bool visit() {
    if (Proof.cutShort) return false;
    if (++Proof.nodes > Proof.budget || stopFlag) {
        Proof.cutShort = true;
        return false;
    }
    // From the first position on: a proof begun with the budget spent does not run at all.
    if (Proof.nodes % PROOF_POLL_INTERVAL == 1) {
        if (SearchHooks.pollInput) SearchHooks.pollInput();
        if (stopFlag || timeBudgetSpent() || (Proof.deadline > 0.0 && elapsedSeconds >= Proof.deadline)) {
            Proof.cutShort = true;
            return false;
        }
    }
    return true;
}

// The third occurrence of the position at ply with the same side to move: a draw.
static bool repeats(Key key, int ply) {
    HashHistory[ply] = key;
    int occurrences = 0;
    for (int i = ply; i >= 0; i -= 2) occurrences += HashHistory[i] == key;
    return occurrences >= 3;
}

// Puts the move of the list that matches first (low 30 bits) at the front.
static void moveToFront(Move* list, int count, Move first) {
    if (!(first & MOVE_KEY_MASK)) return;
    for (int i = 0; i < count; i++) {
        if ((list[i] & MOVE_KEY_MASK) == (first & MOVE_KEY_MASK)) {
            const Move m = list[i];
            std::memmove(list + 1, list, size_t(i) * sizeof(Move));
            list[0] = m;
            return;
        }
    }
}

// The hint's move at index, when the path so far is the hint's line.
static Move hintMove(int index) {
    return Proof.hint && index >= 0 && index < Proof.hint->length ? Proof.hint->moves[index] : 0;
}

// Whether side, having just been given m, has no legal reply (en passant only after a double push).
static bool noReply(Colour side, Move m) {
    if (isDoublePush(m)) {
        MoveList list;
        return generateLegalMoves(Proof.pos, Proof.pieceMap, list, side, m) == 0;
    }
    return !hasLegalMove(Proof.pos, side);
}

// The squares from which each kind of man of one side would attack the other side's king, and
// the squares whose man may uncover an attack on it: a move that lands on none of the first of
// its kind and leaves none of the second cannot give check (castling, promotion and en passant
// are always tried).
struct CheckSquares {
    Bitboard from[8];
    Bitboard uncovering;
};

static void findCheckSquares(const Position& pos, Colour side, CheckSquares& c) {
    const Square king = firstSquare(pos.sets[KING] & pos.sets[!side]);
    const Bitboard occ = pos.sets[WHITE] | pos.sets[BLACK];
    const Bitboard diagonal = bishopAttacks(king, occ), straight = rookAttacks(king, occ);
    c.from[PAWN] = StepSources[side == WHITE ? STEP_WHITE_CAPTURE : STEP_BLACK_CAPTURE][king];
    c.from[KNIGHT] = StepTargets[STEP_KNIGHT][king];
    c.from[BISHOP] = diagonal;
    c.from[ROOK] = straight;
    c.from[QUEEN] = diagonal | straight;
    c.from[KING] = 0;
    c.uncovering = uncoveringSquares(pos, !side, king);
}

static inline bool mayGiveCheck(const CheckSquares& c, Move m) {
    const PieceType piece = movePiece(m), placed = movePlaced(m);
    if (placed != piece || moveCaptureSquare(m) != moveTo(m)) return true;
    if (piece == KING && (moveTo(m) - moveFrom(m) == 2 || moveFrom(m) - moveTo(m) == 2)) return true;
    return ((c.from[placed] & SingleBit[moveTo(m)]) | (c.uncovering & SingleBit[moveFrom(m)])) != 0;
}

static bool isMatedWithin(Colour side, Move lastMove, int plies, int ply, int hintIndex);

// The entry of every node of the proof: the node counted against the budget, within the key
// history and no repetition, else -1; otherwise the number of its moves, put into list with the
// killer and then the hint's move (hinted) first.
static int enterNode(Colour side, Move lastMove, int ply, Move killer, int hintIndex, ProofList& list,
                     Move& hinted) {
    if (!visit() || ply >= HISTORY_SIZE - 1 || repeats(Proof.pos.hashKey, ply)) return -1;
    const int count = proofMoves(Proof.pos, Proof.pieceMap, list, side, lastMove);
    moveToFront(list, count, killer);
    hinted = hintMove(hintIndex);
    moveToFront(list, count, hinted);
    return count;
}

// Whether side to move mates within plies (odd): some move after which the other side is mated
// within plies - 1. hintIndex is the hint's index for this position, -1 off the hint.
static bool matesWithin(Colour side, Move lastMove, int plies, int ply, int hintIndex) {
    ProofList list;
    Move hinted = 0;
    const int count = enterNode(side, lastMove, ply, Proof.attackKiller[plies], hintIndex, list, hinted);
    if (count < 0) return false;
    Position& pos = Proof.pos;
    const Key key = pos.hashKey;

    CheckSquares checks;
    findCheckSquares(pos, side, checks);
    if (plies == 1) {
        // Only a check can mate at once.
        for (int i = 0; i < count; i++) {
            const Move m = list[i];
            if (!mayGiveCheck(checks, m)) continue;
            makeMove(pos, Proof.pieceMap, m, side, true, lastMove);
            const bool mate = inCheck(pos, !side) && noReply(!side, m);
            unmakeMove(pos, Proof.pieceMap, m, side, true, key);
            if (mate) {
                Proof.attackKiller[plies] = m;
                return true;
            }
        }
        return false;
    }

    // Checks first, the other moves after them: mates are mostly forced by checks.
    bool quiet[PROOF_LIST_SIZE];
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < count; i++) {
            const Move m = list[i];
            if (pass == 0 && i > 0 && !mayGiveCheck(checks, m)) {
                quiet[i] = true;
                continue;
            }
            if (pass == 1 && !quiet[i]) continue;
            makeMove(pos, Proof.pieceMap, m, side, true, lastMove);
            bool mate = false;
            if (pass == 0) {
                quiet[i] = i > 0 && !inCheck(pos, !side);
                if (!quiet[i]) {
                    const int next = hintIndex >= 0 && (m & MOVE_KEY_MASK) == (hinted & MOVE_KEY_MASK) ? hintIndex + 1 : -1;
                    mate = isMatedWithin(!side, m, plies - 1, ply + 1, next);
                }
            } else {
                mate = isMatedWithin(!side, m, plies - 1, ply + 1, -1);
            }
            unmakeMove(pos, Proof.pieceMap, m, side, true, key);
            if (Proof.cutShort) return false;
            if (mate) {
                Proof.attackKiller[plies] = m;
                return true;
            }
        }
    }
    return false;
}

// Whether side to move is mated within plies (even): checkmated now, or every move leaves the
// other side a mate within plies - 1. Stalemate and a repetition are escapes.
static bool isMatedWithin(Colour side, Move lastMove, int plies, int ply, int hintIndex) {
    ProofList list;
    Move hinted = 0;
    const int count = enterNode(side, lastMove, ply, Proof.defenceKiller[plies], hintIndex, list, hinted);
    if (count < 0) return false;
    Position& pos = Proof.pos;
    const Key key = pos.hashKey;
    if (count == 0) return inCheck(pos, side);
    if (plies == 0) return false;
    for (int i = 0; i < count; i++) {
        const Move m = list[i];
        const int next = hintIndex >= 0 && i == 0 && (m & MOVE_KEY_MASK) == (hinted & MOVE_KEY_MASK) ? hintIndex + 1 : -1;
        makeMove(pos, Proof.pieceMap, m, side, true, lastMove);
        const bool mated = matesWithin(!side, m, plies - 1, ply + 1, next);
        unmakeMove(pos, Proof.pieceMap, m, side, true, key);
        if (Proof.cutShort) return false;
        if (!mated) {
            Proof.defenceKiller[plies] = m;
            return false;
        }
    }
    return true;
}

static void startProof(const MateProofRequest& r) {
    Proof.pos = *r.pos;
    std::memcpy(Proof.pieceMap, r.pieceMap, sizeof Proof.pieceMap);
    Proof.nodes = 0;
    Proof.budget = r.nodeBudget;
    Proof.cutShort = false;
    Proof.deadline = r.deadline;
    std::memset(Proof.defenceKiller, 0, sizeof Proof.defenceKiller);
    std::memset(Proof.attackKiller, 0, sizeof Proof.attackKiller);
    Proof.hint = r.hint;
}

// The line of a proved mate, from the proof's position: the mating side plays a move that keeps
// the mate within the proved distance, the defence one that the mate takes longest against.
// Starts with side to move mating in moves (attacking) or mated in moves. Cut short, the line is
// emptied: a line that stops before the mate would show less than the score says.
static void buildMateLine(Colour side, Move lastMove, int moves, bool attacking, int ply,
                          LineRecord* line) {
    line->length = 0;
    // The line has a budget of its own: a proof that took most of its budget still gets its line.
    Proof.nodes = 0;
    Position& pos = Proof.pos;
    const Position start = pos;
    PieceMap startMap;
    std::memcpy(startMap, Proof.pieceMap, sizeof startMap);
    Proof.hint = nullptr;
    while (line->length < MAX_LINE_PLIES) {
        if (!attacking && moves == 0) return;  // checkmated: the line is complete
        const Key key = pos.hashKey;
        HashHistory[ply] = key;
        ProofList list;
        const int count = proofMoves(pos, Proof.pieceMap, list, side, lastMove);
        Move chosen = 0;
        for (int i = 0; i < count && !chosen; i++) {
            const Move m = list[i];
            makeMove(pos, Proof.pieceMap, m, side, true, lastMove);
            bool fits;
            if (attacking)
                fits = isMatedWithin(!side, m, 2 * moves - 2, ply + 1, -1);
            else
                fits = moves == 1 || !matesWithin(!side, m, 2 * moves - 3, ply + 1, -1);
            if (Proof.cutShort) break;
            if (fits) {
                chosen = m;
                break;
            }
            unmakeMove(pos, Proof.pieceMap, m, side, true, key);
        }
        if (!chosen) break;
        line->moves[line->length++] = chosen;
        if (attacking) moves--;
        attacking = !attacking;
        side = !side;
        lastMove = chosen;
        ply++;
    }
    // Cut short (or longer than a line holds): no line.
    line->length = 0;
    pos = start;
    std::memcpy(Proof.pieceMap, startMap, sizeof startMap);
}

int proveMateIn(const MateProofRequest& r, LineRecord* line) {
    if (line) line->length = 0;
    startProof(r);
    const int most = r.maxMoves < MAX_PROOF_MOVES ? r.maxMoves : MAX_PROOF_MOVES;
    for (int moves = 1; moves <= most; moves++) {
        if (matesWithin(r.side, r.lastMove, 2 * moves - 1, r.ply, 0)) {
            if (line) buildMateLine(r.side, r.lastMove, moves, true, r.ply, line);
            return moves;
        }
        if (Proof.cutShort) return 0;
    }
    return 0;
}

int proveMatedIn(const MateProofRequest& r, LineRecord* line) {
    if (line) line->length = 0;
    startProof(r);
    const int most = r.maxMoves < MAX_PROOF_MOVES ? r.maxMoves : MAX_PROOF_MOVES;
    for (int moves = 0; moves <= most; moves++) {
        if (isMatedWithin(r.side, r.lastMove, 2 * moves, r.ply, 0)) {
            if (line) buildMateLine(r.side, r.lastMove, moves, false, r.ply, line);
            return moves;
        }
        if (Proof.cutShort) return -1;
    }
    return -1;
}
