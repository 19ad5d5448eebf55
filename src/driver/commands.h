// The command loop: one line at a time, dispatched on its first word.
#pragma once

#include <cstdio>

constexpr int LINE_BUFFER_SIZE = 256;  // at most 255 characters and the terminator

enum CommandOutcome { COMMAND_CONTINUE, COMMAND_END_PROGRAM };

// Handles one line (without or with its line feed). Returns COMMAND_END_PROGRAM after the commands
// that end the program (`quit`, `perft`, `test`), which have then shut the engine down.
CommandOutcome handleCommandLine(const char* line);

// True when the line's first word is a command that ends the program.
bool isEndingCommand(const char* line);

// Reads lines from in until a command ends the program or the input ends (taken as `quit`).
void runCommandLoop(FILE* in);

// Prints the prompt, unless in xboard mode.
void printPrompt();

// Whether the interface has already sent `result` while the engine was searching: the game is
// over, and the engine's move would arrive in the next one. Only asked in xboard mode, of a command
// loop reading a real input: the waiting lines are read into the loop's queue, to be handled next
// in their order; nothing is handled here.
bool gameEndedByWaitingCommand();
