// vornix-epd: runs test suites in EPD on one or more UCI engines and tells which positions each
// solves, and when it found the solution.
//
//   vornix-epd [OPTIONS] SUITE.epd ...
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/board.h"
#include "analysis/engine.h"
#include "analysis/epd.h"
#include "analysis/jobs.h"
#include "analysis/options.h"
#include "analysis/progress.h"
#include "analysis/san.h"

namespace {

const char* const USAGE_HEAD =
    "usage: vornix-epd [OPTIONS] SUITE.epd ...\n"
    "Runs each position of the suites on the engine and tells which it solves: the move at the\n"
    "budget is one of bm and none of am, or for dm N a mate in N or fewer is shown.\n";
const char* const USAGE_TAIL =
    "  --engine may be given more than once: the suites run on each engine side by side. --threads,\n"
    "  --hash and --option after an --engine are for that engine, before any --engine for all.\n"
    "  --tsv FILE         the results, a line per position and engine, tab-separated\n"
    "  --annotate FILE    the suites written back with the first engine's acd, acn, acs, ce and pv\n";

struct PositionEntry {
    std::string file;
    int line = 0;
    std::string id;
    EpdRecord record;
    GameBoard board;
    std::vector<Move> best, avoid;
    int mateIn = 0;        // dm, 0 for none
    std::string expected;  // "bm Qg6", "am Kf2", "dm 3"
};

struct Outcome {
    bool failed = false;  // the engine died or stopped answering, twice
    EngineAnswer answer;  // the last report and the move
    std::vector<EngineAnswer> lines;  // each scored info line of the first line, in turn
    long wallMs = 0;
    bool solved = false;
    int foundLine = -1;  // the first line from which the move stayed a solving one
};

struct Lane {
    EngineConfig config;
    std::string label;
    std::vector<Outcome> outcomes;
    std::vector<char> done;
    std::string name;
    std::string startError;
};

std::vector<PositionEntry> Positions;
std::vector<Lane> Lanes;
std::mutex Lock;
std::condition_variable Changed;
std::vector<std::string> Warnings;

std::string whereOf(const PositionEntry& p) {
    return p.file + ":" + std::to_string(p.line) + " (" + p.id + ")";
}

bool moveIn(const GameBoard& board, const std::vector<Move>& moves, const std::string& coordinate) {
    for (Move m : moves)
        if (moveToUci(board, m) == coordinate) return true;
    return false;
}

// The move is one of bm (when there are any) and none of am.
bool movesSolve(const PositionEntry& p, const std::string& move) {
    return (p.best.empty() || moveIn(p.board, p.best, move)) && !moveIn(p.board, p.avoid, move);
}

bool mateSolves(const PositionEntry& p, const EngineAnswer& a) {
    return p.mateIn == 0 || (a.hasScore && a.score.mate && a.score.value > 0 && a.score.value <= p.mateIn);
}

bool lineSolves(const PositionEntry& p, const EngineAnswer& a) {
    return mateSolves(p, a) && !a.pv.empty() && movesSolve(p, a.pv[0]);
}

void judge(const PositionEntry& p, Outcome& o) {
    o.solved = false;
    o.foundLine = -1;
    if (o.failed || !movesSolve(p, o.answer.bestMove)) return;
    if (o.lines.empty()) {
        o.solved = p.mateIn == 0;
        return;
    }
    if (!mateSolves(p, o.lines.back())) return;
    o.solved = true;
    for (int i = int(o.lines.size()) - 1; i >= 0 && lineSolves(p, o.lines[size_t(i)]); --i) o.foundLine = i;
}

// One search; false when the engine died or did not answer.
bool searchOnce(UciEngine& engine, const EngineConfig& config, const PositionEntry& p, Outcome& o) {
    std::vector<std::string> info;
    if (!setEngineChess960(engine, p.board.chess960) || !startEngineGame(engine)) return false;
    const long long start = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch()).count();
    if (!searchPosition(engine, boardFen(p.board), {}, config.budget, o.answer, &info)) return false;
    o.wallMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch()).count() - start);
    o.lines.clear();
    // Lines with a score that is not a bound, of the first line; the others are the search's trials.
    for (const std::string& line : info) {
        EngineAnswer a;
        readInfoLine(line, a);
        if (a.hasScore && !a.pv.empty()) o.lines.push_back(a);
    }
    return true;
}

