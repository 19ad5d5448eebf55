// Move ordering: the killer and counter-move tables and the comparator of every move list.
#pragma once

#include "board/history.h"
#include "board/perthread.h"
#include "board/types.h"

// One row per absolute ply the key history can index, two killers a row. A killer is the move
// body with its cut-off score as its ordering key; 0 is an empty slot. Like the counter moves,
// one table per search thread.
constexpr int KILLER_ROWS = HISTORY_SIZE + 1;
constexpr int KILLER_ROWS_CLEARED = 100;

extern PER_THREAD Move KillerTable[KILLER_ROWS][2];

// The low 30 bits of the quiet move that last caused a cut-off after a move from/to.
extern PER_THREAD Move CounterMoveTable[64][64];

// Zeroes, for the calling thread, all of CounterMoveTable and the first KILLER_ROWS_CLEARED rows of KillerTable.
void clearOrderingTables();

// Offers a quiet move that caused a beta cut-off with score to row ply.
void updateKillers(Move move, int score, int ply);

// Sorting order of move lists: the higher signed 16-bit ordering key first.
inline bool compareOrderScore(Move a, Move b) { return moveOrderScore(a) > moveOrderScore(b); }

// Sorts list[0..count) by compareOrderScore with the standard library's sort.
void sortMoves(Move* list, int count);
