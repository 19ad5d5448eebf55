#include "analysis/san.h"

#include "board/castling.h"

static PieceType pieceOfLetter(char c) {
    switch (c) {
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'K': return KING;
    default: return EMPTY;
    }
}

static int nagOfSuffix(const std::string& s) {
    if (s == "!") return 1;
    if (s == "?") return 2;
    if (s == "!!") return 3;
    if (s == "??") return 4;
    if (s == "!?") return 5;
    if (s == "?!") return 6;
    return -1;
}

SanStatus readSan(GameBoard& board, const std::string& text, Move& move, int* nag) {
    move = 0;
    if (nag) *nag = 0;
    std::string s = text;
    // Annotation suffix, then check and mate marks.
    size_t end = s.size();
    while (end > 0 && (s[end - 1] == '!' || s[end - 1] == '?')) --end;
    if (end < s.size()) {
        const int n = nagOfSuffix(s.substr(end));
        if (n < 0) return SanStatus::UNREADABLE;
        if (nag) *nag = n;
        s.resize(end);
    }
    while (!s.empty() && (s.back() == '+' || s.back() == '#')) s.pop_back();
    if (s.empty()) return SanStatus::UNREADABLE;

    MoveList list;
    const int n = legalMoves(board, list);

    // Castling.
    if (s == "O-O" || s == "0-0" || s == "O-O-O" || s == "0-0-0") {
        const bool kingSide = s.size() == 3;
        for (int i = 0; i < n; ++i) {
            const Move m = list[i];
            if (isCastlingMove(m) && (castlingRightOfMove(m) & 1) == (kingSide ? 0 : 1)) {
                move = m;
                return SanStatus::OK;
            }
        }
        return SanStatus::ILLEGAL;
    }

    // Coordinate notation: two squares and perhaps a promotion letter.
    auto isFile = [](char c) { return c >= 'a' && c <= 'h'; };
    auto isRank = [](char c) { return c >= '1' && c <= '8'; };
    if ((s.size() == 4 || s.size() == 5) && isFile(s[0]) && isRank(s[1]) && isFile(s[2]) &&
        isRank(s[3]) && (s.size() == 4 || std::string("qrbnQRBN").find(s[4]) != std::string::npos)) {
        move = uciToMove(board, s);
        return move ? SanStatus::OK : SanStatus::ILLEGAL;
    }

    size_t i = 0;
    PieceType piece = PAWN;
    if (i < s.size() && pieceOfLetter(s[i]) != EMPTY) piece = pieceOfLetter(s[i++]);
    // The rest: [file][rank][x]square[=promotion]
    PieceType promotion = EMPTY;
    {
        size_t p = s.find('=');
        if (p == std::string::npos && s.size() >= 2 && s.back() == ')' && s.size() >= 4 &&
            s[s.size() - 3] == '(')
            p = s.size() - 3;
        if (p != std::string::npos) {
            if (p + 2 != s.size() && !(s[p] == '(' && p + 3 == s.size())) return SanStatus::UNREADABLE;
            promotion = pieceOfLetter(s[p + 1]);
            if (promotion == EMPTY || promotion == KING) return SanStatus::UNREADABLE;
            s.resize(p);
        } else if (piece == PAWN && s.size() >= 3 && pieceOfLetter(s.back()) != EMPTY &&
                   isRank(s[s.size() - 2])) {
            promotion = pieceOfLetter(s.back());
            if (promotion == KING) return SanStatus::UNREADABLE;
            s.pop_back();
        }
    }
    if (s.size() < i + 2) return SanStatus::UNREADABLE;
    if (!isFile(s[s.size() - 2]) || !isRank(s.back())) return SanStatus::UNREADABLE;
    const Square to = makeSquare(s[s.size() - 2] - 'a', s.back() - '1');
    std::string middle = s.substr(i, s.size() - 2 - i);
    bool capture = false;
    if (!middle.empty() && (middle.back() == 'x' || middle.back() == ':')) {
        capture = true;
        middle.pop_back();
    }
    int fromFile = -1, fromRank = -1;
    for (char c : middle) {
        if (isFile(c) && fromFile < 0 && fromRank < 0) fromFile = c - 'a';
        else if (isRank(c) && fromRank < 0) fromRank = c - '1';
        else return SanStatus::UNREADABLE;
    }
    if (piece == PAWN && fromRank >= 0 && fromFile < 0) return SanStatus::UNREADABLE;
    if (piece != PAWN && promotion != EMPTY) return SanStatus::UNREADABLE;
    (void)capture;  // a capture mark on a quiet move, or one left out, is forgiven

    int found = 0;
    for (int k = 0; k < n; ++k) {
        const Move m = list[k];
        // Castling is written O-O or O-O-O, never as the king's move.
        if (movePiece(m) != piece || moveTo(m) != to || isCastlingMove(m)) continue;
        if (fromFile >= 0 && (moveFrom(m) & 7) != fromFile) continue;
        if (fromRank >= 0 && (moveFrom(m) >> 3) != fromRank) continue;
        if (piece == PAWN) {
            const bool promoting = (to >> 3) == 7 || (to >> 3) == 0;
            if (promoting && movePlaced(m) != (promotion == EMPTY ? QUEEN : promotion)) continue;
            if (!promoting && promotion != EMPTY) continue;
            // A pawn capture names its file: "d5" is never exd5.
            if (fromFile < 0 && (moveFrom(m) & 7) != (to & 7)) continue;
        }
        if (found == 0) move = m;
        ++found;
    }
    if (found == 1) return SanStatus::OK;
    move = 0;
    return found == 0 ? SanStatus::ILLEGAL : SanStatus::AMBIGUOUS;
}

