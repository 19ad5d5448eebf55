// Shared helpers for the board tests: table start-up, setting up a position from a FEN, and
// building a position by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/fen.h"
#include "board/types.h"
#include "board/values.h"

inline void initBoardForTests() {
    static const bool done = (initBoardTables(), initStepTables(), true);
    (void)done;
}

struct TestBoard {
    Position pos;
    PieceMap map;
    Colour side;
    Move lastMove;  // the double push the FEN's en-passant field stands for, 0 for none
};

// Sets up the board from a FEN (without the "setboard" word). False when setup refuses it.
inline bool setUpFen(TestBoard& b, const std::string& fen) {
    initBoardForTests();
    b.side = WHITE;
    b.lastMove = 0;
    return setupPosition(("setboard " + fen).c_str(), b.pos, b.map, b.side, &b.lastMove);
}

// The board of a FEN that must be usable: a test failure otherwise.
inline TestBoard boardFromFen(const char* fen) {
    TestBoard b{};
    EXPECT_TRUE(setUpFen(b, fen)) << fen;
    return b;
}

inline void clearBoard(TestBoard& b) {
    initBoardForTests();
    b.pos = Position{};
    for (Square s = 0; s < 64; ++s) b.map[s] = EMPTY;
    b.side = WHITE;
    b.lastMove = 0;
}

inline void putMan(TestBoard& b, Square s, PieceType type, Colour colour) {
    b.pos.sets[colour] |= Bitboard(1) << s;
    b.pos.sets[type] |= Bitboard(1) << s;
    b.map[s] = type;
    b.pos.manValueSum[colour] += manValue(type, colour, s);
}

// Square from its name, "e4" -> 28.
inline Square sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

// Set of squares from names separated by single blanks, "a2 b3".
inline Bitboard squareList(const char* names) {
    Bitboard b = 0;
    for (const char* c = names; c[0] != '\0'; c += c[2] == ' ' ? 3 : 2) b |= Bitboard(1) << sq(c);
    return b;
}
