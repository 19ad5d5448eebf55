// The Polyglot opening book, book.bin in the working directory.
#pragma once

#include <cstdio>

#include "board/types.h"

constexpr int BOOK_MAX_ENTRIES = 100;
constexpr int BOOK_MAX_PLY = 32;

// One 16-byte record of the file (big-endian there, host order here).
struct BookEntry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint32_t learn;
};

extern FILE* bookFile;

// Opens "book.bin" in the current directory (or path) for reading; bookFile stays null if missing.
void openBook();
void openBookFile(const char* path);
void closeBook();

// 0 when a whole record was read, 1 when the file ended first.
int readBookEntry(FILE* stream, BookEntry& entry);

// The first record whose key is not below key, or the last record when all are below; its index
// goes to index. A file shorter than one record gives a record that cannot match.
BookEntry findFirstBookEntry(FILE* stream, Key key, long& index);

// The engine's move for a Polyglot move code (castling as the king's two-square step), 0 for code 0.
Move bookMoveToMove(uint16_t code, const PieceMap pieceMap, const Position& pos);

// Sorting order of gathered records: the higher weight first.
inline bool compareBookWeight(const BookEntry& a, const BookEntry& b) { return a.weight > b.weight; }

// The book's move of highest weight for the position, or 0; prints its comment lines.
Move probeBook(const Position& pos, const PieceMap pieceMap, Colour side, Move lastMove);
