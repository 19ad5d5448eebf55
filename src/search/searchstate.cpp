#include <chrono>
#include <ctime>

#include "search/limits.h"
#include "search/search.h"

int stopFlag;
uint32_t nodeCount;
int64_t searchStartClock;
double elapsedSeconds;

SearchLimitsRecord SearchLimits = {0.0, 96, 1};
SearchHooksRecord SearchHooks = {nullptr, nullptr};
RootReportRecord RootReport;
SearchProgressRecord SearchProgress;

// Read at every alpha-beta node, so it must be cheap: the monotonic wall clock is read without a
// system call.
int64_t clockMilliseconds() {
    timespec t;
    if (clock_gettime(CLOCK_MONOTONIC, &t) == 0) return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