void runLane(size_t laneIndex, int jobs) {
    Lane& lane = Lanes[laneIndex];
    std::vector<UciEngine> engines(static_cast<size_t>(jobs));
    std::vector<char> alive(size_t(jobs), 0), tried(size_t(jobs), 0);
    auto start = [&](int worker) {
        UciEngine& e = engines[size_t(worker)];
        alive[size_t(worker)] = startEngine(e, lane.config);
        std::lock_guard<std::mutex> hold(Lock);
        if (alive[size_t(worker)] && lane.name.empty()) lane.name = e.name;
        if (!alive[size_t(worker)] && lane.startError.empty()) lane.startError = e.lastError;
    };
    runJobs(jobs, int(Positions.size()), [&](int worker, int item) {
        if (!tried[size_t(worker)]) {
            tried[size_t(worker)] = 1;
            start(worker);
        }
        const PositionEntry& p = Positions[size_t(item)];
        Outcome o;
        bool ok = alive[size_t(worker)] && searchOnce(engines[size_t(worker)], lane.config, p, o);
        if (!ok) {
            // Once more with a fresh process; the position is named either way.
            const std::string why = engines[size_t(worker)].lastError;
            if (alive[size_t(worker)]) stopEngine(engines[size_t(worker)]);
            start(worker);
            ok = alive[size_t(worker)] && searchOnce(engines[size_t(worker)], lane.config, p, o);
            o.failed = !ok;
            std::lock_guard<std::mutex> hold(Lock);
            Warnings.push_back("vornix-epd: " + lane.config.command + " gave no answer at " + whereOf(p) +
                               (why.empty() ? "" : ": " + why) + (ok ? "; restarted" : ""));
        }
        judge(p, o);
        std::lock_guard<std::mutex> hold(Lock);
        lane.outcomes[size_t(item)] = std::move(o);
        lane.done[size_t(item)] = 1;
        Changed.notify_all();
    });
    for (int w = 0; w < jobs; ++w)
        if (alive[size_t(w)]) stopEngine(engines[size_t(w)]);
}

std::string scoreText(const EngineAnswer* a) {
    if (!a || !a->hasScore) return "-";
    char text[32];
    if (a->score.mate)
        std::snprintf(text, sizeof text, "#%d", a->score.value);
    else
        std::snprintf(text, sizeof text, "%+.2f", a->score.value / 100.0);
    return text;
}

const EngineAnswer* lastLine(const Outcome& o) { return o.lines.empty() ? nullptr : &o.lines.back(); }

std::string sanOrRaw(const PositionEntry& p, const std::string& coordinate) {
    GameBoard b = p.board;
    const Move m = uciToMove(b, coordinate);
    return m ? sanText(b, m) : (coordinate.empty() ? "-" : coordinate);
}

std::string seconds(long ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ms / 1000.0);
    return text;
}

long foundMs(const Outcome& o) { return o.foundLine >= 0 ? o.lines[size_t(o.foundLine)].timeMs : o.wallMs; }

// "solved  Qg6  #2  found 0.02 s, depth 2, 512 nodes" or "missed  Kf2  +0.12  (bm Rxb2)"; with
// several engines a short cell: "Qg6 0.02s" or "-- Kf2".
std::string resultText(const PositionEntry& p, const Outcome& o, bool shortForm) {
    if (o.failed) return shortForm ? "failed" : "failed  (the engine gave no answer)";
    const std::string move = sanOrRaw(p, o.answer.bestMove);
    if (shortForm) return o.solved ? move + " " + seconds(foundMs(o)) + "s" : "-- " + move;
    std::string text = std::string(o.solved ? "solved" : "missed") + "  " + move + "  " + scoreText(lastLine(o));
    if (o.solved && o.foundLine >= 0) {
        const EngineAnswer& f = o.lines[size_t(o.foundLine)];
        text += "  found " + seconds(f.timeMs) + " s, depth " + std::to_string(f.depth) + ", " +
                std::to_string(f.nodes) + " nodes";
    } else if (!o.solved) {
        text += "  (" + p.expected + ")";
    }
    return text;
}

int toInt(const std::string& s) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    return end != s.c_str() && *end == '\0' && v > 0 && v < 100000 ? int(v) : 0;
}

// Each line of each suite as written, with the index of its position, or -1 where it is none.
using SuiteLines = std::vector<std::vector<std::pair<std::string, int>>>;

