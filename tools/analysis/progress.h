// The progress bar on standard error: done, total and the time left. Only while standard error is
// a terminal and the user did not ask for quiet; safe to call from several jobs at once.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

struct ProgressBar {
    bool shown = false;
    long total = 0;
    long done = 0;
    std::chrono::steady_clock::time_point start;
    std::mutex lock;
};

void startProgress(ProgressBar& bar, long total, bool quiet);
void addProgress(ProgressBar& bar, long count);
// Prints a line on standard error above the bar (which is drawn again below it).
void printAboveProgress(ProgressBar& bar, const std::string& line);
// Clears the bar's line.
void endProgress(ProgressBar& bar);
