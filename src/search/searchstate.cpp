#include <chrono>
#include <ctime>

#include "search/search.h"

int stopFlag;
uint32_t nodeCount;
int64_t searchStartClock;
double elapsedSeconds;

// Read at every alpha-beta node, so it must be cheap: the kernel's coarse monotonic clock is read
// without a system call and is fine to a few milliseconds, far below any budget.
int64_t clockMilliseconds() {
#if defined(CLOCK_MONOTONIC_COARSE)
    timespec t;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &t) == 0)
        return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
#endif
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
