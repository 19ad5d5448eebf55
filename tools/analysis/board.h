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
    // A Chess960 game: castling is named as the king taking its own rook (e1h1, b1a1), as UCI's
    // Chess960 mode has it, even where the layout happens to be the standard one.
    bool chess960 = false;
};

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Builds the engine's attack tables; every tool calls it once before it reads a board.
void initAnalysisTables();

// Sets up the board from a FEN; false (board unchanged) when the FEN is not a usable position.
// The castling field may be X-FEN or Shredder-FEN; the board is a Chess960 one when chess960 is
// set or when the castling kings and rooks stand off the standard squares.
bool setupBoard(GameBoard& board, const char* fen, bool chess960 = false);

// The board's FEN, with an en-passant square only where a pawn may take there. A Chess960 board's
// castling field is X-FEN: K or Q where the right's rook is the outermost on its side of the
// king, else the rook's file letter.
std::string boardFen(const GameBoard& board);

// Plays a move that is legal on the board (as from legalMoves or sanToMove).
void playMove(GameBoard& board, Move m);

// Every legal move by the rules of chess, under-promotions included; returns the count.
int legalMoves(GameBoard& board, Move* list);

bool sideInCheck(const GameBoard& board);

// The move in coordinate notation (e2e4, e7e8n, e1g1) as engines speak it, and back: 0 when the
// text names no legal move on the board. On a Chess960 board castling is the king taking its rook.
std::string moveToUci(const GameBoard& board, Move m);
Move uciToMove(GameBoard& board, const std::string& text);
