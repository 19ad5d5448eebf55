// The thinking lines of both protocols: the finished lines the search hands over (ThinkingLine,
// search/limits.h) in xboard's and in UCI's words. Printing here only formats; every move of a
// line becomes text in lineMoveText, and nowhere else.
#pragma once

#include "board/types.h"
#include "search/limits.h"

// How a line writes castling. Standard chess in both protocols: the king's two-square move, e1g1.
enum CastlingNotation {
    CASTLING_KING_TWO_SQUARES,
};

// Room for the text of one move of a line and its terminator.
constexpr int LINE_MOVE_TEXT_SIZE = 8;

// The text of a move of a line: coordinates with the promotion's letter (e7e8q), castling as
// notation says.
void lineMoveText(Move m, CastlingNotation notation, char out[LINE_MOVE_TEXT_SIZE]);

// The score of a line in xboard's analysis output: centipawns, or 100000 + N for mate in N and
// -100000 - N when mated in N; a mate whose distance is not proved stays at the mate bound
// (MATE_SCORE, or -MATE_SCORE).
int xboardScore(int score, int mateMoves);

// A score as the xboard protocol's plain thinking lines and the eval line show it: a mate, proved
// or not, at MATE_SCORE + GamePly (negated when mated), every other score as it is.
int plainScore(int score);

// The lines of the engine's own moves in xboard mode: the header "depth score time nodes move",
// then "DEPTH SCORE TIME NODES MOVE" for every other line (time in centiseconds, the score as
// plainScore gives it, the line's first move).
void printXboardThinking(const ThinkingLine& t);

// Analysis in xboard mode: "DEPTH SCORE TIME NODES MOVE..." with the whole line and the score as
// xboardScore gives it, for every iteration; the header as printXboardThinking prints it. A fail
// high (its line and score not yet known) and the move played (analysis plays none) are left out.
void printXboardAnalysis(const ThinkingLine& t);

// An iteration's line or the move played's (as multipv 1, "lowerbound" after its score when it is
// one) in UCI's words: "info depth D seldepth S multipv K score cp X|mate N [lowerbound] nodes N
// [nps X] hashfull H time T pv M ...". The score is a mate only when its distance is proved
// (negative when the side to move is mated); an unproved mate is cp at the mate bound. nps only
// from a time above 0. Nothing for the header and the fail highs.
void printUciInfoLine(const ThinkingLine& t);
