// The console self-tests.
#pragma once

// Counts perft 6 from the start position and prints the count.
void runPerft();

// Plays six fixed moves and prints the key after each; the engine goes on from there.
void runHashTest();

// Searches six tactical positions to depth 9 and prints how many it solved.
void runTacticalTest();
