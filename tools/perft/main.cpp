// vornix-perft [--rules engine|chess] "FEN" DEPTH [divide]: the leaf count of the engine's own move
// tree, for tracking down a wrong count. With divide, each root move's count comes first. The
// engine's own moves are not all the moves of chess: it promotes to a queen only, and castles only
// when neither the rook nor any square between rook and king is attacked, so published counts can
// be higher; `--rules chess` counts the moves of the rules of chess instead, as a user may play
// them. The FEN may be a Chess960 one (X-FEN or Shredder-FEN castling).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"

static constexpr long MAX_DEPTH = 20;

static int usage() {
    std::fprintf(stderr,
                 "usage: vornix-perft [--rules engine|chess] \"FEN\" DEPTH [divide]\n"
                 "Counts the engine's own moves (--rules engine, the default): promotions to a\n"
                 "queen only, and no castling when the rook or a square between rook and king is\n"
                 "attacked. --rules chess counts the moves of the rules of chess, by which the\n"
                 "moves a user enters are checked.\n");
    return 1;
}

int main(int argc, char** argv) {
    bool byRules = false;
    if (argc >= 2 && std::strcmp(argv[1], "--rules") == 0) {
        if (argc < 3 || (std::strcmp(argv[2], "chess") != 0 && std::strcmp(argv[2], "engine") != 0)) {
            std::fprintf(stderr, "vornix-perft: --rules takes engine or chess\n");
            return usage();
        }
        byRules = std::strcmp(argv[2], "chess") == 0;
        argv += 2;
        argc -= 2;
    }
    if (argc < 3 || argc > 4) return usage();
    const bool divide = argc == 4;
    if (divide && std::strcmp(argv[3], "divide") != 0) {
        std::fprintf(stderr, "vornix-perft: unknown option '%s' (only 'divide' is known)\n",
                     argv[3]);
        return usage();
    }

    char* end = nullptr;
    errno = 0;
    const long depth = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || errno != 0 || depth < 0 || depth > MAX_DEPTH) {
        std::fprintf(stderr, "vornix-perft: bad depth '%s' (a whole number from 0 to %ld)\n",
                     argv[2], MAX_DEPTH);
        return 1;
    }

    initBoardTables();
    initStepTables();

    static Position pos;
    static PieceMap pieceMap;
    Colour side = WHITE;
    // The FEN's en-passant square stands for the double push that made the position.
    Move lastMove = 0;
    const std::string line = std::string("setboard ") + argv[1];
    if (!setupPosition(line.c_str(), pos, pieceMap, side, &lastMove)) {
        std::fprintf(stderr, "vornix-perft: not a usable position: '%s'\n", argv[1]);
        return 1;
    }

    uint64_t total = 0;
    if (divide && depth > 0) {
        MoveList list;
        const int n = byRules ? generateChessMoves(pos, pieceMap, list, side, lastMove)
                              : generateLegalMoves(pos, pieceMap, list, side, lastMove);
        for (int i = 0; i < n; ++i) {
            makeMove(pos, pieceMap, list[i], side, false, lastMove);
            const uint64_t count = byRules ? perftByRules(pos, pieceMap, !side, int(depth) - 1, list[i])
                                           : perft(pos, pieceMap, !side, 1, int(depth), list[i]);
            unmakeMove(pos, pieceMap, list[i], side, false, 0);
            char text[6];
            moveText(list[i], text);
            std::printf("%s: %llu\n", text, static_cast<unsigned long long>(count));
            total += count;
        }
    } else {
        total = byRules ? perftByRules(pos, pieceMap, side, int(depth), lastMove)
                        : perft(pos, pieceMap, side, 0, int(depth), lastMove);
    }
    std::printf("Nodes: %llu\n", static_cast<unsigned long long>(total));
    return 0;
}
