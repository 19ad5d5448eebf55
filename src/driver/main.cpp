#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "driver/xboard.h"
#include "driver/game.h"

static void printBanner() {
    printf("\n");
    printf("Vornix Tolm 0204 KW, a bitboard chess engine for xboard by the Vornix developers\n");
    printf("This program comes with ABSOLUTELY NO WARRANTY; use it at your own risk.\n");
    printf("\n");
}

int main() {
    // Every character must reach the interface at once, and no input may be read ahead.
    setvbuf(stdin, nullptr, _IONBF, 0);
    setvbuf(stdout, nullptr, _IONBF, 0);
    initEngine();
    endProcessAtShutdown();
    printBanner();
    // Interfaces interrupt the engine before the opponent's moves; it must live through that.
    signal(SIGINT, SIG_IGN);
    runCommandLoop(stdin);
    exit(0);
}
