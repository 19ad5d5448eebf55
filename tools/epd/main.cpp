// vornix-epd: runs test suites in EPD on one or more UCI engines and tells which positions each
// solves, and when it found the solution.
//
//   vornix-epd [OPTIONS] SUITE.epd ...
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "engine.h"
#include "epd.h"
#include "notation.h"

namespace {

const char* const USAGE =
    "usage: vornix-epd [OPTIONS] SUITE.epd ...\n"
    "Runs each position of the suites on the engine and tells which it solves: the move at the\n"
    "budget is one of bm and none of am, or for dm N a mate in N or fewer is shown.\n"
    "  --engine CMD        a UCI engine (default: vornix64 beside this program); give it more than\n"
    "                      once to run the suite on several engines side by side. --threads, --hash\n"
    "                      and --option after an --engine are for that engine, before any for all\n"
    "  --threads T         the engine's Threads\n"
    "  --hash MB           the engine's Hash\n"
    "  --option NAME=VALUE any other option of the engine (more than once)\n"
    "  --movetime MS       the time for each position (default 1000)\n"
    "  --depth D           search each position to depth D\n"
    "  --nodes N           search each position for N nodes\n"
    "  --jobs N            N processes of each engine at once, each on its own position (default 1)\n"
    "  --tsv FILE          the results, a line per position and engine, tab-separated\n"
    "  --annotate FILE     the suites written back with acd, acn, acs, ce and pv (first engine's)\n"
    "  --quiet             no progress bar\n";

struct EngineSpec {
    std::string command;
    std::vector<std::pair<std::string, std::string>> options;
    int threads = 0;  // 0: the engine's default
    std::string label;
};

struct PositionEntry {
    std::string file;
    int line;
    std::string id;
    EpdRecord record;
    BoardRecord board;
    std::vector<Move> best, avoid;
    int mateIn;  // dm, 0 for none
    std::string expected;  // "bm Qg6", "am Kf2", "dm 3"
};

// One info line of the engine's first line (multipv 1).
struct InfoSample {
    int depth = 0;
    bool mate = false;
    int score = 0;  // centipawns, or moves to mate, for the side to move
    bool upperBound = false;
    long long nodes = 0;
    long long timeMs = -1;
    std::vector<std::string> pv;
};

struct Outcome {
    bool ran = false;
    bool failed = false;  // the engine died or stopped answering, twice
    std::string bestMove;  // coordinate form
    std::vector<InfoSample> lines;
    long long wallMs = 0;
    bool solved = false;
    int foundLine = -1;  // the first line from which the move stayed a solving one
};

struct Budget {
    long long movetime = -1, depth = -1, nodes = -1;
};

std::vector<EngineSpec> Engines;
std::vector<PositionEntry> Positions;
Budget TheBudget;
int Jobs = 1;

std::string defaultEngine() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = 0;
        std::string dir(self);
        dir = dir.substr(0, dir.rfind('/'));
        const std::string beside = dir + "/vornix64";
        if (access(beside.c_str(), X_OK) == 0) return beside;
    }
    return "build/vornix64";
}

bool readNumber(const char* text, long long low, long long& value) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno || end == text || *end || v < low) return false;
    value = v;
    return true;
}

int toInt(const std::string& s, int fallback) {
    long long v = 0;
    return readNumber(s.c_str(), -1000000000LL, v) ? int(v) : fallback;
}

