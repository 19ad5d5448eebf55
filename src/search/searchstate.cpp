#include <chrono>
#include <ctime>

#include "search/limits.h"
#include "search/line.h"
#include "search/search.h"

std::atomic<int> stopFlag{0};
PER_THREAD uint32_t nodeCount;
PER_THREAD uint64_t nodesSearched;
int64_t searchStartClock;
PER_THREAD double elapsedSeconds;
PER_THREAD int deepestPly;

SearchLimitsRecord SearchLimits = START_SEARCH_LIMITS;
SearchHooksRecord SearchHooks = {nullptr, nullptr, nullptr};
RootReportRecord RootReport;
SearchProgressRecord SearchProgress;
PER_THREAD LineTableRecord LineTable;

// Read for the thinking lines and the root's times: the monotonic wall clock, read without a
// system call.
int64_t clockMilliseconds() {
    timespec t;
    if (clock_gettime(CLOCK_MONOTONIC, &t) == 0) return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The coarse clock must tick at least this often to stand in for the full one.
static constexpr long COARSE_RESOLUTION_LIMIT_NS = 10000000;
// Closer than this to the end of the budget by the coarse clock, the full clock decides. The coarse
// clock trails the full one by its resolution and, after the processor sat idle, by a few ticks.
static constexpr int64_t COARSE_MARGIN_MS = 50;
// Whatever the coarse clock says, the full clock is read at one stop test in this many.
static constexpr uint32_t FULL_CLOCK_EVERY = 1024;

static bool coarseClockUsable() {
#if defined(CLOCK_MONOTONIC_COARSE)
    timespec r;
    return clock_getres(CLOCK_MONOTONIC_COARSE, &r) == 0 && r.tv_sec == 0 &&
           r.tv_nsec <= COARSE_RESOLUTION_LIMIT_NS;
#else
    return false;
#endif
}

bool timeBudgetSpent() {
    static const bool coarse = coarseClockUsable();
    static PER_THREAD uint32_t tests = 0;
#if defined(CLOCK_MONOTONIC_COARSE)
    timespec t;
    if (coarse && ++tests % FULL_CLOCK_EVERY != 0 && clock_gettime(CLOCK_MONOTONIC_COARSE, &t) == 0) {
        const int64_t elapsedMs = int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000 - searchStartClock;
        if (double(elapsedMs + COARSE_MARGIN_MS) / 1000.0 < SearchLimits.timeBudget) {
            elapsedSeconds = double(elapsedMs) / 1000.0;
            return false;
        }
    }
#endif
    elapsedSeconds = double(clockMilliseconds() - searchStartClock) / 1000.0;
    return SearchLimits.timeBudget <= elapsedSeconds;
}
