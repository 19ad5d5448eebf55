#include "movegen/perft.h"

#include "board/makemove.h"
#include "movegen/movegen.h"

// Every move of every list is played, the last ply included, so that the count exercises make and
// unmake as much as generation. Flattened so that make and unmake are inlined without key work.
__attribute__((flatten)) uint64_t perft(Position& pos, PieceMap pieceMap, Colour side, int depth,
                                        int targetDepth, Move lastMove) {
    if (depth >= targetDepth) return 1;
    MoveList list;
    const int n = generateLegalMoves(pos, pieceMap, list, side, lastMove);
    uint64_t count = 0;
    if (depth + 1 == targetDepth) {
        for (int i = 0; i < n; ++i) {
            makeMove(pos, pieceMap, list[i], side, false, lastMove);
            ++count;
            unmakeMove(pos, pieceMap, list[i], side, false, 0);
        }
        return count;
    }
    for (int i = 0; i < n; ++i) {
        makeMove(pos, pieceMap, list[i], side, false, lastMove);
        count += perft(pos, pieceMap, !side, depth + 1, targetDepth, list[i]);
        unmakeMove(pos, pieceMap, list[i], side, false, 0);
    }
    return count;
}
