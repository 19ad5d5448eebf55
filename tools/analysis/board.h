// The board the tools read games on: a position with everything a file's notation needs beside it
// (side to move, en passant, the move counters), played by the rules of chess.
#pragma once

#include <string>

#include "board/types.h"
#include "movegen/legality.h"

struct GameBoard {
    Position pos;
    PieceMap pieceMap;
    Colour side;
    Square epSquare;   // where the side to move may take en passant, NO_SQUARE for none
    int halfmoveClock;
    int moveNumber;    // the number of the next move, as in a FEN's last field
};

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Builds the engine's attack tables; every tool calls it once before it reads a board.
void initAnalysisTables();

// Sets up the board from a FEN; false (board unchanged) when the FEN is not a usable position.
bool setupBoard(GameBoard& board, const char* fen);

// The board's FEN, with an en-passant square only where a pawn may take there.
std::string boardFen(const GameBoard& board);

// Plays a move that is legal on the board (as from legalMoves or sanToMove).
void playMove(GameBoard& board, Move m);

// Every legal move by the rules of chess, under-promotions included; returns the count.
int legalMoves(GameBoard& board, Move* list);

bool sideInCheck(const GameBoard& board);

// The move in coordinate notation (e2e4, e7e8n, e1g1) as engines speak it, and back: 0 when the
// text names no legal move on the board.
std::string moveToUci(Move m);
Move uciToMove(GameBoard& board, const std::string& text);
