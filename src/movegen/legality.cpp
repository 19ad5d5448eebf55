#include "movegen/legality.h"

#include <cstring>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/check.h"
#include "board/makemove.h"

static Bitboard squareBit(Square s) { return Bitboard(1) << s; }

Square enPassantTarget(Move lastMove) {
    if (lastMove == 0 || !isDoublePush(lastMove)) return NO_SQUARE;
    return (moveFrom(lastMove) + moveTo(lastMove)) / 2;
}

// Reads a square such as e4 from text[0..1]; reads text[1] only when text[0] is a file letter.
static bool readSquare(const char* text, Square& s) {
    if (text[0] < 'a' || text[0] > 'h') return false;
    if (text[1] < '1' || text[1] > '8') return false;
    s = makeSquare(text[0] - 'a', text[1] - '1');
    return true;
}

static PieceType promotionPiece(char letter) {
    switch (letter) {
    case 'q': case 'Q': return QUEEN;
    case 'r': case 'R': return ROOK;
    case 'b': case 'B': return BISHOP;
    case 'n': case 'N': return KNIGHT;
    default: return EMPTY;
    }
}

// "O-O" or "O-O-O" (with zeros too): 1 for the king side, 0 for the queen side, -1 for neither.
static int castlingTextSide(const char* text) {
    if (std::strcmp(text, "O-O") == 0 || std::strcmp(text, "0-0") == 0) return 1;
    if (std::strcmp(text, "O-O-O") == 0 || std::strcmp(text, "0-0-0") == 0) return 0;
    return -1;
}

// Side's castling by right r when pos holds the right and the rules of chess allow it now, else 0.
static Move legalCastling(const Position& pos, Colour side, int r) {
    if ((r >> 1) != side || !(pos.castleRights & castlingRightBit(r))) return 0;
    return castlingIsAllowed(pos, r, CASTLING_BY_RULES) ? castlingMove(pos, r) : 0;
}

// The castling that a king move from `from` to `to` names: the king taking its own castling rook,
// or the king's two-square step from its start square to its castled square. Sets *named when the
// text names castling at all; the move is 0 when that castling is not legal now.
static Move castlingNamedBySquares(const Position& pos, Colour side, Square from, Square to,
                                   bool chess960Game, bool& named) {
    named = false;
    if ((from >> 3) != (to >> 3) || from != pos.castling.kingFrom[side]) return 0;
    const int r = castlingRight(side, to > from);
    // In a standard game the king cannot take its rook: that form is read only in Chess960.
    const bool takesOwnRook = (pos.castling.chess960 || chess960Game) &&
                              (pos.sets[side] & pos.sets[ROOK] & squareBit(to)) != 0;
    const bool kingSteps = (to == from + 2 || to == from - 2) && to == castlingKingTo(r);
    if (!takesOwnRook && !kingSteps) return 0;
    named = true;
    if (takesOwnRook && pos.castling.rookFrom[r] != to) return 0;
    return legalCastling(pos, side, r);
}

Move legalMoveFromText(const char* text, Position& pos, PieceMap pieceMap, Colour side,
                       Square epSquare, bool chess960Game) {
    const int castlingSide = castlingTextSide(text);
    if (castlingSide >= 0) return legalCastling(pos, side, castlingRight(side, castlingSide == 1));

    Square from, to;
    if (!readSquare(text, from) || !readSquare(text + 2, to)) return 0;
    if (pieceMap[from] == KING && (pos.sets[side] & squareBit(from))) {
        bool named = false;
        const Move castling = castlingNamedBySquares(pos, side, from, to, chess960Game, named);
        if (named) return text[4] == '\0' ? castling : 0;
    }
    PieceType promotion = EMPTY;
    if (text[4] != '\0') {
        promotion = promotionPiece(text[4]);
        if (promotion == EMPTY || text[5] != '\0') return 0;
    }
    return legalMove(from, to, promotion, pos, pieceMap, side, epSquare);
}

