#include "movegen/perft.h"

#include "board/makemove.h"
#include "movegen/movegen.h"

// Every move of every list is played, the last ply included, so that the count exercises make and
// unmake as much as generation. Written for each side to move, so that make and unmake are inlined
// without key work and with the mover known; anyLayout false for the standard castling layout,
// whose make and unmake need not look for Chess960 castling.
template <Colour side, bool anyLayout>
__attribute__((flatten)) static uint64_t perftFor(Position& pos, PieceMap pieceMap, int depth, int targetDepth, Move lastMove) {
    if (depth >= targetDepth) return 1;
    MoveList list;
    const int n = generateLegalMoves(pos, pieceMap, list, side, lastMove);
    uint64_t count = 0;
    if (depth + 1 == targetDepth) {
        for (int i = 0; i < n; ++i) {
            makeMove<anyLayout>(pos, pieceMap, list[i], side, false, lastMove);
            ++count;
            unmakeMove<anyLayout>(pos, pieceMap, list[i], side, false, 0);
        }
        return count;
    }
    for (int i = 0; i < n; ++i) {
        makeMove<anyLayout>(pos, pieceMap, list[i], side, false, lastMove);
        count += perftFor<side == WHITE ? BLACK : WHITE, anyLayout>(pos, pieceMap, depth + 1, targetDepth, list[i]);
        unmakeMove<anyLayout>(pos, pieceMap, list[i], side, false, 0);
    }
    return count;
}

uint64_t perft(Position& pos, PieceMap pieceMap, Colour side, int depth, int targetDepth, Move lastMove) {
    if (pos.castling.chess960)
        return side == WHITE ? perftFor<WHITE, true>(pos, pieceMap, depth, targetDepth, lastMove)
                             : perftFor<BLACK, true>(pos, pieceMap, depth, targetDepth, lastMove);
    return side == WHITE ? perftFor<WHITE, false>(pos, pieceMap, depth, targetDepth, lastMove)
                         : perftFor<BLACK, false>(pos, pieceMap, depth, targetDepth, lastMove);
}

uint64_t perftByRules(Position& pos, PieceMap pieceMap, Colour side, int depth, Move lastMove) {
    if (depth <= 0) return 1;
    MoveList list;
    const int n = generateChessMoves(pos, pieceMap, list, side, lastMove);
    if (depth == 1) return uint64_t(n);
    uint64_t count = 0;
    for (int i = 0; i < n; ++i) {
        makeMove(pos, pieceMap, list[i], side, false, lastMove);
        count += perftByRules(pos, pieceMap, !side, depth - 1, list[i]);
        unmakeMove(pos, pieceMap, list[i], side, false, 0);
    }
    return count;
}