// Reads "info ..." into sample; false for lines without a score and a pv of the first line.
bool readInfo(const std::string& line, InfoSample& s) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) w.push_back(line.substr(start, i - start));
    }
    if (w.empty() || w[0] != "info") return false;
    bool scored = false;
    for (size_t k = 1; k < w.size(); ++k) {
        const std::string& key = w[k];
        const bool more = k + 1 < w.size();
        if (key == "string") return false;
        if (key == "depth" && more) s.depth = toInt(w[++k], 0);
        else if (key == "multipv" && more) {
            if (toInt(w[++k], 1) != 1) return false;
        } else if (key == "score" && k + 2 < w.size()) {
            s.mate = w[k + 1] == "mate";
            if (!s.mate && w[k + 1] != "cp") return false;
            s.score = toInt(w[k + 2], 0);
            scored = true;
            k += 2;
        } else if (key == "upperbound") s.upperBound = true;
        else if (key == "nodes" && more) s.nodes = std::atoll(w[++k].c_str());
        else if (key == "time" && more) s.timeMs = std::atoll(w[++k].c_str());
        else if (key == "pv") {
            s.pv.assign(w.begin() + long(k) + 1, w.end());
            break;
        }
    }
    return scored && !s.pv.empty();
}

std::string goCommand() {
    std::string go = "go";
    if (TheBudget.depth >= 0) go += " depth " + std::to_string(TheBudget.depth);
    if (TheBudget.nodes >= 0) go += " nodes " + std::to_string(TheBudget.nodes);
    if (TheBudget.movetime >= 0 || (TheBudget.depth < 0 && TheBudget.nodes < 0))
        go += " movetime " + std::to_string(TheBudget.movetime >= 0 ? TheBudget.movetime : 1000);
    return go;
}

// How long to wait for bestmove before the engine is taken as stopped.
int answerTimeoutMs() {
    if (TheBudget.depth < 0 && TheBudget.nodes < 0) {
        const long long t = TheBudget.movetime >= 0 ? TheBudget.movetime : 1000;
        return int(std::min<long long>(2 * t + 10000, 1LL << 30));
    }
    return 3600 * 1000;
}

// One search of the position; false when the engine died or did not answer.
bool searchOnce(UciChild& child, const PositionEntry& p, Outcome& out) {
    out.lines.clear();
    sendLine(child, "ucinewgame");
    sendLine(child, "position fen " + p.record.fen + " 0 " + std::to_string(p.board.fullMove));
    sendLine(child, "isready");
    std::string line;
    for (;;) {
        if (readLine(child, line, 30000) <= 0) return false;
        if (line == "readyok") break;
    }
    const long long start = clockMs();
    sendLine(child, goCommand());
    const long long deadline = start + answerTimeoutMs();
    bool stopSent = false;
    for (;;) {
        const long long left = deadline - clockMs();
        const int got = readLine(child, line, int(std::max(0LL, left)));
        if (got < 0) return false;
        if (got == 0) {
            if (stopSent) return false;
            // A last chance: stop, and the answer within a few seconds.
            sendLine(child, "stop");
            stopSent = true;
            continue;
        }
        if (line.rfind("bestmove", 0) == 0) {
            const size_t s = line.find_first_not_of(' ', 8);
            out.bestMove = s == std::string::npos ? "" : line.substr(s, line.find(' ', s) - s);
            out.wallMs = clockMs() - start;
            return true;
        }
        InfoSample sample;
        if (readInfo(line, sample)) {
            if (sample.timeMs < 0) sample.timeMs = clockMs() - start;
            out.lines.push_back(sample);
        }
    }
}

bool moveIn(const std::vector<Move>& moves, const std::string& coordinate) {
    for (Move m : moves)
        if (coordinateOf(m) == coordinate) return true;
    return false;
}

// The move is one of bm (when there are any) and none of am.
bool movesSolve(const PositionEntry& p, const std::string& move) {
    if (p.best.empty() && p.avoid.empty()) return true;
    return (p.best.empty() || moveIn(p.best, move)) && !moveIn(p.avoid, move);
}

bool lineSolves(const PositionEntry& p, const InfoSample& s) {
    if (p.mateIn > 0 && !(s.mate && s.score > 0 && s.score <= p.mateIn)) return false;
    return movesSolve(p, s.pv[0]);
}