Move legalMove(Square from, Square to, PieceType promotion, Position& pos, PieceMap pieceMap,
               Colour side, Square epSquare) {
    if (from < 0 || from > 63 || to < 0 || to > 63) return 0;
    if (promotion != EMPTY && (promotion < KNIGHT || promotion > QUEEN)) return 0;
    const Bitboard own = pos.sets[side], enemy = pos.sets[!side], occ = own | enemy;
    if (!(own & squareBit(from)) || (own & squareBit(to))) return 0;

    const PieceType piece = PieceType(pieceMap[from]);
    Square captureSquare = to;
    PieceType captured = (enemy & squareBit(to)) ? PieceType(pieceMap[to]) : EMPTY;
    PieceType placed = piece;
    bool reachable = false;

    switch (piece) {
    case PAWN: {
        const int forward = side == WHITE ? 8 : -8;
        const int startRank = side == WHITE ? 1 : 6;
        const int lastRank = side == WHITE ? 7 : 0;
        const int fileShift = (to & 7) - (from & 7);
        if (fileShift == 0) {
            if (to == from + forward)
                reachable = !(occ & squareBit(to));
            else if (to == from + 2 * forward && (from >> 3) == startRank)
                reachable = !(occ & squareBit(from + forward)) && !(occ & squareBit(to));
        } else if ((fileShift == 1 || fileShift == -1) && to == from + forward + fileShift) {
            if (captured != EMPTY) {
                reachable = true;
            } else if (to == epSquare) {
                captureSquare = to - forward;
                reachable = (enemy & pos.sets[PAWN] & squareBit(captureSquare)) != 0;
                captured = PAWN;
            }
        }
        if ((to >> 3) == lastRank)
            placed = promotion == EMPTY ? QUEEN : promotion;
        else if (promotion != EMPTY)
            return 0;
        break;
    }
    case KNIGHT: reachable = (StepTargets[STEP_KNIGHT][from] & squareBit(to)) != 0; break;
    case BISHOP: reachable = (bishopAttacks(from, occ) & squareBit(to)) != 0; break;
    case ROOK: reachable = (rookAttacks(from, occ) & squareBit(to)) != 0; break;
    case QUEEN:
        reachable = ((rookAttacks(from, occ) | bishopAttacks(from, occ)) & squareBit(to)) != 0;
        break;
    case KING: reachable = (StepTargets[STEP_KING][from] & squareBit(to)) != 0; break;
    default: return 0;
    }
    if (!reachable || captured == KING) return 0;
    if (piece != PAWN && promotion != EMPTY) return 0;

    // Last, the king may not be left attacked.
    const Move m = packMove(from, to, captureSquare, piece, placed, captured, pos.castleRights);
    makeMove(pos, pieceMap, m, side, false, 0);
    const bool exposed = inCheck(pos, side);
    unmakeMove(pos, pieceMap, m, side, false, 0);
    return exposed ? 0 : m;
}

int generateRuleMoves(Position& pos, PieceMap pieceMap, Move* list, Colour side, Square epSquare) {
    static const PieceType Promotions[4] = {QUEEN, ROOK, BISHOP, KNIGHT};
    int count = 0;
    const Bitboard occ = pos.sets[WHITE] | pos.sets[BLACK];
    for (Bitboard own = pos.sets[side]; own; own &= own - 1) {
        const Square from = Square(__builtin_ctzll(own));
        const PieceType piece = PieceType(pieceMap[from]);
        // A superset of where the man may go; legalMove sorts out the rest.
        Bitboard targets = rookAttacks(from, occ) | bishopAttacks(from, occ) |
                           StepTargets[STEP_KNIGHT][from] | StepTargets[STEP_KING][from];
        if (piece == PAWN) {
            const int forward = side == WHITE ? 8 : -8;
            if (from + 2 * forward >= 0 && from + 2 * forward < 64)
                targets |= squareBit(from + 2 * forward);
        }
        targets &= ~pos.sets[side];
        for (; targets; targets &= targets - 1) {
            const Square to = Square(__builtin_ctzll(targets));
            const bool promoting = piece == PAWN && ((to >> 3) == 7 || (to >> 3) == 0);
            for (int p = 0; p < (promoting ? 4 : 1); ++p) {
                const Move m = legalMove(from, to, promoting ? Promotions[p] : EMPTY, pos,
                                         pieceMap, side, epSquare);
                if (m != 0 && count < MAX_MOVES) list[count++] = m;
            }
        }
    }
    // Castling, in the layout of the position: the king's two-square step or the king taking its
    // rook.
    for (int kingSide = 1; kingSide >= 0; --kingSide) {
        const Move m = legalCastling(pos, side, castlingRight(side, kingSide == 1));
        if (m != 0 && count < MAX_MOVES) list[count++] = m;
    }
    return count;
}