// Reads the suites; bad lines are told on standard error and counted. False when a file cannot be
// read.
bool readSuites(const std::vector<std::string>& files, int& skipped, SuiteLines& lines) {
    for (const std::string& file : files) {
        std::ifstream in(file);
        struct stat info;
        if (!in || stat(file.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
            std::fprintf(stderr, "vornix-epd: cannot read %s\n", file.c_str());
            return false;
        }
        lines.emplace_back();
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            lines.back().push_back({text, -1});
            if (text.find_first_not_of(" \t") == std::string::npos) continue;
            auto bad = [&](const std::string& why) {
                std::fprintf(stderr, "%s:%d: %s; line skipped\n", file.c_str(), number, why.c_str());
                ++skipped;
            };
            PositionEntry p;
            p.file = file;
            p.line = number;
            std::string why;
            if (!readEpd(text, p.record, why)) {
                bad(why);
                continue;
            }
            std::string fen = p.record.fen;
            const EpdOperation* hmvc = findOperation(p.record, "hmvc");
            const EpdOperation* fmvn = findOperation(p.record, "fmvn");
            fen += " " + std::to_string(hmvc && hmvc->operands.size() == 1 ? toInt(hmvc->operands[0]) : 0);
            const int number6 = fmvn && fmvn->operands.size() == 1 ? toInt(fmvn->operands[0]) : 0;
            fen += " " + std::to_string(number6 > 0 ? number6 : 1);
            if (!setupBoard(p.board, fen.c_str())) {
                bad("not a position: " + p.record.fen);
                continue;
            }
            bool ok = true;
            for (const char* opcode : {"bm", "am"}) {
                const EpdOperation* op = findOperation(p.record, opcode);
                if (!op || !ok) continue;
                if (op->operands.empty()) {
                    bad(std::string(opcode) + " names no move");
                    ok = false;
                    continue;
                }
                for (const std::string& moveText : op->operands) {
                    Move m = 0;
                    const SanStatus status = readSan(p.board, moveText, m);
                    if (status != SanStatus::OK) {
                        bad(std::string(opcode) + " " + moveText +
                            (status == SanStatus::UNREADABLE  ? " is not a move"
                             : status == SanStatus::AMBIGUOUS ? " fits more than one move here"
                                                              : " is not a legal move here"));
                        ok = false;
                        break;
                    }
                    (opcode[0] == 'b' ? p.best : p.avoid).push_back(m);
                }
                if (!ok) continue;
                if (!p.expected.empty()) p.expected += ", ";
                p.expected += opcode;
                for (const std::string& t : op->operands) p.expected += " " + t;
            }
            if (!ok) continue;
            if (const EpdOperation* dm = findOperation(p.record, "dm")) {
                p.mateIn = dm->operands.size() == 1 ? toInt(dm->operands[0]) : 0;
                if (p.mateIn <= 0) {
                    bad("dm needs a number of moves, at least 1");
                    continue;
                }
                if (!p.expected.empty()) p.expected += ", ";
                p.expected += "dm " + std::to_string(p.mateIn);
            }
            if (p.best.empty() && p.avoid.empty() && p.mateIn == 0) {
                bad("no bm, am or dm to solve");
                continue;
            }
            Move list[MAX_MOVES];
            if (legalMoves(p.board, list) == 0) {
                bad("the side to move has no legal move");
                continue;
            }
            const EpdOperation* id = findOperation(p.record, "id");
            p.id = id && !id->operands.empty() ? id->operands[0] : file + ":" + std::to_string(number);
            lines.back().back().second = int(Positions.size());
            Positions.push_back(p);
        }
    }
    return true;
}

// EPD's ce for a mate: 32767 less the plies to it, negative for the side mated.
int centipawnsOf(const EngineAnswer& a) {
    if (!a.score.mate) return a.score.value;
    return a.score.value > 0 ? 32767 - (2 * a.score.value - 1) : -(32767 + 2 * a.score.value);
}

