// The engine's shared vocabulary: squares, colours, pieces, the position record and the move word.
#pragma once

#include <cstdint>

using Bitboard = uint64_t;  // bit n = square n
using Key = uint64_t;       // Polyglot Zobrist key
using Move = uint64_t;      // packed move word, layout below
using Square = int;         // 0..63, file + 8 * rank: a1 = 0, h1 = 7, a8 = 56, h8 = 63
using Colour = int;         // WHITE or BLACK
using PieceType = int;      // PAWN..KING, or EMPTY
using Score = int16_t;      // hundredths of a pawn

enum : Colour { WHITE = 0, BLACK = 1 };

// Colour values (0, 1) and piece-type values (2..7) index the same array of eight sets.
enum : PieceType { PAWN = 2, KNIGHT = 3, BISHOP = 4, ROOK = 5, QUEEN = 6, KING = 7, EMPTY = 8 };

constexpr uint64_t CASTLE_WK = 1;
constexpr uint64_t CASTLE_WQ = 2;
constexpr uint64_t CASTLE_BK = 4;
constexpr uint64_t CASTLE_BQ = 8;

constexpr Square SQ_A1 = 0, SQ_C1 = 2, SQ_E1 = 4, SQ_G1 = 6, SQ_H1 = 7;
constexpr Square SQ_A8 = 56, SQ_C8 = 58, SQ_E8 = 60, SQ_G8 = 62, SQ_H8 = 63;

constexpr Bitboard RANK_4_MASK = 0xFF000000ULL;
constexpr Bitboard RANK_5_MASK = 0xFF00000000ULL;

// The board. sets[WHITE] and sets[BLACK] hold each colour's men, sets[PAWN]..sets[KING] each type's
// men of both colours. The side to move, an en-passant square and the move counters are not kept
// here: the side is passed to every operation, en passant is derived from the last move played.
// manValueSum[c] is the evaluation's material and placement of colour c's men from c's view (the
// sum of ManValue over them), set by setup and kept, like the key, by make and unmake with key work.
struct Position {
    Bitboard sets[8];
    uint64_t castleRights;  // CASTLE_* bits
    Key hashKey;
    int32_t manValueSum[2];
};

// The piece type on every square (EMPTY where none), kept beside the Position; it carries no colour.
using PieceMap = int64_t[64];

// The move word:
//
//   bits   field             meaning
//   0-5    from              origin square
//   6-11   to                destination (the king's, for castling)
//   12-17  captureSquare     square of the man taken: to, except en passant (to -/+ 8)
//   18-21  piece             type that moves
//   22-25  placedPiece       type that stands on `to` afterwards (the promotion piece, else piece)
//   26-29  capturedPiece     type taken, EMPTY for none
//   30-33  prevCastleRights  castleRights before the move; unmake restores them from here
//   34-49  orderScore        signed 16-bit ordering key
//   50-63  zero
//
// The low 30 bits identify a move (table, killers, counter moves, book); the low 34 bits are the
// move without its ordering key.
constexpr Move MOVE_KEY_MASK = 0x3FFFFFFFULL;
constexpr Move MOVE_BODY_MASK = 0x3FFFFFFFFULL;

constexpr int MAX_MOVES = 256;
using MoveList = Move[MAX_MOVES];

constexpr Score MATE_SCORE = 29000;

inline Square makeSquare(int file, int rank) { return file | (rank << 3); }

inline Move packMove(Square from, Square to, Square captureSquare, PieceType piece,
                     PieceType placedPiece, PieceType capturedPiece, uint64_t prevCastleRights) {
    return Move(from) | (Move(to) << 6) | (Move(captureSquare) << 12) | (Move(piece) << 18) |
           (Move(placedPiece) << 22) | (Move(capturedPiece) << 26) |
           (Move(prevCastleRights & 0xFF) << 30);
}

inline Square moveFrom(Move m) { return Square(m & 63); }
inline Square moveTo(Move m) { return Square((m >> 6) & 63); }
inline Square moveCaptureSquare(Move m) { return Square((m >> 12) & 63); }
inline PieceType movePiece(Move m) { return PieceType((m >> 18) & 15); }
inline PieceType movePlaced(Move m) { return PieceType((m >> 22) & 15); }
inline PieceType moveCaptured(Move m) { return PieceType((m >> 26) & 15); }
inline uint64_t movePrevCastleRights(Move m) { return (m >> 30) & 15; }
inline int16_t moveOrderScore(Move m) { return int16_t(uint16_t(m >> 34)); }

// The move with its ordering key replaced by the low 16 bits of score.
inline Move withOrderScore(Move m, int score) {
    return (m & MOVE_BODY_MASK) | (Move(uint16_t(score)) << 34);
}

// The move with its castling-rights field replaced.
inline Move withPrevCastleRights(Move m, uint64_t rights) {
    return (m & ~(Move(0xFF) << 30)) | (Move(rights & 0xFF) << 30);
}

inline bool isCapture(Move m) {
    PieceType c = moveCaptured(m);
    return c >= PAWN && c <= KING;
}

inline bool isDoublePush(Move m) {
    int d = moveTo(m) - moveFrom(m);
    return movePiece(m) == PAWN && (d == 16 || d == -16);
}
