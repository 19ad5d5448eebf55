// Chess notation over the engine's board for the suite runner: a position from the four fields of
// FEN, the legal moves by the rules of chess (under-promotions and every legal castling included),
// and moves in SAN and in coordinate form, read and written.
#pragma once

#include <string>

#include "board/types.h"

struct BoardRecord {
    Position pos;
    PieceMap pieceMap;
    Colour side;
    Square epSquare;  // where the side to move may take en passant, or -1
    int fullMove;     // the move number, 1 unless the text gives one
};

// The position of FEN text (board, side, castling, en passant; the counters may follow). False,
// with board unchanged, when the text is not a usable position.
bool boardFromFen(const std::string& fen, BoardRecord& board);

// Every legal move of the side to move into list (room for MAX_MOVES); returns how many.
int legalMoves(BoardRecord& board, Move* list);

// The legal move that text names, in SAN ("Nbd7", "exd6", "e8=N", "O-O", "0-0-0", with or without
// "+", "#" and the marks "!", "?", "!!", "??", "!?", "?!") or in coordinate form ("e7e8n",
// "e1g1"); 0 when it names none or more than one.
Move moveFromText(BoardRecord& board, const std::string& text);

// The SAN of a legal move: disambiguated only as far as needed, "+" or "#" after a check or mate.
std::string sanOf(BoardRecord& board, Move m);

// The move in coordinate form, as UCI writes it.
std::string coordinateOf(Move m);

// Plays a legal move: the other side to move, its en-passant square set.
void playMove(BoardRecord& board, Move m);