void judge(const PositionEntry& p, Outcome& out) {
    out.solved = false;
    out.foundLine = -1;
    if (out.failed) return;
    // Lines that only bound the score from above are the search's trials, not its choice.
    std::vector<int> kept;
    for (int i = 0; i < int(out.lines.size()); ++i)
        if (!out.lines[i].upperBound) kept.push_back(i);
    if (kept.empty()) {
        out.solved = p.mateIn == 0 && movesSolve(p, out.bestMove);
        return;
    }
    const InfoSample& last = out.lines[kept.back()];
    if (p.mateIn > 0 && !(last.mate && last.score > 0 && last.score <= p.mateIn)) return;
    if (!movesSolve(p, out.bestMove)) return;
    out.solved = true;
    int found = kept.back();
    for (int k = int(kept.size()) - 1; k >= 0 && lineSolves(p, out.lines[kept[k]]); --k) found = kept[k];
    if (!lineSolves(p, last)) found = -1;
    out.foundLine = found;
}

// The work of one engine: its positions handed out to Jobs processes.
struct Lane {
    std::atomic<int> next{0};
    std::vector<Outcome> outcomes;
    std::vector<char> done;
    std::string name;
    std::string startError;
};

std::mutex Lock;
std::condition_variable Changed;
std::vector<Lane*> Lanes;
std::vector<std::string> Warnings;

void warn(const std::string& text) {
    std::lock_guard<std::mutex> hold(Lock);
    Warnings.push_back(text);
}

std::string whereOf(const PositionEntry& p) {
    return p.file + ":" + std::to_string(p.line) + " (" + p.id + ")";
}

void runWorker(int engineIndex) {
    Lane& lane = *Lanes[size_t(engineIndex)];
    const EngineSpec& spec = Engines[size_t(engineIndex)];
    UciChild child;
    std::string why;
    bool alive = startEngine(child, spec.command, spec.options, 30000, why);
    if (!alive) {
        std::lock_guard<std::mutex> hold(Lock);
        if (lane.startError.empty()) lane.startError = why;
    } else {
        std::lock_guard<std::mutex> hold(Lock);
        if (lane.name.empty()) lane.name = child.name;
    }
    for (;;) {
        const int i = lane.next.fetch_add(1);
        if (i >= int(Positions.size())) break;
        const PositionEntry& p = Positions[size_t(i)];
        Outcome out;
        out.ran = true;
        bool ok = alive && searchOnce(child, p, out);
        if (!ok) {
            // Once more with a fresh process.
            if (alive) stopEngine(child);
            alive = startEngine(child, spec.command, spec.options, 30000, why);
            ok = alive && searchOnce(child, p, out);
            if (!ok) {
                out.failed = true;
                warn("vornix-epd: " + spec.command + " gave no answer at " + whereOf(p) +
                     (alive ? "" : ": " + why));
                if (alive) stopEngine(child);
                alive = startEngine(child, spec.command, spec.options, 30000, why);
            }
        }
        judge(p, out);
        std::lock_guard<std::mutex> hold(Lock);
        lane.outcomes[size_t(i)] = std::move(out);
        lane.done[size_t(i)] = 1;
        Changed.notify_all();
    }
    if (alive) stopEngine(child);
}

std::string scoreText(const InfoSample* s) {
    if (!s) return "-";
    char text[32];
    if (s->mate)
        std::snprintf(text, sizeof text, "#%d", s->score);
    else
        std::snprintf(text, sizeof text, "%+.2f", s->score / 100.0);
    return text;
}

const InfoSample* lastLine(const Outcome& o) {
    for (int i = int(o.lines.size()) - 1; i >= 0; --i)
        if (!o.lines[size_t(i)].upperBound) return &o.lines[size_t(i)];
    return o.lines.empty() ? nullptr : &o.lines.back();
}

std::string sanOrRaw(const PositionEntry& p, const std::string& coordinate) {
    BoardRecord b = p.board;
    const Move m = moveFromText(b, coordinate);
    return m ? sanOf(b, m) : (coordinate.empty() ? "-" : coordinate);
}

