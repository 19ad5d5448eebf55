#include <chrono>

#include "search/search.h"

int stopFlag;
uint32_t nodeCount;
int64_t searchStartClock;
double elapsedSeconds;

int64_t clockMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
