#include "engine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

long long clockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool startEngine(UciChild& child, const std::string& command,
                 const std::vector<std::pair<std::string, std::string>>& options, int timeoutMs,
                 std::string& why) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        why = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        why = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    const std::string shell = "exec " + command;
    const pid_t pid = fork();
    if (pid < 0) {
        why = std::string("cannot start: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    child = UciChild{};
    child.pid = pid;
    child.toEngine = in[1];
    child.fromEngine = out[0];
    sendLine(child, "uci");
    const long long deadline = clockMs() + timeoutMs;
    std::string line;
    for (;;) {
        const int got = readLine(child, line, int(std::max(0LL, deadline - clockMs())));
        if (got <= 0) {
            why = got < 0 ? "the engine ended before uciok" : "no uciok from the engine";
            stopEngine(child);
            return false;
        }
        if (line.rfind("id name ", 0) == 0) child.name = line.substr(8);
        if (line == "uciok") break;
    }
    for (const auto& o : options) sendLine(child, "setoption name " + o.first + " value " + o.second);
    sendLine(child, "isready");
    for (;;) {
        const int got = readLine(child, line, int(std::max(0LL, deadline - clockMs())));
        if (got <= 0) {
            why = got < 0 ? "the engine ended before readyok" : "no readyok from the engine";
            stopEngine(child);
            return false;
        }
        if (line == "readyok") break;
    }
    return true;
}

void sendLine(UciChild& child, const std::string& line) {
    if (child.toEngine < 0) return;
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(child.toEngine, text.data() + done, text.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        done += size_t(n);
    }
}

int readLine(UciChild& child, std::string& line, int timeoutMs) {
    const long long deadline = clockMs() + timeoutMs;
    for (;;) {
        const size_t end = child.pending.find('\n');
        if (end != std::string::npos) {
            line = child.pending.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            child.pending.erase(0, end + 1);
            return 1;
        }
        if (child.fromEngine < 0) return -1;
        const long long left = deadline - clockMs();
        if (left <= 0) return 0;
        pollfd p{child.fromEngine, POLLIN, 0};
        const int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return 0;
        char buffer[4096];
        const ssize_t n = read(child.fromEngine, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(child.fromEngine);
            child.fromEngine = -1;
            return -1;
        }
        child.pending.append(buffer, size_t(n));
    }
}

void stopEngine(UciChild& child) {
    if (child.pid < 0) return;
    sendLine(child, "quit");
    if (child.toEngine >= 0) close(child.toEngine);
    child.toEngine = -1;
    int status = 0;
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = waitpid(child.pid, &status, WNOHANG) == child.pid;
        if (!gone) usleep(20000);
    }
    if (!gone) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, &status, 0);
    }
    if (child.fromEngine >= 0) close(child.fromEngine);
    child.fromEngine = -1;
    child.pid = -1;
}
