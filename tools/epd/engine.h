// A UCI engine as a child process, talked to over pipes.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct UciChild {
    pid_t pid = -1;
    int toEngine = -1;
    int fromEngine = -1;
    std::string pending;  // read but not yet a whole line
    std::string name;     // from "id name"
};

// Starts the command through /bin/sh, sends uci and the options, and waits for uciok and readyok.
// False with a reason when it does not start or answer within timeoutMs.
bool startEngine(UciChild& child, const std::string& command,
                 const std::vector<std::pair<std::string, std::string>>& options, int timeoutMs,
                 std::string& why);

void sendLine(UciChild& child, const std::string& line);

// The next line from the engine: 1 with a line, 0 after timeoutMs without one, -1 at its end.
int readLine(UciChild& child, std::string& line, int timeoutMs);

// Sends quit, and ends the process when it has not gone after a short wait.
void stopEngine(UciChild& child);

// Milliseconds of a steady clock.
long long clockMs();
