// The xboard and console front end: reads command lines through the line reader (input.h),
// dispatches each on its first word, plays the game through game.h and prints the protocol's
// replies. A console user types the same commands at a "> " prompt.
#pragma once

#include <cstdio>

#include "driver/input.h"

enum CommandOutcome { COMMAND_CONTINUE, COMMAND_END_PROGRAM };

// Handles one line (without or with its line feed). Returns COMMAND_END_PROGRAM after the commands
// that end the program (`quit`, `perft`, `test`), which have then shut the engine down; also after
// `uci` as the first command, which runs the UCI mode (uci.h) for the rest of the run.
CommandOutcome handleCommandLine(const char* line);

// True when the line's first word is a command that ends the program (or hands it to UCI mode).
bool isEndingCommand(const char* line);

// Prints the prompt (unless in xboard mode), takes the next line from the line reader and handles
// it. False when the run is over: a command ended the program, or the input ended (taken as
// `quit`); the engine has then been shut down.
bool handleNextLine();

// Reads lines from in until a command ends the program or the input ends.
void runCommandLoop(FILE* in);

// Prints the prompt, unless in xboard mode.
void printPrompt();

// Everything the front end keeps between lines (pondering, a search's interruption, the first
// command seen) back as the program starts. For a test or fuzzer that runs one session after
// another in one process; the game and the settings have resets of their own.
void resetXboardFrontEnd();
