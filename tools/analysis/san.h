// Standard algebraic notation, as PGN files hold it: Nf3, exd5, R1e2, Qh4xe1, e8=Q+, O-O-O#.
#pragma once

#include <string>

#include "analysis/board.h"

enum class SanStatus {
    OK,         // a legal move
    UNREADABLE, // not a move in any notation
    ILLEGAL,    // reads as a move, but no legal move on the board fits it
    AMBIGUOUS,  // fits more than one legal move
};

// Reads SAN (or coordinate notation such as e2e4, which some programs write) and finds its move.
// Castling may be written O-O, O-O-O, 0-0 or 0-0-0; check and mate marks are optional and not
// checked; a suffix !, ?, !!, ??, !? or ?! is returned in *nag as its NAG (1, 2, 3, 4, 5, 6; 0
// for none). The promotion may be written e8=Q, e8Q or e8(Q).
SanStatus readSan(GameBoard& board, const std::string& text, Move& move, int* nag = nullptr);

// The move (legal on the board) in SAN: disambiguated by file, rank or both only as needed, with
// + for check and # for mate.
std::string sanText(GameBoard& board, Move m);

// A line of moves in coordinate notation (an engine's pv) as SAN with move numbers, from the
// board, which is not changed: "12. Nf3 Nc6 13. Bb5" or "12... Nc6 13. Bb5". At most maxMoves are
// written; the line stops at the first move that is not legal.
std::string sanLine(const GameBoard& board, const std::string* uciMoves, int count, int maxMoves);
