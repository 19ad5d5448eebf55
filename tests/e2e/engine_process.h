// An engine program run as a child process over pipes, for the end-to-end tests.
// Every read has a time limit, so a hanging engine fails the test instead of stalling the run;
// the child is always killed when the EngineProcess goes away.
#pragma once

#include <sys/types.h>

#include <string>

// A fresh, empty working folder under the system's temporary folder, removed with its contents
// when the object goes away. No book.bin is found there unless a test puts one in.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Leaves the folder in place when the object goes away, for a look after a failure.
    void keep() { keep_ = true; }

private:
    std::string path_;
    bool keep_ = false;
};

class EngineProcess {
public:
    // Starts program with no arguments in workDir, its standard input and output on pipes.
    // Standard error is shared with the test, so crash messages show in the test log.
    EngineProcess(const std::string& program, const std::string& workDir);
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Writes text as it stands (add the line feeds yourself). False when the engine's input
    // is closed, for example because it has exited.
    bool send(const std::string& text);

    // Closes the engine's standard input: the engine sees the end of its input.
    void closeInput();

    // Reads until the output read so far (since the last consumed point) contains expected, or
    // the time limit passes, or the engine closes its output. Returns the text up to and including
    // expected (all of it when expected was not seen) and consumes it; found says whether it was seen.
    std::string readUntil(const std::string& expected, int timeoutMs, bool* found = nullptr);

    // Reads until the engine closes its output or the limit passes, and returns everything unread.
    std::string readToEnd(int timeoutMs, bool* closed = nullptr);

    // Reads whatever arrives within quietMs (the output of a command that prints little or nothing).
    std::string readFor(int quietMs);

    // Waits for the engine to exit; true with its status when it exited normally within the limit.
    bool waitExit(int timeoutMs, int* exitStatus);

    // Sends the interrupt signal, as interfaces do before the opponent's moves.
    bool interrupt();

    // Kills the engine (if still running) and reaps it.
    void kill();

private:
    // Reads what is available within timeoutMs into pending_; false on end of output or timeout.
    bool readSome(int timeoutMs);

    pid_t pid_ = -1;
    int toEngine_ = -1;
    int fromEngine_ = -1;
    bool outputClosed_ = false;
    bool reaped_ = false;
    int rawStatus_ = 0;
    std::string pending_;
};

// Time limits stretch by VORNIX_TIMEOUT_SCALE (1 when unset), for engines run under a slow
// wrapper: every read and wait here, and the tests' own limits on how soon a reply comes.
int timeoutScale();

// Milliseconds on a monotonic clock.
long long monotonicMilliseconds();

// The number of non-overlapping occurrences of needle in text.
int countOccurrences(const std::string& text, const std::string& needle);
