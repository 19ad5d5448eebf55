// The command-line options every analysis tool shares: which engine, its options, the budget per
// position, how many engines at once, and the progress bar.
#pragma once

#include <string>

#include "analysis/engine.h"

struct AnalysisOptions {
    EngineConfig engine;
    int jobs = 1;
    bool quiet = false;
};

// The engine a tool uses when none is named: vornix64 in the folder of the running program when
// it is there (installed side by side, or build/), else build/vornix64.
std::string defaultEngineCommand();

// Reads the shared option at argv[i] (and its value, as the next word or after '='), moving i past
// what it used. Returns 1 when it was one of them, 0 when it is not a shared option, -1 with
// error set when its value is missing or wrong.
int readAnalysisOption(AnalysisOptions& options, int argc, char** argv, int& i, std::string& error);

// The help text of the shared options, for a tool's usage message.
extern const char* const ANALYSIS_OPTIONS_HELP;
