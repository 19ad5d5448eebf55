#include "notation.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "board/check.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "movegen/legality.h"

static const char PieceLetters[] = "  PNBRQK";

bool boardFromFen(const std::string& fen, BoardRecord& board) {
    BoardRecord b{};
    Move lastMove = 0;
    if (!setupPosition(("setboard " + fen).c_str(), b.pos, b.pieceMap, b.side, &lastMove)) return false;
    b.epSquare = lastMove ? enPassantTarget(lastMove) : -1;
    b.fullMove = 1;
    // The move number, the sixth field when it is there.
    int field = 0;
    const char* p = fen.c_str();
    while (*p) {
        while (*p == ' ') ++p;
        if (!*p) break;
        ++field;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        if (field == 6) {
            const int n = std::atoi(std::string(start, p).c_str());
            if (n > 0) b.fullMove = n;
        }
    }
    board = b;
    return true;
}

int legalMoves(BoardRecord& board, Move* list) {
    int count = 0;
    Bitboard own = board.pos.sets[board.side];
    while (own) {
        const Square from = __builtin_ctzll(own);
        own &= own - 1;
        const bool promotes = board.pieceMap[from] == PAWN && (from >> 3) == (board.side == WHITE ? 6 : 1);
        for (Square to = 0; to < 64; ++to) {
            char text[6] = {char('a' + (from & 7)), char('1' + (from >> 3)), char('a' + (to & 7)),
                            char('1' + (to >> 3)), 0, 0};
            for (int k = 0; k < (promotes ? 4 : 1); ++k) {
                text[4] = promotes ? "qrbn"[k] : '\0';
                const Move m = legalMoveFromText(text, board.pos, board.pieceMap, board.side, board.epSquare);
                if (!m) break;
                if (count < MAX_MOVES) list[count++] = m;
            }
        }
    }
    return count;
}

std::string coordinateOf(Move m) {
    char text[6];
    moveText(m, text);
    return text;
}

void playMove(BoardRecord& board, Move m) {
    makeMove(board.pos, board.pieceMap, m, board.side, true, 0);
    if (board.side == BLACK) ++board.fullMove;
    board.side = !board.side;
    board.epSquare = enPassantTarget(m);
}

static bool isCastling(Move m) {
    return movePiece(m) == KING && (moveTo(m) - moveFrom(m) == 2 || moveFrom(m) - moveTo(m) == 2);
}

std::string sanOf(BoardRecord& board, Move m) {
    std::string san;
    const Square from = moveFrom(m), to = moveTo(m);
    const PieceType piece = movePiece(m);
    if (isCastling(m)) {
        san = to > from ? "O-O" : "O-O-O";
    } else {
        if (piece != PAWN) {
            san += PieceLetters[piece];
            Move list[MAX_MOVES];
            const int n = legalMoves(board, list);
            bool clash = false, sameFile = false, sameRank = false;
            for (int i = 0; i < n; ++i) {
                const Square other = moveFrom(list[i]);
                if (movePiece(list[i]) != piece || moveTo(list[i]) != to || other == from) continue;
                clash = true;
                if ((other & 7) == (from & 7)) sameFile = true;
                if ((other >> 3) == (from >> 3)) sameRank = true;
            }
            if (clash && (!sameFile || sameRank)) san += char('a' + (from & 7));
            if (clash && sameFile) san += char('1' + (from >> 3));
        } else if (isCapture(m)) {
            san += char('a' + (from & 7));
        }
        if (isCapture(m)) san += 'x';
        san += char('a' + (to & 7));
        san += char('1' + (to >> 3));
        if (piece == PAWN && movePlaced(m) != PAWN) {
            san += '=';
            san += PieceLetters[movePlaced(m)];
        }
    }
    BoardRecord after = board;
    playMove(after, m);
    if (inCheck(after.pos, after.side)) {
        Move list[MAX_MOVES];
        san += legalMoves(after, list) == 0 ? '#' : '+';
    }
    return san;
}