std::string seconds(long long ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ms / 1000.0);
    return text;
}

// "solved  Qg6  #2  found 0.02 s, depth 2, 512 nodes" or "missed  Kf2  +0.12"; with several
// engines a short cell.
std::string resultText(const PositionEntry& p, const Outcome& o, bool shortForm) {
    if (o.failed) return shortForm ? "failed" : "failed  (the engine gave no answer)";
    const std::string move = sanOrRaw(p, o.bestMove);
    const InfoSample* last = lastLine(o);
    if (shortForm) {
        if (!o.solved) return "-- " + move;
        const long long t = o.foundLine >= 0 ? o.lines[size_t(o.foundLine)].timeMs : o.wallMs;
        return move + " " + seconds(t) + "s";
    }
    std::string text = std::string(o.solved ? "solved" : "missed") + "  " + move + "  " + scoreText(last);
    if (o.solved && o.foundLine >= 0) {
        const InfoSample& f = o.lines[size_t(o.foundLine)];
        text += "  found " + seconds(f.timeMs) + " s, depth " + std::to_string(f.depth) + ", " +
                std::to_string(f.nodes) + " nodes";
    } else if (!o.solved) {
        text += "  (" + p.expected + ")";
    }
    return text;
}

void progress(int done, int total, long long started, bool show) {
    if (!show) return;
    const int width = 30;
    const int filled = total ? done * width / total : width;
    const long long elapsed = clockMs() - started;
    long long left = done ? elapsed * (total - done) / done / 1000 : -1;
    char eta[32];
    if (left < 0)
        std::snprintf(eta, sizeof eta, "--:--");
    else
        std::snprintf(eta, sizeof eta, "%lld:%02lld", left / 60, left % 60);
    std::fprintf(stderr, "\r[%s%s] %d/%d  %s left ", std::string(size_t(filled), '=').c_str(),
                 std::string(size_t(width - filled), ' ').c_str(), done, total, eta);
    std::fflush(stderr);
}

// Reads the suites; bad lines are told on standard error and counted. False when a file cannot be read.
bool readSuites(const std::vector<std::string>& files, int& skipped,
                std::vector<std::vector<std::pair<std::string, int>>>& lineKinds) {
    // lineKinds[f]: each line of file f as written, with the index of its position or -1.
    for (const std::string& file : files) {
        std::ifstream in(file);
        if (!in) {
            std::fprintf(stderr, "vornix-epd: cannot read %s\n", file.c_str());
            return false;
        }
        lineKinds.emplace_back();
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            lineKinds.back().push_back({text, -1});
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
            if (!boardFromFen(p.record.fen, p.board)) {
                bad("not a position: " + p.record.fen);
                continue;
            }
            if (const EpdOperation* fm = findOperation(p.record, "fmvn"))
                if (!fm->operands.empty() && toInt(fm->operands[0], 0) > 0) p.board.fullMove = toInt(fm->operands[0], 1);
            bool ok = true;
            for (const char* opcode : {"bm", "am"}) {
                const EpdOperation* op = findOperation(p.record, opcode);
                if (!op) continue;
                if (op->operands.empty()) {
                    bad(std::string(opcode) + " names no move");
                    ok = false;
                    break;
                }
                for (const std::string& text2 : op->operands) {
                    const Move m = moveFromText(p.board, text2);
                    if (!m) {
                        bad(std::string(opcode) + " " + text2 + " is not a legal move here");
                        ok = false;
                        break;
                    }
                    (opcode[0] == 'b' ? p.best : p.avoid).push_back(m);
                }
                if (!ok) break;
                if (!p.expected.empty()) p.expected += ", ";
                p.expected += opcode;
                for (const std::string& t : op->operands) p.expected += " " + t;
            }
            if (!ok) continue;
            if (const EpdOperation* dm = findOperation(p.record, "dm")) {
                p.mateIn = dm->operands.size() == 1 ? toInt(dm->operands[0], 0) : 0;
                if (p.mateIn <= 0) {
                    bad("dm needs a number of moves, at least 1");
                    continue;
                }
                if (!p.expected.empty()) p.expected += ", ";
                p.expected += "dm " + std::to_string(p.mateIn);
            } else {
                p.mateIn = 0;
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
            lineKinds.back().back().second = int(Positions.size());
            Positions.push_back(p);
        }
    }
    return true;
}

