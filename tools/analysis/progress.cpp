#include "analysis/progress.h"

#include <cstdio>
#include <unistd.h>

static void drawProgress(ProgressBar& bar) {
    const int width = 30;
    const long filled = bar.total > 0 ? bar.done * width / bar.total : 0;
    char line[width + 1];
    for (int i = 0; i < width; ++i) line[i] = i < filled ? '#' : '.';
    line[width] = '\0';
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - bar.start).count();
    char left[32] = "--:--";
    if (bar.done > 0) {
        const long seconds = long(elapsed / double(bar.done) * double(bar.total - bar.done) + 0.5);
        std::snprintf(left, sizeof left, "%ld:%02ld", seconds / 60, seconds % 60);
    }
    std::fprintf(stderr, "\r[%s] %ld/%ld positions, %s left ", line, bar.done, bar.total, left);
    std::fflush(stderr);
}

void startProgress(ProgressBar& bar, long total, bool quiet) {
    std::lock_guard<std::mutex> hold(bar.lock);
    bar.shown = !quiet && isatty(2);
    bar.total = total;
    bar.done = 0;
    bar.start = std::chrono::steady_clock::now();
    if (bar.shown) drawProgress(bar);
}

void addProgress(ProgressBar& bar, long count) {
    std::lock_guard<std::mutex> hold(bar.lock);
    bar.done += count;
    if (bar.shown) drawProgress(bar);
}

void printAboveProgress(ProgressBar& bar, const std::string& line) {
    std::lock_guard<std::mutex> hold(bar.lock);
    if (bar.shown) std::fprintf(stderr, "\r%*s\r", 78, "");
    std::fprintf(stderr, "%s\n", line.c_str());
    if (bar.shown) drawProgress(bar);
}

void endProgress(ProgressBar& bar) {
    std::lock_guard<std::mutex> hold(bar.lock);
    if (bar.shown) std::fprintf(stderr, "\r%*s\r", 78, "");
    bar.shown = false;
}
