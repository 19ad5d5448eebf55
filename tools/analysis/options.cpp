#include "analysis/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

const char* const ANALYSIS_OPTIONS_HELP =
    "  --engine CMD       the UCI engine to run (default: vornix64 beside this program)\n"
    "  --threads T        the engine's Threads option\n"
    "  --hash MB          the engine's Hash option\n"
    "  --option NAME=VALUE  any other engine option (may be repeated)\n"
    "  --movetime MS      search each position MS milliseconds (default 1000)\n"
    "  --depth D          search each position to depth D instead\n"
    "  --nodes N          search each position N nodes instead (the same result on any machine)\n"
    "  --jobs N           run N engines at once, each on its own game or position (default 1)\n"
    "  --quiet            no progress bar (there is none either when standard error is no terminal)\n";

std::string defaultEngineCommand() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
        path[n] = '\0';
        std::string dir(path);
        const size_t slash = dir.rfind('/');
        if (slash != std::string::npos) {
            const std::string beside = dir.substr(0, slash + 1) + "vornix64";
            if (access(beside.c_str(), X_OK) == 0) return beside;
        }
    }
    return "build/vornix64";
}

static bool readNumber(const char* text, long long low, long long high, long long& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

int readAnalysisOption(AnalysisOptions& options, int argc, char** argv, int& i, std::string& error) {
    std::string name = argv[i];
    const char* value = nullptr;
    const size_t eq = name.find('=');
    bool inlineValue = false;
    if (name.compare(0, 2, "--") == 0 && eq != std::string::npos && name.compare(0, 8, "--option") != 0) {
        value = argv[i] + eq + 1;
        name.resize(eq);
        inlineValue = true;
    } else if (name.compare(0, 9, "--option=") == 0) {
        value = argv[i] + 9;
        name = "--option";
        inlineValue = true;
    }
    static const char* const Valued[] = {"--engine", "--threads", "--hash", "--option",
                                         "--movetime", "--depth", "--nodes", "--jobs"};
    bool valued = false;
    for (const char* v : Valued) valued = valued || name == v;
    if (name == "--quiet") {
        options.quiet = true;
        ++i;
        return 1;
    }
    if (!valued) return 0;
    if (!inlineValue) {
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return -1;
        }
        value = argv[i + 1];
        i += 2;
    } else {
        ++i;
    }
    long long v = 0;
    auto bad = [&](const char* what) {
        error = name + " needs " + what + ", not '" + value + "'";
        return -1;
    };
    if (name == "--engine") {
        if (*value == '\0') return bad("a command");
        options.engine.command = value;
    } else if (name == "--threads") {
        if (!readNumber(value, 1, 1024, v)) return bad("a number of threads from 1 to 1024");
        options.engine.threads = int(v);
    } else if (name == "--hash") {
        if (!readNumber(value, 1, 1 << 20, v)) return bad("a size in MB from 1");
        options.engine.hashMb = int(v);
    } else if (name == "--option") {
        const char* sep = std::strchr(value, '=');
        if (sep == nullptr || sep == value) return bad("NAME=VALUE");
        options.engine.options.emplace_back(std::string(value, sep), std::string(sep + 1));
    } else if (name == "--movetime") {
        if (!readNumber(value, 1, LONG_MAX / 2, v)) return bad("a time in milliseconds from 1");
        options.engine.budget.movetimeMs = long(v);
    } else if (name == "--depth") {
        if (!readNumber(value, 1, 200, v)) return bad("a depth from 1 to 200");
        options.engine.budget.depth = int(v);
    } else if (name == "--nodes") {
        if (!readNumber(value, 1, LLONG_MAX / 2, v)) return bad("a number of nodes from 1");
        options.engine.budget.nodes = v;
    } else if (name == "--jobs") {
        if (!readNumber(value, 1, 256, v)) return bad("a number of jobs from 1 to 256");
        options.jobs = int(v);
    }
    return 1;
}
