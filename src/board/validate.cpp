#include "board/validate.h"

#include "board/values.h"

uint64_t rightsWithMenAtHome(uint64_t rights, const Position& pos) {
    for (int r = 0; r < 4; ++r) {
        const Colour colour = r >> 1;
        const Square king = pos.castling.kingFrom[colour], rook = pos.castling.rookFrom[r];
        const Bitboard own = pos.sets[colour];
        if (king < 0 || rook < 0 || !(own & pos.sets[KING] & (Bitboard(1) << king)) ||
            !(own & pos.sets[ROOK] & (Bitboard(1) << rook)))
            rights &= ~(uint64_t(1) << r);
    }
    return rights;
}

bool boardIsConsistent(const Position& pos, const PieceMap pieceMap) {
    if (pos.sets[WHITE] & pos.sets[BLACK]) return false;
    // Higher bits would pass the home-square comparison below, which clears only the four known
    // rights.
    if (pos.castleRights & ~uint64_t(15)) return false;

    Bitboard typeUnion = 0;
    for (PieceType t = PAWN; t <= KING; ++t) {
        // Tested before merging, as the union would hide a man held in two type sets.
        if (typeUnion & pos.sets[t]) return false;
        typeUnion |= pos.sets[t];
    }
    if (typeUnion != (pos.sets[WHITE] | pos.sets[BLACK])) return false;

    // A right lasts only while its king and its rook stay at home.
    if (rightsWithMenAtHome(pos.castleRights, pos) != pos.castleRights) return false;

    for (Square s = 0; s < 64; ++s) {
        const Bitboard bit = Bitboard(1) << s;
        if (!(typeUnion & bit)) {
            if (pieceMap[s] != EMPTY) return false;
            continue;
        }
        const int64_t type = pieceMap[s];
        // The range test must precede the lookup: EMPTY (8) would index past sets, and 0 or 1
        // would select a colour set.
        if (type < PAWN || type > KING || !(pos.sets[type] & bit)) return false;
    }
    return true;
}

bool manValueSumsAreExact(const Position& pos) {
    return pos.manValueSum[WHITE] == computeManValueSum(pos, WHITE) &&
           pos.manValueSum[BLACK] == computeManValueSum(pos, BLACK);
}