bool writeAnnotated(const std::string& path, const SuiteLines& lines) {
    std::ofstream out(path);
    if (!out) return false;
    const Lane& lane = Lanes[0];
    for (const auto& file : lines) {
        for (const auto& entry : file) {
            const Outcome* o = entry.second < 0 ? nullptr : &lane.outcomes[size_t(entry.second)];
            const EngineAnswer* last = o ? lastLine(*o) : nullptr;
            if (!last || o->failed) {
                out << entry.first << "\n";
                continue;
            }
            const PositionEntry& p = Positions[size_t(entry.second)];
            EpdRecord r = p.record;
            setOperation(r, {"acd", {std::to_string(last->depth)}, {false}});
            setOperation(r, {"acn", {std::to_string(last->nodes)}, {false}});
            setOperation(r, {"acs", {std::to_string((o->wallMs + 500) / 1000)}, {false}});
            setOperation(r, {"ce", {std::to_string(centipawnsOf(*last))}, {false}});
            EpdOperation pv{"pv", {}, {}};
            GameBoard b = p.board;
            for (const std::string& text : last->pv) {
                const Move m = uciToMove(b, text);
                if (!m) break;
                pv.operands.push_back(sanText(b, m));
                pv.quoted.push_back(false);
                playMove(b, m);
            }
            if (!pv.operands.empty()) setOperation(r, pv);
            out << writeEpd(r) << "\n";
        }
    }
    return bool(out);
}

bool writeTsv(const std::string& path) {
    std::ofstream out(path);
    if (!out) return false;
    out << "file\tline\tid\tengine\tresult\tmove\tscore\tdepth\tnodes\ttime_ms\tfound_ms\tfound_depth\t"
           "found_nodes\texpected\n";
    for (const Lane& lane : Lanes) {
        for (size_t i = 0; i < Positions.size(); ++i) {
            const PositionEntry& p = Positions[i];
            const Outcome& o = lane.outcomes[i];
            const EngineAnswer* last = lastLine(o);
            out << p.file << "\t" << p.line << "\t" << p.id << "\t" << lane.label << "\t"
                << (o.failed ? "failed" : o.solved ? "solved" : "missed") << "\t"
                << sanOrRaw(p, o.answer.bestMove) << "\t" << scoreText(last) << "\t" << (last ? last->depth : 0)
                << "\t" << (last ? last->nodes : 0) << "\t" << o.wallMs << "\t";
            if (o.solved && o.foundLine >= 0) {
                const EngineAnswer& f = o.lines[size_t(o.foundLine)];
                out << f.timeMs << "\t" << f.depth << "\t" << f.nodes;
            } else {
                out << "\t\t";
            }
            out << "\t" << p.expected << "\n";
        }
    }
    return bool(out);
}

void usage(FILE* to) { std::fprintf(to, "%s%s%s", USAGE_HEAD, ANALYSIS_OPTIONS_HELP, USAGE_TAIL); }

}  // namespace

