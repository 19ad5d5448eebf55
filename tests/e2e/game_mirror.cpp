#include "e2e/game_mirror.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "movegen/legality.h"
#include "movegen/movegen.h"

void initMirrorTables() {
    static bool done = false;
    if (done) return;
    initBoardTables();
    initStepTables();
    done = true;
}

bool setupMirror(MirrorGame& game, const std::string& fen) {
    initMirrorTables();
    game = MirrorGame{};
    game.side = WHITE;
    const std::string line = "setboard " + fen;
    // The old game is already cleared here, so a failed setup does not bring it back.
    if (!setupPosition(line.c_str(), game.pos, game.pieceMap, game.side, &game.lastMove)) return false;
    game.ply = 0;
    return true;
}

static Square mirrorEnPassant(const MirrorGame& game) { return enPassantTarget(game.lastMove); }

bool playMirrorMove(MirrorGame& game, const std::string& text) {
    const Move m = legalMoveFromText(text.c_str(), game.pos, game.pieceMap, game.side,
                                     mirrorEnPassant(game));
    if (m == 0) return false;
    // makeMove needs the side that is moving, so the side flips only afterwards.
    makeMove(game.pos, game.pieceMap, m, game.side, false, 0);
    game.lastMove = m;
    game.side = !game.side;
    game.ply++;
    return true;
}

std::vector<std::string> rulesMoveTexts(MirrorGame& game) {
    std::vector<std::string> moves;
    const Square ep = mirrorEnPassant(game);
    for (Square from = 0; from < 64; from++) {
        if (!(game.pos.sets[game.side] & (Bitboard(1) << from))) continue;
        for (Square to = 0; to < 64; to++) {
            // The low three bits are the file and the rest the rank: square 12 gives e (4) and 2
            // (1), so "e2".
            std::string text = {char('a' + (from & 7)), char('1' + (from >> 3)),
                                char('a' + (to & 7)), char('1' + (to >> 3))};
            // Either end rank counts, whatever the colour, since no pawn can move back to its own
            // first rank. From e7 to e8, only e7e8q, e7e8r, e7e8b and e7e8n are tried.
            const bool promoting = game.pieceMap[from] == PAWN && ((to >> 3) == 0 || (to >> 3) == 7);
            if (!promoting) {
                if (legalMoveFromText(text.c_str(), game.pos, game.pieceMap, game.side, ep))
                    moves.push_back(text);
                continue;
            }
            for (char letter : {'q', 'r', 'b', 'n'}) {
                const std::string promotion = text + letter;
                if (legalMoveFromText(promotion.c_str(), game.pos, game.pieceMap, game.side, ep))
                    moves.push_back(promotion);
            }
        }
    }
    return moves;
}

std::vector<std::string> generatorMoveTexts(MirrorGame& game) {
    MoveList list;
    const int n = generateLegalMoves(game.pos, game.pieceMap, list, game.side, game.lastMove);
    std::vector<std::string> moves;
    for (int i = 0; i < n; i++) {
        // Room for five characters, as in "e7e8q", and the terminator.
        char text[6];
        moveText(list[i], text);
        moves.push_back(text);
    }
    return moves;
}

std::string mirrorDiagram(const MirrorGame& game) {
    // Indexed by the piece map's value: 2 gives the pawn, 7 the king.
    static const char White[] = "??PNBRQK";
    static const char Black[] = "??pnbrqk";
    std::string out = "###ABCDEFGH###\n";
    for (int rank = 7; rank >= 0; rank--) {
        out += "#" + std::to_string(rank + 1) + " ";
        for (int file = 0; file < 8; file++) {
            const Square s = makeSquare(file, rank);
            const Bitboard bit = Bitboard(1) << s;
            const int type = int(game.pieceMap[s]);
            // The colour sets decide whether a square is empty; the piece map supplies only the
            // type.
            if (game.pos.sets[WHITE] & bit)
                out += White[type];
            else if (game.pos.sets[BLACK] & bit)
                out += Black[type];
            else
                out += '-';
        }
        out += "\n";
    }
    return out;
}
