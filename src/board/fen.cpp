#include "board/fen.h"

#include <cstdio>
#include <cstring>

#include "board/bitboard.h"
#include "board/check.h"
#include "board/keys.h"
#include "board/validate.h"
#include "board/values.h"

// Field buffers: the longest field kept of each kind. Longer fields are cut to these lengths.
constexpr size_t BOARD_FIELD_MAX = 254;
constexpr size_t CASTLING_FIELD_MAX = 4;
constexpr size_t EN_PASSANT_FIELD_MAX = 3;

constexpr Bitboard FIRST_AND_LAST_RANKS = 0xFF000000000000FFULL;

static bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Copies the next blank-separated word of *cursor into out (at most max characters, the rest of
// a longer word is passed over) and moves the cursor past it. False when no word is left.
static bool readField(const char*& cursor, char* out, size_t max) {
    while (isBlank(*cursor)) ++cursor;
    if (*cursor == '\0') return false;
    size_t n = 0;
    for (; *cursor != '\0' && !isBlank(*cursor); ++cursor)
        if (n < max) out[n++] = *cursor;
    out[n] = '\0';
    return true;
}

static void placeMan(Position& pos, PieceMap pieceMap, Square s, PieceType type, Colour colour) {
    pos.sets[colour] |= SingleBit[s];
    pos.sets[type] |= SingleBit[s];
    pieceMap[s] = type;
}

// Fills the board from the placement field, rank 8 first. False unless the field describes
// exactly eight ranks of exactly eight squares. Characters other than men, digits and "/" are
// passed over; once the last square of rank 1 is filled, only such characters may follow.
static bool readPlacement(const char* field, Position& pos, PieceMap pieceMap) {
    static const char Letters[] = "PNBRQKpnbrqk";
    Square rankBase = SQ_A8;
    int file = 0, ranksLeft = 7;
    const char* c = field;
    for (; *c != '\0'; ++c) {
        if (*c == '/') {
            if (file != 8) return false;
            rankBase -= 8;
            file = 0;
            --ranksLeft;
            continue;
        }
        const char* letter = std::strchr(Letters, *c);
        if (letter != nullptr) {
            if (file >= 8) return false;
            const int index = int(letter - Letters);
            placeMan(pos, pieceMap, rankBase + file, PAWN + index % 6, index < 6 ? WHITE : BLACK);
            ++file;
        } else if (*c >= '1' && *c <= '8') {
            file += *c - '0';
            if (file > 8) return false;
        }
        if (ranksLeft == 0 && file == 8) break;
    }
    if (*c == '\0') return false;  // the field ended before the last square of rank 1
    for (++c; *c != '\0'; ++c)
        if (*c == '/' || (*c >= '1' && *c <= '8') || std::strchr(Letters, *c) != nullptr) return false;
    return true;
}

// The castling field, in either form: X-FEN's K and Q name the outermost rook on that side of the
// king, a file letter (upper case for white) the rook on that file, as Shredder-FEN writes every
// right and X-FEN a right whose rook has another rook outside it. A right is granted only when its
// colour's king stands on its first rank with such a rook beside it on that rank; the first letter
// for a side wins. Sets pos's castling layout (the standard one when every right granted has the
// king on the e-file and the rook in the corner) and returns the rights.
static uint64_t readCastling(const char* field, Position& pos) {
    int kingFile[2] = {-1, -1}, rookFile[4] = {-1, -1, -1, -1};
    for (Colour c = WHITE; c <= BLACK; ++c) {
        const Bitboard king = pos.sets[KING] & pos.sets[c] & (c == WHITE ? 0xFFULL : 0xFFULL << 56);
        if (king) kingFile[c] = lowestSquare(king) & 7;
    }
    uint64_t rights = 0;
    for (const char* ch = field; *ch != '\0'; ++ch) {
        const char letter = *ch;
        const bool upper = letter >= 'A' && letter <= 'Z';
        const Colour c = upper ? WHITE : BLACK;
        const char lower = upper ? char(letter - 'A' + 'a') : letter;
        if (kingFile[c] < 0) continue;
        const Square base = c == WHITE ? SQ_A1 : SQ_A8;
        const Bitboard rooks = pos.sets[ROOK] & pos.sets[c];
        const auto rookOn = [&](int file) { return (rooks & (Bitboard(1) << (base + file))) != 0; };
        int file = -1;
        if (lower == 'k') {
            for (int f = 7; f > kingFile[c] && file < 0; --f)
                if (rookOn(f)) file = f;
        } else if (lower == 'q') {
            for (int f = 0; f < kingFile[c] && file < 0; ++f)
                if (rookOn(f)) file = f;
        } else if (lower >= 'a' && lower <= 'h' && rookOn(lower - 'a') && lower - 'a' != kingFile[c]) {
            file = lower - 'a';
        }
        if (file < 0) continue;
        const int r = 2 * c + (file > kingFile[c] ? 0 : 1);
        if (rookFile[r] >= 0) continue;
        rookFile[r] = file;
        rights |= uint64_t(1) << r;
    }
    const CastlingLayout layout = buildCastlingLayout(kingFile, rookFile);
    pos.castling = layout.chess960 ? layout : STANDARD_CASTLING;
    return rights;
}

// Whether colour has a man of type on s.
static bool hasManOn(const Position& pos, Colour colour, PieceType type, Square s) {
    return (pos.sets[colour] & pos.sets[type] & SingleBit[s]) != 0;
}

// The double push that the en-passant field stands for: the field names the square a pawn of the
// other side has just passed over (rank 6 with white to move, rank 3 with black to move), that
// pawn stands in front of it, and the square it passed and the one it came from are empty.
// 0 when the field is "-" or names no such square.
static Move doublePushOfField(const char* field, const Position& pos, Colour side) {
    if (field[0] < 'a' || field[0] > 'h' || field[1] < '1' || field[1] > '8') return 0;
    const Square s = makeSquare(field[0] - 'a', field[1] - '1');
    if ((s >> 3) != (side == WHITE ? 5 : 2)) return 0;
    const Square from = side == WHITE ? s + 8 : s - 8, to = side == WHITE ? s - 8 : s + 8;
    const Bitboard occ = pos.sets[WHITE] | pos.sets[BLACK];
    if (!hasManOn(pos, !side, PAWN, to) || (occ & (SingleBit[s] | SingleBit[from]))) return 0;
    return packMove(from, to, to, PAWN, PAWN, EMPTY, pos.castleRights);
}

bool setupPosition(const char* line, Position& pos, PieceMap pieceMap, Colour& side,
                   Move* lastMove) {
    if (line == nullptr) return false;
    const char* cursor = line;
    while (isBlank(*cursor)) ++cursor;
    if (std::strncmp(cursor, "setboard", 8) != 0 || !(isBlank(cursor[8]) || cursor[8] == '\0'))
        return false;
    cursor += 8;

    char board[BOARD_FIELD_MAX + 1], sideField[2 + 1], castling[CASTLING_FIELD_MAX + 1],
        enPassant[EN_PASSANT_FIELD_MAX + 1];
    if (!readField(cursor, board, BOARD_FIELD_MAX)) return false;
    if (!readField(cursor, sideField, 2)) return false;
    if (!readField(cursor, castling, CASTLING_FIELD_MAX)) castling[0] = '\0';
    if (!readField(cursor, enPassant, EN_PASSANT_FIELD_MAX)) enPassant[0] = '\0';
    // The half-move clock and the move number, if present, are not used.

    Position next = {};
    PieceMap nextMap;
    for (Square s = 0; s < 64; ++s) nextMap[s] = EMPTY;
    if (!readPlacement(board, next, nextMap)) return false;
    if (popCount(next.sets[KING] & next.sets[WHITE]) != 1 ||
        popCount(next.sets[KING] & next.sets[BLACK]) != 1)
        return false;
    if (next.sets[PAWN] & FIRST_AND_LAST_RANKS) return false;

    Colour toMove;
    if (std::strcmp(sideField, "w") == 0 || std::strcmp(sideField, "W") == 0) toMove = WHITE;
    else if (std::strcmp(sideField, "b") == 0 || std::strcmp(sideField, "B") == 0) toMove = BLACK;
    else return false;
    if (inCheck(next, !toMove)) return false;  // the side that just moved left its king attacked

    next.castleRights = rightsWithMenAtHome(readCastling(castling, next), next);
    const Move push = doublePushOfField(enPassant, next, toMove);
    next.hashKey = computeKey(next, toMove, push);
    next.manValueSum[WHITE] = computeManValueSum(next, WHITE);
    next.manValueSum[BLACK] = computeManValueSum(next, BLACK);

    pos = next;
    for (Square s = 0; s < 64; ++s) pieceMap[s] = nextMap[s];
    side = toMove;
    if (lastMove != nullptr) *lastMove = push;
    return true;
}

void printBoard(const Position& pos, const PieceMap pieceMap) {
    static const char White[] = "PNBRQK", Black[] = "pnbrqk";
    std::printf("###ABCDEFGH###\n");
    for (int rank = 7; rank >= 0; --rank) {
        char row[9];
        for (int file = 0; file < 8; ++file) {
            const Square s = makeSquare(file, rank);
            const int64_t type = pieceMap[s];
            const bool known = type >= PAWN && type <= KING;
            row[file] = !known                        ? '-'
                        : (pos.sets[WHITE] >> s & 1) ? White[type - PAWN]
                        : (pos.sets[BLACK] >> s & 1) ? Black[type - PAWN]
                                                           : '-';
        }
        row[8] = '\0';
        std::printf("#%i %s\n", rank + 1, row);
    }
    std::fflush(stdout);
}
