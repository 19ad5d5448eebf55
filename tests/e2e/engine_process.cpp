/*
 * Runs a program as a child process with pipes on its standard input and output, and gathers what
 * it prints in one buffer, pending_. Every read method loops over readSome until a fixed deadline
 * and then takes its text out of that buffer, so no text is returned twice. Waiting for exit also
 * fills the buffer, and kill and waitExit share reaped_ so that the child is collected once.
 */
#include "e2e/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ftw.h>

long long monotonicMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int countOccurrences(const std::string& text, const std::string& needle) {
    // An empty needle matches without moving the position on, so the loop below would never end.
    if (needle.empty()) return 0;
    int count = 0;
    // The search resumes after the whole match: "aa" in "aaa" counts once.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        count++;
    return count;
}

static int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vornix-e2e-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place. If it fails, path_ stays empty and the
    // destructor removes nothing.
    if (mkdtemp(&pattern[0])) path_ = pattern;
}

TempDir::~TempDir() {
    // FTW_DEPTH visits contents before their folder, which remove needs empty; FTW_PHYS removes a
    // symbolic link itself and leaves its target alone.
    if (!path_.empty() && !keep_) nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

EngineProcess::EngineProcess(const std::string& program, const std::string& workDir) {
    // A write to an engine that has died must fail with an error, not end the test program.
    signal(SIGPIPE, SIG_IGN);
    // Named from the child's side: it reads in[0] and writes out[1].
    int in[2], out[2];
    if (pipe(in) != 0) return;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(in[0]); close(in[1]); close(out[0]); close(out[1]);
        return;
    }
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        // A copy of in[1] left open here would keep the child from ever seeing the end of its
        // input.
        close(in[0]); close(in[1]); close(out[0]); close(out[1]);
        // An ignored signal stays ignored across exec.
        signal(SIGPIPE, SIG_DFL);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
        // A wrapper such as valgrind runs in front of the program when the environment names one.
        const char* wrapper = getenv("VORNIX_ENGINE_WRAPPER");
        if (wrapper && *wrapper) {
            // The program arrives as $0, quoted so that spaces in its path survive, while the
            // wrapper's own arguments are split. exec replaces the shell, so pid_ names the
            // wrapper and signals reach it.
            const std::string command = "exec " + std::string(wrapper) + " \"$0\"";
            execl("/bin/sh", "sh", "-c", command.c_str(), program.c_str(), (char*)nullptr);
        } else {
            execl(program.c_str(), program.c_str(), (char*)nullptr);
        }
        _exit(127);
    }
    close(in[0]);
    // While this end stays open here, read could not report the end of the engine's output.
    close(out[1]);
    pid_ = pid;
    toEngine_ = in[1];
    fromEngine_ = out[0];
    // Keeps an engine started later from inheriting these ends and holding this one's input open.
    fcntl(fromEngine_, F_SETFD, FD_CLOEXEC);
    fcntl(toEngine_, F_SETFD, FD_CLOEXEC);
}

EngineProcess::~EngineProcess() {
    kill();
    if (toEngine_ >= 0) close(toEngine_);
    if (fromEngine_ >= 0) close(fromEngine_);
}

bool EngineProcess::send(const std::string& text) {
    if (toEngine_ < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(toEngine_, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

void EngineProcess::closeInput() {
    if (toEngine_ >= 0) close(toEngine_);
    toEngine_ = -1;
}

bool EngineProcess::readSome(int timeoutMs) {
    if (outputClosed_ || fromEngine_ < 0) return false;
    struct pollfd p = {fromEngine_, POLLIN, 0};
    // A negative timeout would make poll wait without limit.
    const int ready = poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return false;
    char chunk[4096];
    const ssize_t n = read(fromEngine_, chunk, sizeof chunk);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) {
        outputClosed_ = true;
        return false;
    }
    pending_.append(chunk, size_t(n));
    return true;
}

int timeoutScale() {
    static const int scale = [] {
        const char* s = getenv("VORNIX_TIMEOUT_SCALE");
        const int v = s ? atoi(s) : 1;
        return v > 0 ? v : 1;
    }();
    return scale;
}

static int scaled(int timeoutMs) { return timeoutMs * timeoutScale(); }

std::string EngineProcess::readUntil(const std::string& expected, int timeoutMs, bool* found) {
    timeoutMs = scaled(timeoutMs);
    const long long deadline = monotonicMilliseconds() + timeoutMs;
    size_t at;
    // Buffered text is searched before any waiting. With "a\nmove e2e4\n" pending and "\nmove "
    // expected, "a\nmove " is returned and "e2e4\n" stays for the next read.
    while ((at = pending_.find(expected)) == std::string::npos) {
        const long long left = deadline - monotonicMilliseconds();
        if (left <= 0 || outputClosed_) break;
        readSome(int(left));
    }
    std::string result;
    if (at != std::string::npos) {
        result = pending_.substr(0, at + expected.size());
        pending_.erase(0, at + expected.size());
    } else {
        result.swap(pending_);
    }
    if (found) *found = at != std::string::npos;
    return result;
}

std::string EngineProcess::readToEnd(int timeoutMs, bool* closed) {
    timeoutMs = scaled(timeoutMs);
    const long long deadline = monotonicMilliseconds() + timeoutMs;
    while (!outputClosed_) {
        const long long left = deadline - monotonicMilliseconds();
        if (left <= 0) break;
        readSome(int(left));
    }
    if (closed) *closed = outputClosed_;
    std::string result;
    result.swap(pending_);
    return result;
}

// The deadline is set once and not renewed by output, so this takes the full time unless the
// output closes.
std::string EngineProcess::readFor(int quietMs) {
    quietMs = scaled(quietMs);
    const long long deadline = monotonicMilliseconds() + quietMs;
    while (!outputClosed_) {
        const long long left = deadline - monotonicMilliseconds();
        if (left <= 0) break;
        readSome(int(left));
    }
    std::string result;
    result.swap(pending_);
    return result;
}

bool EngineProcess::waitExit(int timeoutMs, int* exitStatus) {
    timeoutMs = scaled(timeoutMs);
    if (pid_ <= 0) return false;
    const long long deadline = monotonicMilliseconds() + timeoutMs;
    while (!reaped_) {
        const pid_t r = waitpid(pid_, &rawStatus_, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            break;
        }
        if (r < 0 && errno != EINTR) return false;
        if (monotonicMilliseconds() >= deadline) return false;
        // Keep the pipe drained so an engine blocked on a full pipe can still finish.
        if (!readSome(10)) usleep(2000);
    }
    // Death by a signal gives false and leaves exitStatus untouched.
    if (!WIFEXITED(rawStatus_)) return false;
    if (exitStatus) *exitStatus = WEXITSTATUS(rawStatus_);
    return true;
}

bool EngineProcess::interrupt() { return pid_ > 0 && !reaped_ && ::kill(pid_, SIGINT) == 0; }

void EngineProcess::kill() {
    // Once reaped, the process number may belong to another process.
    if (pid_ <= 0 || reaped_) return;
    ::kill(pid_, SIGKILL);
    while (waitpid(pid_, &rawStatus_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
}