// The text without the check, mate and annotation marks at its end.
static std::string bareText(std::string text) {
    while (!text.empty() && std::strchr("+#!?", text.back())) text.pop_back();
    return text;
}

Move moveFromText(BoardRecord& board, const std::string& given) {
    const std::string text = bareText(given);
    if (text.empty()) return 0;
    Move list[MAX_MOVES];
    const int n = legalMoves(board, list);
    // Coordinate form first: four or five characters naming two squares.
    if ((text.size() == 4 || text.size() == 5) && text[0] >= 'a' && text[0] <= 'h' && text[1] >= '1' &&
        text[1] <= '8' && text[2] >= 'a' && text[2] <= 'h' && text[3] >= '1' && text[3] <= '8') {
        std::string lower = text;
        if (lower.size() == 5) lower[4] = char(std::tolower(static_cast<unsigned char>(lower[4])));
        for (int i = 0; i < n; ++i) {
            std::string c = coordinateOf(list[i]);
            if (c == lower || (lower.size() == 4 && c.size() == 5 && c.compare(0, 4, lower) == 0 && c[4] == 'q'))
                return list[i];
        }
        return 0;
    }
    // SAN: [piece][from file][from rank][x]square[=piece][e.p.]; the capture mark is not required.
    std::string want = text;
    for (char& c : want)
        if (c == '0') c = 'O';
    if (want == "O-O" || want == "O-O-O") {
        for (int i = 0; i < n; ++i)
            if (isCastling(list[i]) && (moveTo(list[i]) > moveFrom(list[i])) == (want == "O-O")) return list[i];
        return 0;
    }
    if (want.size() > 4 && want.compare(want.size() - 4, 4, "e.p.") == 0) want.resize(want.size() - 4);
    PieceType piece = PAWN, promotion = EMPTY;
    const char* letter = std::strchr(PieceLetters + 3, want[0]);
    if (letter && want[0] != ' ') {
        piece = PieceType(letter - PieceLetters);
        want.erase(0, 1);
    }
    if (want.size() >= 2 && std::strchr("NBRQ", want.back())) {
        promotion = PieceType(std::strchr(PieceLetters, want.back()) - PieceLetters);
        want.pop_back();
        if (!want.empty() && want.back() == '=') want.pop_back();
    }
    if (want.size() < 2) return 0;
    const char toFile = want[want.size() - 2], toRank = want.back();
    if (toFile < 'a' || toFile > 'h' || toRank < '1' || toRank > '8') return 0;
    const Square to = makeSquare(toFile - 'a', toRank - '1');
    want.resize(want.size() - 2);
    if (!want.empty() && (want.back() == 'x' || want.back() == ':')) want.pop_back();
    int fromFile = -1, fromRank = -1;
    for (char c : want) {
        if (c >= 'a' && c <= 'h' && fromFile < 0 && fromRank < 0)
            fromFile = c - 'a';
        else if (c >= '1' && c <= '8' && fromRank < 0)
            fromRank = c - '1';
        else
            return 0;
    }
    if (piece == PAWN && promotion == EMPTY && (toRank == '1' || toRank == '8')) promotion = QUEEN;
    if (piece != PAWN && promotion != EMPTY) return 0;
    Move found = 0;
    int matches = 0;
    for (int i = 0; i < n; ++i) {
        const Move m = list[i];
        const Square from = moveFrom(m);
        if (movePiece(m) != piece || moveTo(m) != to || isCastling(m)) continue;
        if (fromFile >= 0 && (from & 7) != fromFile) continue;
        if (fromRank >= 0 && (from >> 3) != fromRank) continue;
        if (piece == PAWN && (movePlaced(m) == PAWN ? promotion != EMPTY : movePlaced(m) != promotion)) continue;
        // A pawn named by its file alone takes on another file.
        if (piece == PAWN && fromFile < 0 && (from & 7) != (to & 7)) continue;
        found = m;
        ++matches;
    }
    return matches == 1 ? found : 0;
}