std::string sanText(GameBoard& board, Move m) {
    std::string out;
    const PieceType piece = movePiece(m);
    const Square from = moveFrom(m), to = moveTo(m);
    if (isCastlingMove(m)) {
        out = (castlingRightOfMove(m) & 1) == 0 ? "O-O" : "O-O-O";
    } else {
        MoveList list;
        const int n = legalMoves(board, list);
        if (piece != PAWN) {
            out += "..PNBRQK"[piece];
            bool others = false, sameFile = false, sameRank = false;
            for (int i = 0; i < n; ++i) {
                const Move o = list[i];
                if (movePiece(o) != piece || moveTo(o) != to || moveFrom(o) == from) continue;
                others = true;
                if ((moveFrom(o) & 7) == (from & 7)) sameFile = true;
                if ((moveFrom(o) >> 3) == (from >> 3)) sameRank = true;
            }
            if (others) {
                if (!sameFile) out += char('a' + (from & 7));
                else if (!sameRank) out += char('1' + (from >> 3));
                else {
                    out += char('a' + (from & 7));
                    out += char('1' + (from >> 3));
                }
            }
        } else if (isCapture(m)) {
            out += char('a' + (from & 7));
        }
        if (isCapture(m)) out += 'x';
        out += char('a' + (to & 7));
        out += char('1' + (to >> 3));
        if (piece == PAWN && movePlaced(m) != PAWN) {
            out += '=';
            out += "..PNBRQK"[movePlaced(m)];
        }
    }
    GameBoard after = board;
    playMove(after, m);
    if (sideInCheck(after)) {
        MoveList replies;
        out += legalMoves(after, replies) == 0 ? '#' : '+';
    }
    return out;
}

std::string sanLine(const GameBoard& start, const std::string* uciMoves, int count, int maxMoves) {
    GameBoard board = start;
    std::string out;
    for (int i = 0; i < count && i < maxMoves; ++i) {
        const Move m = uciToMove(board, uciMoves[i]);
        if (m == 0) break;
        if (!out.empty()) out += ' ';
        if (board.side == WHITE) out += std::to_string(board.moveNumber) + ". ";
        else if (i == 0) out += std::to_string(board.moveNumber) + "... ";
        out += sanText(board, m);
        playMove(board, m);
    }
    return out;
}
