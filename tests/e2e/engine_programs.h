// The two engine programs every end-to-end test runs against, and whole-session helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/engine_process.h"

// Test suites over both programs: INSTANTIATE_TEST_SUITE_P(Programs, Suite, BothPrograms(),
// ProgramName).
inline auto BothPrograms() {
    return ::testing::Values(VORNIX64_PATH, VORNIX32_PATH);
}

// "vornix64" or "vornix32", the file name of the program, as the test's name suffix.
inline std::string ProgramName(const ::testing::TestParamInfo<const char*>& info) {
    std::string path = info.param;
    return path.substr(path.find_last_of('/') + 1);
}

struct SessionResult {
    std::string output;  // everything the engine printed
    bool exited;         // it exited by itself within the limit
    int exitStatus;
};

// Runs program in a fresh empty folder, writes input, closes its input and collects all output.
inline SessionResult runSession(const std::string& program, const std::string& input,
                                int timeoutMs = 30000) {
    TempDir dir;
    EngineProcess engine(program, dir.path());
    SessionResult r{"", false, -1};
    if (!engine.started()) return r;
    engine.send(input);
    engine.closeInput();
    r.output = engine.readToEnd(timeoutMs);
    r.exited = engine.waitExit(2000, &r.exitStatus);
    return r;
}

// The lines of text, without their line feeds; a last piece without a line feed counts as a line.
inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The text after the start-up banner (its four lines), or all of it if there is no such banner.
inline std::string afterBanner(const std::string& output) {
    size_t at = 0;
    for (int i = 0; i < 4 && at != std::string::npos; i++) {
        at = output.find('\n', at);
        if (at != std::string::npos) at++;
    }
    return at == std::string::npos ? output : output.substr(at);
}

// What "at once" may take, in milliseconds (times timeoutScale()), on a machine busy with other
// work: the reply to stop, ?, quit, isready or a ponder miss. The searches these tests end would
// otherwise run on for ever, or for many seconds: the bound tells them apart, not the machine's
// speed.
constexpr int AT_ONCE_MS = 2000;

constexpr const char* FEATURE_BLOCK =
    "feature myname=\"Vornix Tolm 0204 KW\"\n"
    "feature reuse=1\n"
    "feature setboard=1\n"
    "feature memory=1\n"
    "feature smp=1\n"
    "feature usermove=1\n"
    "feature san=0\n"
    "feature time=1\n"
    "feature debug=1\n"
    "feature analyze=1\n"
    "feature ping=1\n"
    "feature variants=\"normal,fischerandom\"\n"
    "feature done=1\n";

// One engine in xboard mode (no prompts) in a fresh empty folder, driven command by command.
class XboardSession {
public:
    explicit XboardSession(const std::string& program) : engine_(program, dir_.path()) {
        engine_.send("xboard\n");
        bool found = false;
        engine_.readUntil("feature done=0\n", 10000, &found);
        ok_ = engine_.started() && found;
    }

    bool ok() const { return ok_; }
    EngineProcess& engine() { return engine_; }
    const std::string& folder() const { return dir_.path(); }

    // Sends the lines and returns everything they print. A protover line sent after them marks the
    // end: its feature block is read and dropped. An empty result with ok() false means a timeout.
    std::string exchange(const std::string& lines, int timeoutMs = 60000) {
        engine_.send(lines + "protover 2\n");
        bool found = false;
        std::string out = engine_.readUntil(FEATURE_BLOCK, timeoutMs, &found);
        if (!found) {
            ok_ = false;
            return out;
        }
        return out.substr(0, out.size() - std::string(FEATURE_BLOCK).size());
    }

    // quit, and true when the engine then exits with status 0.
    bool quit() {
        engine_.send("quit\n");
        int status = -1;
        return engine_.waitExit(10000, &status) && status == 0;
    }

private:
    TempDir dir_;
    EngineProcess engine_;
    bool ok_ = false;
};