int main(int argc, char** argv) {
    initAnalysisTables();

    // The options before any --engine are for all engines; --threads, --hash and --option after
    // one are for it alone. The budget, --jobs and --quiet are the run's.
    AnalysisOptions common;
    std::vector<AnalysisOptions> engines;
    std::vector<std::string> files;
    std::string tsvPath, annotatePath;
    for (int i = 1; i < argc;) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
        if ((a == "--tsv" || a == "--annotate") && i + 1 < argc) {
            (a == "--tsv" ? tsvPath : annotatePath) = argv[i + 1];
            i += 2;
            continue;
        }
        const bool forOne = a.compare(0, 8, "--engine") == 0 || a.compare(0, 9, "--threads") == 0 ||
                            a.compare(0, 6, "--hash") == 0 || a.compare(0, 8, "--option") == 0;
        if (a.compare(0, 8, "--engine") == 0) engines.push_back(common);
        AnalysisOptions& target = forOne && !engines.empty() ? engines.back() : common;
        std::string error;
        const int got = readAnalysisOption(target, argc, argv, i, error);
        if (got < 0 || (got == 0 && a.size() > 1 && a[0] == '-')) {
            std::fprintf(stderr, "vornix-epd: %s\n", got < 0 ? error.c_str() : ("unknown option " + a).c_str());
            usage(stderr);
            return 2;
        }
        if (got == 0) {
            files.push_back(a);
            ++i;
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "vornix-epd: no suite given\n");
        usage(stderr);
        return 2;
    }
    if (engines.empty()) {
        engines.push_back(common);
        engines.back().engine.command = defaultEngineCommand();
    }
    for (AnalysisOptions& e : engines) {
        Lane lane;
        lane.config = e.engine;
        lane.config.budget = common.engine.budget;
        Lanes.push_back(lane);
    }

    int skipped = 0;
    SuiteLines lines;
    if (!readSuites(files, skipped, lines)) return 2;
    for (Lane& l : Lanes) {
        l.outcomes.resize(Positions.size());
        l.done.assign(Positions.size(), 0);
    }

    ProgressBar bar;
    startProgress(bar, long(Positions.size() * Lanes.size()), common.quiet);
    const int jobs = std::max(1, std::min(common.jobs, int(Positions.size())));
    std::vector<std::thread> lanes;
    for (size_t e = 0; e < Lanes.size(); ++e) lanes.emplace_back(runLane, e, jobs);

    auto labelLanes = [&]() {
        for (Lane& l : Lanes) {
            if (!l.label.empty()) continue;
            l.label = l.name.empty() ? l.config.command : l.name;
            if (l.config.threads > 1) l.label += " (" + std::to_string(l.config.threads) + " threads)";
        }
    };
    // The lines in the suites' order, each once every engine has done its position.
    const bool several = Lanes.size() > 1;
    int idWidth = 8;
    for (const PositionEntry& p : Positions) idWidth = std::max(idWidth, std::min(40, int(p.id.size())));
    size_t printed = 0;
    long counted = 0;
    {
        std::unique_lock<std::mutex> hold(Lock);
        for (;;) {
            size_t ready = printed;
            while (ready < Positions.size() &&
                   std::all_of(Lanes.begin(), Lanes.end(), [&](const Lane& l) { return l.done[ready] != 0; }))
                ++ready;
            long done = 0;
            for (const Lane& l : Lanes)
                for (char d : l.done) done += d;
            const bool printing = ready > printed || !Warnings.empty();
            if (printing && bar.shown) {
                std::lock_guard<std::mutex> clear(bar.lock);
                std::fprintf(stderr, "\r%*s\r", 78, "");
            }
            for (const std::string& w : Warnings) std::fprintf(stderr, "%s\n", w.c_str());
            Warnings.clear();
            if (printed == 0 && ready > 0 && several) {
                labelLanes();
                int cell = 14;
                for (const Lane& l : Lanes) cell = std::max(cell, int(l.label.size()));
                std::printf("%-*s", idWidth, "position");
                for (const Lane& l : Lanes) std::printf("  %-*s", cell, l.label.c_str());
                std::printf("\n");
            }
            int cell = 14;
            for (const Lane& l : Lanes) cell = std::max(cell, int(l.label.size()));
            for (; printed < ready; ++printed) {
                const PositionEntry& p = Positions[printed];
                std::printf("%-*s", idWidth, p.id.c_str());
                if (several) {
                    for (const Lane& l : Lanes) std::printf("  %-*s", cell, resultText(p, l.outcomes[printed], true).c_str());
                } else {
                    std::printf("  %s", resultText(p, Lanes[0].outcomes[printed], false).c_str());
                }
                std::printf("\n");
            }
            std::fflush(stdout);
            if (done > counted || printing) {
                // The bar again under the lines, with what was done since.
                hold.unlock();
                addProgress(bar, done - counted);
                hold.lock();
                counted = done;
            }
            if (printed == Positions.size() && done == long(bar.total)) break;
            Changed.wait_for(hold, std::chrono::milliseconds(500));
        }
    }
    for (std::thread& t : lanes) t.join();
    endProgress(bar);
    for (const std::string& w : Warnings) std::fprintf(stderr, "%s\n", w.c_str());
    labelLanes();

    bool anyFailed = false;
    for (const Lane& l : Lanes) {
        if (!l.startError.empty()) std::fprintf(stderr, "vornix-epd: %s\n", l.startError.c_str());
        int solved = 0, failed = 0;
        long found = 0;
        for (const Outcome& o : l.outcomes) {
            failed += o.failed;
            if (!o.solved) continue;
            ++solved;
            found += foundMs(o);
        }
        anyFailed = anyFailed || failed > 0;
        if (several) std::printf("%s: ", l.label.c_str());
        std::printf("solved %d of %zu", solved, Positions.size());
        if (solved) std::printf(", found in %.1f s in all", found / 1000.0);
        if (failed) std::printf(", %d without an answer", failed);
        std::printf("\n");
    }
    if (skipped) std::printf("skipped: %d line%s not read\n", skipped, skipped == 1 ? "" : "s");
    std::fflush(stdout);
    if (!tsvPath.empty() && !writeTsv(tsvPath)) {
        std::fprintf(stderr, "vornix-epd: cannot write %s\n", tsvPath.c_str());
        return 2;
    }
    if (!annotatePath.empty() && !writeAnnotated(annotatePath, lines)) {
        std::fprintf(stderr, "vornix-epd: cannot write %s\n", annotatePath.c_str());
        return 2;
    }
    return skipped || anyFailed ? 1 : 0;
}
