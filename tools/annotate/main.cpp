// vornix-annotate [OPTIONS] [FILE.pgn ...]: where did I go wrong? Every position of each game's
// main line is searched by a UCI engine, and the game is written back with each move's
// evaluation, the inaccuracies, mistakes and blunders marked with the engine's better line, and a
// summary per player. Standard input when no file is named, standard output unless --output.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "analysis/jobs.h"
#include "analysis/options.h"
#include "analysis/progress.h"
#include "annotate/annotate.h"

static int usage(FILE* to) {
    std::fprintf(to,
                 "usage: vornix-annotate [OPTIONS] [FILE.pgn ...]\n"
                 "Annotates every game of the files (standard input when none is named): each\n"
                 "move's evaluation, inaccuracies ($6), mistakes ($2) and blunders ($4) with the\n"
                 "engine's line, and a summary per player.\n"
                 "  --output FILE      write the games to FILE (default: standard output)\n"
                 "  --from MOVE        analyse from move number MOVE on (default 1)\n"
                 "  --chart DIR        write an SVG chart of each game's evaluation into DIR\n"
                 "  --shard K/N        only every N-th game, starting with the K-th (from 1)\n"
                 "%s"
                 "Exit status: 0 when every game was annotated whole, 1 when one was not, 2 when a\n"
                 "file could not be read or written.\n",
                 ANALYSIS_OPTIONS_HELP);
    return to == stderr ? 2 : 0;
}

struct InputGame {
    std::string file;  // as named on the command line, "-" for standard input
    PgnGame game;
    int number;        // 1 for the first game of all the input
};

static bool readWhole(const std::string& name, std::string& text) {
    std::ostringstream all;
    if (name == "-") {
        all << std::cin.rdbuf();
        text = all.str();
        return !std::cin.bad();
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    all << in.rdbuf();
    text = all.str();
    return !in.bad();
}

static bool readShard(const char* text, int& k, int& n) {
    char slash = 0;
    char rest = 0;
    return std::sscanf(text, "%d%c%d%c", &k, &slash, &n, &rest) == 3 && slash == '/' && n >= 1 &&
           k >= 1 && k <= n;
}

int main(int argc, char** argv) {
    AnalysisOptions options;
    options.engine.command = defaultEngineCommand();
    AnnotateSettings settings;
    std::string output, chartDir;
    int shardK = 1, shardN = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc;) {
        std::string error;
        const int shared = readAnalysisOption(options, argc, argv, i, error);
        if (shared < 0) {
            std::fprintf(stderr, "vornix-annotate: %s\n", error.c_str());
            return 2;
        }
        if (shared > 0) continue;
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vornix-annotate: %s needs a value\n", name);
                std::exit(2);
            }
            i += 2;
            return argv[i - 1];
        };
        if (arg == "--help" || arg == "-h") return usage(stdout);
        if (arg == "--output") output = value("--output");
        else if (arg == "--chart") chartDir = value("--chart");
        else if (arg == "--from") {
            const char* v = value("--from");
            char* end = nullptr;
            const long from = std::strtol(v, &end, 10);
            if (*v == '\0' || *end != '\0' || from < 1 || from > 10000) {
                std::fprintf(stderr, "vornix-annotate: --from needs a move number from 1, not '%s'\n", v);
                return 2;
            }
            settings.fromMove = int(from);
        } else if (arg == "--shard") {
            const char* v = value("--shard");
            if (!readShard(v, shardK, shardN)) {
                std::fprintf(stderr, "vornix-annotate: --shard needs K/N with 1 <= K <= N, not '%s'\n", v);
                return 2;
            }
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            std::fprintf(stderr, "vornix-annotate: unknown option '%s'\n", arg.c_str());
            return usage(stderr);
        } else {
            files.push_back(arg);
            ++i;
        }
    }
    if (files.empty()) files.push_back("-");
    settings.engine = options.engine;
    initAnalysisTables();

    int status = 0;
    std::vector<InputGame> games;
    int number = 0;
    for (const std::string& name : files) {
        std::string text;
        if (!readWhole(name, text)) {
            std::fprintf(stderr, "vornix-annotate: cannot read %s: %s\n", name.c_str(), std::strerror(errno));
            status = 2;
            continue;
        }
        for (PgnGame& g : readPgn(text)) {
            ++number;
            if ((number - 1) % shardN != shardK - 1) continue;
            games.push_back(InputGame{name == "-" ? "stdin" : name, std::move(g), number});
        }
    }
    if (!chartDir.empty()) {
        struct stat st;
        if (stat(chartDir.c_str(), &st) != 0 && mkdir(chartDir.c_str(), 0777) != 0) {
            std::fprintf(stderr, "vornix-annotate: cannot make %s: %s\n", chartDir.c_str(), std::strerror(errno));
            return 2;
        }
    }
    FILE* out = stdout;
    if (!output.empty()) {
        out = std::fopen(output.c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "vornix-annotate: cannot write %s: %s\n", output.c_str(), std::strerror(errno));
            return 2;
        }
    }

    long total = 0;
    for (const InputGame& g : games) total += positionsToSearch(g.game, settings.fromMove);
    ProgressBar bar;
    startProgress(bar, total, options.quiet);

    // Each game goes to the next free engine; the games are written in their order as they come.
    const int workers = options.jobs < int(games.size()) ? options.jobs : int(games.size());
    std::vector<EngineSlot> slots(workers > 0 ? workers : 1);
    std::vector<AnnotatedGame> done(games.size());
    std::vector<bool> finished(games.size(), false);
    size_t written = 0;
    std::mutex lock;
    bool anyBroken = false, writeFailed = false;
    auto flushDone = [&]() {
        while (written < games.size() && finished[written]) {
            AnnotatedGame& a = done[written];
            const InputGame& in = games[written];
            for (const std::string& m : a.messages) printAboveProgress(bar, in.file + ":" + m);
            if (!a.whole) anyBroken = true;
            if (std::fwrite(a.pgn.data(), 1, a.pgn.size(), out) != a.pgn.size()) writeFailed = true;
            std::fflush(out);
            if (!chartDir.empty() && !a.chart.empty()) {
                const std::string path = chartDir + "/game-" + std::to_string(in.number) + ".svg";
                std::ofstream file(path, std::ios::binary);
                file << a.chart;
                if (!file) {
                    printAboveProgress(bar, "vornix-annotate: cannot write " + path);
                    writeFailed = true;
                }
            }
            a = AnnotatedGame();
            ++written;
        }
    };
    runJobs(workers, int(games.size()), [&](int worker, int item) {
        AnnotatedGame a = annotateGame(games[item].game, settings, slots[worker],
                                       [&]() { addProgress(bar, 1); });
        std::lock_guard<std::mutex> hold(lock);
        done[item] = std::move(a);
        finished[item] = true;
        flushDone();
    });
    for (EngineSlot& s : slots)
        if (s.running) stopEngine(s.engine);
    endProgress(bar);
    if (out != stdout && std::fclose(out) != 0) writeFailed = true;
    if (writeFailed) status = 2;
    if (status == 0 && anyBroken) status = 1;
    return status;
}
