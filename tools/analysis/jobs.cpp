#include "analysis/jobs.h"

#include <atomic>
#include <thread>
#include <vector>

void runJobs(int workers, int count, const std::function<void(int worker, int item)>& work) {
    if (workers < 1) workers = 1;
    if (workers > count) workers = count;
    std::atomic<int> next(0);
    auto loop = [&](int worker) {
        for (int item = next++; item < count; item = next++) work(worker, item);
    };
    if (workers <= 1) {
        loop(0);
        return;
    }
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) threads.emplace_back(loop, w);
    for (std::thread& t : threads) t.join();
}
