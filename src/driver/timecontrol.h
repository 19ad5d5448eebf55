// The interface's clock commands, turned into the seconds the next search may use.
#pragma once

constexpr double MIN_BUDGET = 1.0;
constexpr double SELFTEST_BUDGET = 1000000.0;
constexpr int SUDDEN_DEATH_MOVES = 40;
// What `st` keeps back of its seconds: a tenth of them, at most half a second.
constexpr double FIXED_TIME_MARGIN = 0.5;
constexpr double FIXED_TIME_SHARE = 0.1;

void handleLevel(const char* line);
void handleTime(const char* line);
void handleOtim(const char* line);
void handleSd(const char* line);
void handleSt(const char* line);