// EPD's ce for a mate: 32767 less the plies to it, negative for the side mated.
int centipawnsOf(const InfoSample& s) {
    if (!s.mate) return s.score;
    return s.score > 0 ? 32767 - (2 * s.score - 1) : -(32767 + 2 * s.score);
}

bool writeAnnotated(const std::string& path, const std::vector<std::vector<std::pair<std::string, int>>>& lineKinds) {
    std::ofstream out(path);
    if (!out) return false;
    const Lane& lane = *Lanes[0];
    for (const auto& file : lineKinds) {
        for (const auto& entry : file) {
            if (entry.second < 0 || lane.outcomes[size_t(entry.second)].failed) {
                out << entry.first << "\n";
                continue;
            }
            const PositionEntry& p = Positions[size_t(entry.second)];
            const Outcome& o = lane.outcomes[size_t(entry.second)];
            EpdRecord r = p.record;
            const InfoSample* last = lastLine(o);
            if (last) {
                setOperation(r, {"acd", {std::to_string(last->depth)}, {false}});
                setOperation(r, {"acn", {std::to_string(last->nodes)}, {false}});
                setOperation(r, {"acs", {std::to_string((o.wallMs + 500) / 1000)}, {false}});
                setOperation(r, {"ce", {std::to_string(centipawnsOf(*last))}, {false}});
                EpdOperation pv{"pv", {}, {}};
                BoardRecord b = p.board;
                for (const std::string& mv : last->pv) {
                    const Move m = moveFromText(b, mv);
                    if (!m) break;
                    pv.operands.push_back(sanOf(b, m));
                    pv.quoted.push_back(false);
                    playMove(b, m);
                }
                if (!pv.operands.empty()) setOperation(r, pv);
            }
            out << writeEpd(r) << "\n";
        }
    }
    return bool(out);
}

