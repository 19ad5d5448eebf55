#include "analysis/engine.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// How long an engine may stay silent: at start-up, and in a search beyond its time budget.
static constexpr long START_TIMEOUT_MS = 20000;
static constexpr long SEARCH_GRACE_MS = 30000;
// A search by depth or nodes has no time budget: it may take this long between two lines.
static constexpr long SILENCE_TIMEOUT_MS = 120000;

static long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

static bool sendLine(UciEngine& engine, const std::string& line) {
    if (engine.toEngine < 0) return false;
    std::string text = line + "\n";
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(engine.toEngine, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            engine.lastError = "the engine closed its input";
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

// The next line from the engine, waiting at most timeoutMs. False at end of file or timeout.
static bool readEngineLine(UciEngine& engine, std::string& line, long timeoutMs) {
    const long long deadline = nowMs() + timeoutMs;
    for (;;) {
        const size_t eol = engine.pending.find('\n');
        if (eol != std::string::npos) {
            line = engine.pending.substr(0, eol);
            engine.pending.erase(0, eol + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        const long long left = deadline - nowMs();
        if (left <= 0) {
            engine.lastError = "the engine stopped answering";
            return false;
        }
        pollfd pfd = {engine.fromEngine, POLLIN, 0};
        const int r = poll(&pfd, 1, int(left > 1000000 ? 1000000 : left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(engine.fromEngine, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            engine.lastError = "the engine ended";
            return false;
        }
        engine.pending.append(buffer, size_t(n));
    }
}

static bool waitFor(UciEngine& engine, const std::string& word, long timeoutMs) {
    std::string line;
    const long long deadline = nowMs() + timeoutMs;
    while (readEngineLine(engine, line, long(deadline - nowMs()))) {
        if (line == word || line.compare(0, word.size() + 1, word + " ") == 0) return true;
        if (line.compare(0, 8, "id name ") == 0) engine.name = line.substr(8);
    }
    return false;
}

bool startEngine(UciEngine& engine, const EngineConfig& config) {
    engine = UciEngine();
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        engine.lastError = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        engine.lastError = std::string("cannot start a process: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        const std::string shellLine = "exec " + config.command;
        execl("/bin/sh", "sh", "-c", shellLine.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    engine.pid = pid;
    engine.chess960 = false;
    engine.toEngine = in[1];
    engine.fromEngine = out[0];
    // A dead engine must not end the tool with SIGPIPE: the write fails instead.
    std::signal(SIGPIPE, SIG_IGN);

    bool ok = sendLine(engine, "uci") && waitFor(engine, "uciok", START_TIMEOUT_MS);
    if (ok && config.threads > 0)
        ok = sendLine(engine, "setoption name Threads value " + std::to_string(config.threads));
    if (ok && config.hashMb > 0)
        ok = sendLine(engine, "setoption name Hash value " + std::to_string(config.hashMb));
    for (const auto& option : config.options) {
        if (!ok) break;
        ok = sendLine(engine, "setoption name " + option.first +
                                  (option.second.empty() ? "" : " value " + option.second));
    }
    ok = ok && sendLine(engine, "isready") && waitFor(engine, "readyok", START_TIMEOUT_MS);
    if (!ok) {
        const std::string why = engine.lastError.empty() ? "no answer" : engine.lastError;
        stopEngine(engine);
        engine.lastError = "engine '" + config.command + "' did not start: " + why;
        return false;
    }
    return true;
}

bool setEngineChess960(UciEngine& engine, bool chess960) {
    if (engine.chess960 == chess960) return true;
    if (!sendLine(engine, std::string("setoption name UCI_Chess960 value ") + (chess960 ? "true" : "false")))
        return false;
    engine.chess960 = chess960;
    return true;
}

bool startEngineGame(UciEngine& engine) {
    return sendLine(engine, "ucinewgame") && sendLine(engine, "isready") &&
           waitFor(engine, "readyok", START_TIMEOUT_MS);
}

void readInfoLine(const std::string& line, EngineAnswer& answer) {
    std::istringstream in(line);
    std::string word;
    in >> word;  // info
    EngineScore score;
    bool scored = false, bound = false;
    bool otherLine = false;
    while (in >> word) {
        if (word == "depth") in >> answer.depth;
        else if (word == "nodes") in >> answer.nodes;
        else if (word == "time") in >> answer.timeMs;
        else if (word == "multipv") {
            int k = 1;
            in >> k;
            otherLine = k != 1;
        } else if (word == "score") {
            std::string kind;
            in >> kind >> score.value;
            score.mate = kind == "mate";
            scored = kind == "mate" || kind == "cp";
        } else if (word == "lowerbound" || word == "upperbound") {
            bound = true;
        } else if (word == "string") {
            return;
        } else if (word == "pv") {
            if (otherLine) return;
            answer.pv.clear();
            while (in >> word) answer.pv.push_back(word);
        }
    }
    if (scored && !bound && !otherLine) {
        answer.score = score;
        answer.hasScore = true;
    }
}

bool searchPosition(UciEngine& engine, const std::string& fen,
                    const std::vector<std::string>& moves, const SearchBudget& budget,
                    EngineAnswer& answer, std::vector<std::string>* infoLines) {
    answer = EngineAnswer();
    if (infoLines) infoLines->clear();
    std::string position = "position fen " + fen;
    if (!moves.empty()) {
        position += " moves";
        for (const std::string& m : moves) position += " " + m;
    }
    std::string go = "go";
    long silence = SILENCE_TIMEOUT_MS;
    if (budget.nodes > 0) go += " nodes " + std::to_string(budget.nodes);
    else if (budget.depth > 0) go += " depth " + std::to_string(budget.depth);
    else {
        go += " movetime " + std::to_string(budget.movetimeMs);
        silence = budget.movetimeMs + SEARCH_GRACE_MS;
    }
    if (!sendLine(engine, position) || !sendLine(engine, go)) return false;
    std::string line;
    while (readEngineLine(engine, line, silence)) {
        if (line.compare(0, 5, "info ") == 0) {
            readInfoLine(line, answer);
            if (infoLines) infoLines->push_back(line);
        } else if (line.compare(0, 8, "bestmove") == 0) {
            std::istringstream in(line);
            std::string word;
            in >> word >> answer.bestMove;
            return true;
        }
    }
    return false;
}

void stopEngine(UciEngine& engine) {
    if (engine.pid <= 0) return;
    sendLine(engine, "quit");
    if (engine.toEngine >= 0) close(engine.toEngine);
    engine.toEngine = -1;
    int status = 0;
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        if (waitpid(engine.pid, &status, WNOHANG) == engine.pid) gone = true;
        else usleep(10000);
    }
    if (!gone) {
        kill(engine.pid, SIGKILL);
        waitpid(engine.pid, &status, 0);
    }
    if (engine.fromEngine >= 0) close(engine.fromEngine);
    engine.fromEngine = -1;
    engine.pid = -1;
}
