#include "analysis/board.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/check.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"

void initAnalysisTables() {
    initBoardTables();
    initStepTables();
}

bool setupBoard(GameBoard& board, const char* fen, bool chess960) {
    GameBoard next;
    Move push = 0;
    const std::string line = std::string("setboard ") + fen;
    if (!setupPosition(line.c_str(), next.pos, next.pieceMap, next.side, &push)) return false;
    next.epSquare = enPassantTarget(push);
    next.chess960 = chess960 || next.pos.castling.chess960;
    // The counters are the fifth and sixth fields; setup itself does not read them.
    int field = 0, halfmoves = 0, number = 1;
    const char* p = fen;
    while (*p != '\0' && field < 4) {
        while (*p == ' ') ++p;
        while (*p != '\0' && *p != ' ') ++p;
        ++field;
    }
    if (std::sscanf(p, "%d %d", &halfmoves, &number) < 2) {
        if (std::sscanf(p, "%d", &halfmoves) < 1) halfmoves = 0;
        number = 1;
    }
    next.halfmoveClock = halfmoves < 0 ? 0 : halfmoves;
    next.moveNumber = number < 1 ? 1 : number;
    board = next;
    return true;
}

std::string boardFen(const GameBoard& board) {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const Square s = makeSquare(file, rank);
            const PieceType t = PieceType(board.pieceMap[s]);
            if (t == EMPTY) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            const char letter = "..PNBRQK"[t];
            const bool white = (board.pos.sets[WHITE] >> s) & 1;
            fen += white ? letter : char(letter - 'A' + 'a');
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    fen += board.side == WHITE ? " w " : " b ";
    const uint64_t r = board.pos.castleRights;
    for (int right = 0; right < 4; ++right) {
        if (!(r & castlingRightBit(right))) continue;
        const Colour c = right >> 1;
        char letter = (right & 1) ? 'Q' : 'K';
        if (board.chess960) {
            // A file letter where another rook of that colour stands outside the castling rook.
            const int king = board.pos.castling.kingFrom[c], rook = board.pos.castling.rookFrom[right];
            const Bitboard rooks = board.pos.sets[ROOK] & board.pos.sets[c];
            const int step = rook > king ? 1 : -1;
            for (int s = rook + step; (s & 7) == ((s - step) & 7) + step; s += step)
                if ((rooks >> s) & 1) letter = char('A' + (rook & 7));
        }
        fen += c == WHITE ? letter : char(letter - 'A' + 'a');
    }
    if (!r) fen += '-';
    fen += ' ';
    bool epUsable = false;
    if (board.epSquare != NO_SQUARE) {
        GameBoard copy = board;
        MoveList list;
        const int n = legalMoves(copy, list);
        for (int i = 0; i < n; ++i)
            if (movePiece(list[i]) == PAWN && moveTo(list[i]) == board.epSquare) epUsable = true;
    }
    if (epUsable) {
        fen += char('a' + (board.epSquare & 7));
        fen += char('1' + (board.epSquare >> 3));
    } else {
        fen += '-';
    }
    fen += ' ' + std::to_string(board.halfmoveClock) + ' ' + std::to_string(board.moveNumber);
    return fen;
}

void playMove(GameBoard& board, Move m) {
    makeMove(board.pos, board.pieceMap, m, board.side, false, 0);
    board.epSquare = enPassantTarget(m);
    board.halfmoveClock = (movePiece(m) == PAWN || isCapture(m)) ? 0 : board.halfmoveClock + 1;
    if (board.side == BLACK) ++board.moveNumber;
    board.side = !board.side;
}

int legalMoves(GameBoard& board, Move* list) {
    return generateRuleMoves(board.pos, board.pieceMap, list, board.side, board.epSquare);
}

bool sideInCheck(const GameBoard& board) { return inCheck(board.pos, board.side); }

std::string moveToUci(const GameBoard& board, Move m) {
    char text[6];
    moveText(m, text);
    // The standard layout's castling is the king's two-square step; a Chess960 game names it as
    // the king taking its rook (a Chess960 layout's castling already reads so).
    if (board.chess960 && isCastlingMove(m) && moveCaptureSquare(m) != moveFrom(m)) {
        const Square rook = board.pos.castling.rookFrom[castlingRightOfMove(m)];
        text[2] = char('a' + (rook & 7));
        text[3] = char('1' + (rook >> 3));
    }
    return text;
}

Move uciToMove(GameBoard& board, const std::string& text) {
    if (text.size() < 4 || text.size() > 5) return 0;
    return legalMoveFromText(text.c_str(), board.pos, board.pieceMap, board.side, board.epSquare,
                             board.chess960);
}