bool writeTsv(const std::string& path) {
    std::ofstream out(path);
    if (!out) return false;
    out << "file\tline\tid\tengine\tresult\tmove\tscore\tdepth\tnodes\ttime_ms\tfound_ms\tfound_depth\tfound_nodes\texpected\n";
    for (size_t e = 0; e < Engines.size(); ++e) {
        for (size_t i = 0; i < Positions.size(); ++i) {
            const PositionEntry& p = Positions[i];
            const Outcome& o = Lanes[e]->outcomes[i];
            const InfoSample* last = lastLine(o);
            out << p.file << "\t" << p.line << "\t" << p.id << "\t" << Engines[e].label << "\t"
                << (o.failed ? "failed" : o.solved ? "solved" : "missed") << "\t" << sanOrRaw(p, o.bestMove)
                << "\t" << scoreText(last) << "\t" << (last ? last->depth : 0) << "\t" << (last ? last->nodes : 0)
                << "\t" << o.wallMs << "\t";
            if (o.solved && o.foundLine >= 0) {
                const InfoSample& f = o.lines[size_t(o.foundLine)];
                out << f.timeMs << "\t" << f.depth << "\t" << f.nodes;
            } else {
                out << "\t\t";
            }
            out << "\t" << p.expected << "\n";
        }
    }
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    initBoardTables();
    initStepTables();

    std::vector<std::string> files;
    std::string tsvPath, annotatePath;
    bool quiet = false;
    EngineSpec common;
    std::vector<EngineSpec> given;
    auto current = [&]() -> EngineSpec& { return given.empty() ? common : given.back(); };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        long long v = 0;
        auto fail = [&](const std::string& why) {
            std::fprintf(stderr, "vornix-epd: %s\n%s", why.c_str(), USAGE);
            std::exit(2);
        };
        if (a == "--help" || a == "-h") {
            std::printf("%s", USAGE);
            return 0;
        } else if (a == "--engine" && more) {
            EngineSpec e;
            e.command = argv[++i];
            given.push_back(e);
        } else if (a == "--threads" && more) {
            if (!readNumber(argv[++i], 1, v)) fail("--threads takes a number of threads, at least 1");
            current().threads = int(v);
        } else if (a == "--hash" && more) {
            if (!readNumber(argv[++i], 1, v)) fail("--hash takes megabytes, at least 1");
            current().options.push_back({"Hash", std::to_string(v)});
        } else if (a == "--option" && more) {
            const std::string o = argv[++i];
            const size_t eq = o.find('=');
            if (eq == std::string::npos || eq == 0) fail("--option takes NAME=VALUE, not " + o);
            current().options.push_back({o.substr(0, eq), o.substr(eq + 1)});
        } else if (a == "--movetime" && more) {
            if (!readNumber(argv[++i], 1, v)) fail("--movetime takes milliseconds, at least 1");
            TheBudget.movetime = v;
        } else if (a == "--depth" && more) {
            if (!readNumber(argv[++i], 1, v)) fail("--depth takes a depth, at least 1");
            TheBudget.depth = v;
        } else if (a == "--nodes" && more) {
            if (!readNumber(argv[++i], 1, v)) fail("--nodes takes a number of nodes, at least 1");
            TheBudget.nodes = v;
        } else if (a == "--jobs" && more) {
            if (!readNumber(argv[++i], 1, v) || v > 256) fail("--jobs takes a number of processes, 1 to 256");
            Jobs = int(v);
        } else if (a == "--tsv" && more) {
            tsvPath = argv[++i];
        } else if (a == "--annotate" && more) {
            annotatePath = argv[++i];
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a.size() > 1 && a[0] == '-') {
            fail("unknown option or missing value: " + a);
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "vornix-epd: no suite given\n%s", USAGE);
        return 2;
    }
    if (given.empty()) {
        EngineSpec e;
        e.command = defaultEngine();
        given.push_back(e);
    }
    for (EngineSpec& e : given) {
        // The options given for all come first; the engine's own may then set them again.
        std::vector<std::pair<std::string, std::string>> options = common.options;
        options.insert(options.end(), e.options.begin(), e.options.end());
        e.options = options;
        if (e.threads == 0) e.threads = common.threads;
        if (e.threads > 0) e.options.insert(e.options.begin(), {"Threads", std::to_string(e.threads)});
    }
    Engines = given;

    int skipped = 0;
    std::vector<std::vector<std::pair<std::string, int>>> lineKinds;
    if (!readSuites(files, skipped, lineKinds)) return 2;

    std::vector<Lane> lanes(Engines.size());
    for (Lane& l : lanes) {
        l.outcomes.resize(Positions.size());
        l.done.assign(Positions.size(), 0);
        Lanes.push_back(&l);
    }
    const bool showProgress = !quiet && isatty(2);
    const long long started = clockMs();
    std::vector<std::thread> workers;
    for (size_t e = 0; e < Engines.size(); ++e)
        for (int j = 0; j < std::min<int>(Jobs, std::max<int>(1, int(Positions.size()))); ++j)
            workers.emplace_back(runWorker, int(e));

    // The lines in the suites' order, each once every engine has done its position.
    const bool several = Engines.size() > 1;
    size_t printed = 0;
    const int total = int(Positions.size() * Engines.size());
    {
        std::unique_lock<std::mutex> hold(Lock);
        for (;;) {
            for (size_t w = 0; w < Warnings.size(); ++w) {
                if (showProgress) std::fprintf(stderr, "\r%*s\r", 60, "");
                std::fprintf(stderr, "%s\n", Warnings[w].c_str());
            }
            Warnings.clear();
            bool header = printed == 0 && several;
            while (printed < Positions.size()) {
                bool all = true;
                for (Lane* l : Lanes) all = all && l->done[printed];
                if (!all) break;
                for (size_t e = 0; e < Engines.size() && header; ++e)
                    if (Engines[e].label.empty()) {
                        Engines[e].label = Lanes[e]->name.empty() ? Engines[e].command : Lanes[e]->name;
                        if (Engines[e].threads > 1) Engines[e].label += " (" + std::to_string(Engines[e].threads) + " threads)";
                    }
                if (showProgress) std::fprintf(stderr, "\r%*s\r", 60, "");
                if (header) {
                    std::printf("%-14s", "position");
                    for (const EngineSpec& e : Engines) std::printf("  %-22.22s", e.label.c_str());
                    std::printf("\n");
                    header = false;
                }
                const PositionEntry& p = Positions[printed];
                if (several) {
                    std::printf("%-14s", p.id.c_str());
                    for (Lane* l : Lanes) std::printf("  %-22s", resultText(p, l->outcomes[printed], true).c_str());
                    std::printf("\n");
                } else {
                    std::printf("%-14s  %s\n", p.id.c_str(), resultText(p, Lanes[0]->outcomes[printed], false).c_str());
                }
                std::fflush(stdout);
                ++printed;
            }
            int done = 0;
            for (Lane* l : Lanes)
                for (char d : l->done) done += d;
            progress(done, total, started, showProgress);
            if (printed == Positions.size() && done == total) break;
            Changed.wait_for(hold, std::chrono::milliseconds(500));
        }
    }
    for (std::thread& t : workers) t.join();
    if (showProgress) std::fprintf(stderr, "\r%*s\r", 60, "");
    for (const std::string& w : Warnings) std::fprintf(stderr, "%s\n", w.c_str());

    for (size_t e = 0; e < Engines.size(); ++e) {
        if (Engines[e].label.empty()) {
            Engines[e].label = Lanes[e]->name.empty() ? Engines[e].command : Lanes[e]->name;
            if (Engines[e].threads > 1) Engines[e].label += " (" + std::to_string(Engines[e].threads) + " threads)";
        }
        if (!Lanes[e]->startError.empty())
            std::fprintf(stderr, "vornix-epd: %s: %s\n", Engines[e].command.c_str(), Lanes[e]->startError.c_str());
    }
    bool anyFailed = false;
    for (size_t e = 0; e < Engines.size(); ++e) {
        int solved = 0, failed = 0;
        long long foundMs = 0;
        for (const Outcome& o : Lanes[e]->outcomes) {
            if (o.failed) ++failed;
            if (!o.solved) continue;
            ++solved;
            foundMs += o.foundLine >= 0 ? o.lines[size_t(o.foundLine)].timeMs : o.wallMs;
        }
        anyFailed = anyFailed || failed > 0;
        if (several) std::printf("%s: ", Engines[e].label.c_str());
        std::printf("solved %d of %zu", solved, Positions.size());
        if (solved) std::printf(", found in %.1f s in all", foundMs / 1000.0);
        if (failed) std::printf(", %d without an answer", failed);
        std::printf("\n");
    }
    if (skipped) std::printf("skipped: %d line%s not read\n", skipped, skipped == 1 ? "" : "s");
    std::fflush(stdout);
    if (!tsvPath.empty() && !writeTsv(tsvPath)) {
        std::fprintf(stderr, "vornix-epd: cannot write %s\n", tsvPath.c_str());
        return 2;
    }
    if (!annotatePath.empty() && !writeAnnotated(annotatePath, lineKinds)) {
        std::fprintf(stderr, "vornix-epd: cannot write %s\n", annotatePath.c_str());
        return 2;
    }
    return skipped || anyFailed ? 1 : 0;
}
