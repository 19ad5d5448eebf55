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

// Where each side's king and castling rooks start, and what castling needs, for the position's
// game: the standard array's by default, set from the castling field by setup (Chess960 arrays
// and other layouts). Rights are indexed 0..3 as CASTLE_WK, CASTLE_WQ, CASTLE_BK, CASTLE_BQ.
//   rightsKept[s]   the rights a move from or to s keeps: a right ends when anything moves from
//                   or to its king's or its rook's start square, captures included
//   mustBeEmpty[r]  the squares the king and the rook pass over or land on, king and rook aside
//   kingPath[r]     the king's square, the squares it passes over and its destination
//   engineSafe[r]   kingPath and every square from the king's to the rook's, both included: the
//                   squares the engine's own generator wants unattacked
//   chess960        some right has its king or rook off the standard squares: castling is then
//                   made and written as the king taking its own rook
struct CastlingLayout {
    // The flag first, beside the rights: the generators read it at every node with rights.
    uint16_t chess960;  // two bytes: the record has no padding, so positions compare bytewise
    int8_t kingFrom[2];
    int8_t rookFrom[4];
    uint8_t rightsKept[64];
    Bitboard mustBeEmpty[4];
    Bitboard kingPath[4];
    Bitboard engineSafe[4];
};

// The layout for kings on kingFile[colour] and the rook of right r on rookFile[r] (-1: no rook,
// the right is not used). chess960 is set when a rook or king stands off the standard squares.
constexpr CastlingLayout buildCastlingLayout(const int (&kingFile)[2], const int (&rookFile)[4]) {
    CastlingLayout c{};
    for (int s = 0; s < 64; ++s) c.rightsKept[s] = 15;
    for (int r = 0; r < 4; ++r) {
        const int colour = r >> 1, base = colour == 0 ? 0 : 56;
        const bool kingSide = (r & 1) == 0;
        const int k = base + kingFile[colour];
        c.kingFrom[colour] = int8_t(kingFile[colour] < 0 ? -1 : k);
        c.rookFrom[r] = int8_t(rookFile[r] < 0 ? -1 : base + rookFile[r]);
        if (rookFile[r] < 0 || kingFile[colour] < 0) continue;
        const int rook = base + rookFile[r];
        const int kingTo = base + (kingSide ? 6 : 2), rookTo = base + (kingSide ? 5 : 3);
        const auto span = [](int a, int b) {
            Bitboard m = 0;
            for (int s = a < b ? a : b; s <= (a < b ? b : a); ++s) m |= Bitboard(1) << s;
            return m;
        };
        const Bitboard ends = (Bitboard(1) << k) | (Bitboard(1) << rook);
        c.mustBeEmpty[r] = (span(k, kingTo) | span(rook, rookTo)) & ~ends;
        c.kingPath[r] = span(k, kingTo);
        c.engineSafe[r] = span(k, kingTo) | span(k, rook);
        c.rightsKept[k] = uint8_t(c.rightsKept[k] & ~(3u << (2 * colour)));
        c.rightsKept[rook] = uint8_t(c.rightsKept[rook] & ~(1u << r));
        if (kingFile[colour] != 4 || rookFile[r] != (kingSide ? 7 : 0)) c.chess960 = 1;
    }
    return c;
}

constexpr int STANDARD_KING_FILES[2] = {4, 4};
constexpr int STANDARD_ROOK_FILES[4] = {7, 0, 7, 0};
constexpr CastlingLayout STANDARD_CASTLING = buildCastlingLayout(STANDARD_KING_FILES, STANDARD_ROOK_FILES);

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
    CastlingLayout castling = STANDARD_CASTLING;
};
static_assert(sizeof(Position) == 256, "no padding in Position: tests compare positions bytewise");

// The piece type on every square (EMPTY where none), kept beside the Position; it carries no colour.
using PieceMap = int64_t[64];

// The move word:
//
//   bits   field             meaning
//   0-5    from              origin square
//   6-11   to                destination (the king's, for castling; the rook's square for
//                            castling in a Chess960 layout, which the king "takes")
//   12-17  captureSquare     square of the man taken: to, except en passant (to -/+ 8) and
//                            Chess960-layout castling (from, which tells it apart)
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
