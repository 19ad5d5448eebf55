// --jobs N: items of work shared out to N workers, each with its own engine process.
#pragma once

#include <functional>

// Calls work(worker, item) for every item 0..count-1, from `workers` threads at once (worker
// 0..workers-1, each taking the next item when it is free). Returns when all are done.
void runJobs(int workers, int count, const std::function<void(int worker, int item)>& work);
