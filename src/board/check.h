// Attack and check detection, worked backwards from the target square.
#pragma once

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/types.h"

// True when a man of the attacker set (one colour's men) attacks q over the occupancy occ; the pawn
// row is that of the attacking colour. Only attackers' bits of the type sets are read, so a trial
// can ask about the board after a move by passing the occupancy and attackers it would leave.
inline bool squareAttackedOver(const Position& pos, Bitboard occ, Bitboard attackers,
                               Colour attackerColour, Square q) {
    const Bitboard rook = rookAttacks(q, occ), bishop = bishopAttacks(q, occ);
    if (attackers & ((pos.sets[QUEEN] & (rook | bishop)) | (pos.sets[ROOK] & rook) |
                     (pos.sets[BISHOP] & bishop)))
        return true;
    if (attackers & pos.sets[KNIGHT] & StepSources[STEP_KNIGHT][q]) return true;
    const int pawnRow = attackerColour == WHITE ? STEP_WHITE_CAPTURE : STEP_BLACK_CAPTURE;
    if (attackers & pos.sets[PAWN] & StepSources[pawnRow][q]) return true;
    return (attackers & pos.sets[KING] & StepSources[STEP_KING][q]) != 0;
}

// True when a man of the attacker set attacks q on the board as it stands.
inline bool squareAttackedBy(const Position& pos, Bitboard attackers, Colour attackerColour, Square q) {
    return squareAttackedOver(pos, pos.sets[WHITE] | pos.sets[BLACK], attackers, attackerColour, q);
}

// True when the king of side s is attacked by any man of the other side. A side without a king
// has its king square read as a1.
inline bool inCheck(const Position& pos, Colour s) {
    return squareAttackedBy(pos, pos.sets[!s], !s, firstSquare(pos.sets[KING] & pos.sets[s]));
}

// True when any man of side a attacks q, empty or not.
inline bool isAttacked(const Position& pos, Colour a, Square q) {
    return squareAttackedBy(pos, pos.sets[a], a, q);
}

// Squares whose man, by leaving, might uncover an attack on s's king (on k) by an enemy slider: the
// empty-board lines from k of each kind that hold an enemy slider of that kind. A man elsewhere,
// other than the king, moving without taking en passant, leaves a king that was not in check safe.
inline Bitboard uncoveringSquares(const Position& pos, Colour s, Square k) {
    const Bitboard enemy = pos.sets[!s];
    Bitboard lines = 0;
    if (RookLines[k] & enemy & (pos.sets[ROOK] | pos.sets[QUEEN])) lines |= RookLines[k];
    if (BishopLines[k] & enemy & (pos.sets[BISHOP] | pos.sets[QUEEN])) lines |= BishopLines[k];
    return lines;
}
