#include "board/movetext.h"

#include <cstring>

#include "board/castling.h"

CastlingTextForm CastlingText = CASTLING_AS_KING_MOVE;

static bool isFile(char c) { return c >= 'a' && c <= 'h'; }
static bool isRank(char c) { return c >= '1' && c <= '8'; }

Move parseMoveText(const char* text, const Position& pos, const PieceMap pieceMap, Colour side) {
    // Each character is checked before the next is read, so a short text ends the test at its
    // terminator.
    if (text == nullptr || !isFile(text[0]) || !isRank(text[1]) || !isFile(text[2]) ||
        !isRank(text[3]))
        return 0;
    const Square from = makeSquare(text[0] - 'a', text[1] - '1');
    const Square to = makeSquare(text[2] - 'a', text[3] - '1');
    const PieceType piece = PieceType(pieceMap[from]);

    // En passant: a pawn stepping diagonally forward from its fifth rank onto an empty square takes
    // the pawn that stands beside it, behind the destination.
    Square captureSquare = to;
    if (piece == PAWN && pieceMap[to] == EMPTY) {
        const int fileStep = (to & 7) - (from & 7);
        const bool diagonal = fileStep == 1 || fileStep == -1;
        if (side == WHITE && (from >> 3) == 4 && diagonal && to - from == 8 + fileStep)
            captureSquare = to - 8;
        else if (side == BLACK && (from >> 3) == 3 && diagonal && from - to == 8 - fileStep)
            captureSquare = to + 8;
    }
    const PieceType captured = PieceType(pieceMap[captureSquare]);

    PieceType placed = piece;
    switch (text[4]) {
        case 'B': case 'b': placed = BISHOP; break;
        case 'N': case 'n': placed = KNIGHT; break;
        case 'Q': case 'q': placed = QUEEN; break;
        case 'R': case 'r': placed = ROOK; break;
        default: break;
    }
    return packMove(from, to, captureSquare, piece, placed, captured, pos.castleRights & 15);
}

void moveText(Move m, char out[6]) {
    const Square from = moveFrom(m);
    Square to = moveTo(m);
    if (CastlingText != CASTLING_AS_KING_MOVE && isCastlingMove(m)) {
        const bool kingSide = to > from;
        if (CastlingText == CASTLING_AS_O_O) {
            std::strcpy(out, kingSide ? "O-O" : "O-O-O");
            return;
        }
        // The standard layout's two-square step: its rook stands in the corner.
        if (moveCaptureSquare(m) != from) to = kingSide ? from + 3 : from - 4;
    }
    out[0] = char('a' + (from & 7));
    out[1] = char('1' + (from >> 3));
    out[2] = char('a' + (to & 7));
    out[3] = char('1' + (to >> 3));
    out[4] = '\0';
    const int toRank = to >> 3;
    if (movePiece(m) == PAWN && (toRank == 0 || toRank == 7)) {
        const PieceType placed = movePlaced(m);
        const char letter = placed == QUEEN    ? 'q'
                            : placed == ROOK   ? 'r'
                            : placed == BISHOP ? 'b'
                            : placed == KNIGHT ? 'n'
                                               : '\0';
        out[4] = letter;
        out[5] = '\0';
    }
}
