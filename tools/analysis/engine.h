// A UCI engine as a child process: started from a command line, given its options, asked for one
// position at a time within a budget, and stopped. Any UCI engine will do (our own vornix64,
// Debian's stockfish, ...); each process serves one caller, so --jobs N is N of them.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// How long each position is searched: by time, by depth or by nodes (the first of nodes, depth
// that is set wins; with neither, movetime).
struct SearchBudget {
    long movetimeMs = 1000;
    int depth = 0;
    long long nodes = 0;
};

struct EngineConfig {
    std::string command;                                   // run by /bin/sh -c
    int threads = 0;                                       // 0: the engine's own default
    int hashMb = 0;                                        // 0: the engine's own default
    std::vector<std::pair<std::string, std::string>> options;  // setoption name N value V
    SearchBudget budget;
};

// A score as an engine reports it, from the side to move's view.
struct EngineScore {
    bool mate = false;
    int value = 0;  // centipawns, or moves to mate (negative: the side to move is mated)
};

struct EngineAnswer {
    std::string bestMove;           // coordinate notation; empty or "(none)" without a move
    EngineScore score;
    bool hasScore = false;
    int depth = 0;
    long long nodes = 0;
    long timeMs = 0;
    std::vector<std::string> pv;    // the line of the last report with a pv
};

struct UciEngine {
    pid_t pid = -1;
    int toEngine = -1, fromEngine = -1;
    std::string pending;     // read but not yet split into lines
    std::string name;        // from "id name"
    std::string lastError;   // why the last call failed
    bool chess960 = false;   // UCI_Chess960 as last set
};

// Starts the engine, runs the uci handshake, sets the options and waits for readyok. False with
// lastError set (the engine is then stopped) when any step fails or times out.
bool startEngine(UciEngine& engine, const EngineConfig& config);

// Sets UCI_Chess960 for the positions that follow (castling then read and written as the king
// taking its own rook); sends the option only when it changes, so an engine that is never given a
// Chess960 position never hears of it.
bool setEngineChess960(UciEngine& engine, bool chess960);

// Tells the engine a new game begins (ucinewgame, isready).
bool startEngineGame(UciEngine& engine);

// Searches the position reached from fen by the moves (coordinate notation) within the budget and
// collects the last report; with infoLines, also every info line in turn (for when a move was
// first found). False when the engine dies, writes no bestmove, or says nothing for longer than
// the budget allows.
bool searchPosition(UciEngine& engine, const std::string& fen,
                    const std::vector<std::string>& moves, const SearchBudget& budget,
                    EngineAnswer& answer, std::vector<std::string>* infoLines = nullptr);

// Sends quit, waits a moment, and kills the process if it is still there.
void stopEngine(UciEngine& engine);

// Reads one info line into the answer: its depth, nodes, time, score (not a bound) and pv.
void readInfoLine(const std::string& line, EngineAnswer& answer);
