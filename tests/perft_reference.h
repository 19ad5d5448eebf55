// The perft reference file (tests/data), read by the unit and the end-to-end perft tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct PerftLine {
    std::string fen;
    int depth;
    uint64_t count;       // under this engine's rules
    uint64_t chessCount;  // under the rules of chess
};

// The lines of the file: FEN ; depth ; count under this engine's rules ; count under the rules of
// chess. Empty when the file cannot be read.
inline std::vector<PerftLine> readPerftReference() {
    std::ifstream in(VORNIX_TEST_DATA_DIR "/perft-reference.txt");
    std::vector<PerftLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::stringstream fields(text);
        std::string fen, depth, count, chessCount;
        std::getline(fields, fen, ';');
        std::getline(fields, depth, ';');
        std::getline(fields, count, ';');
        std::getline(fields, chessCount, ';');
        lines.push_back({fen, std::stoi(depth), std::stoull(count), std::stoull(chessCount)});
    }
    return lines;
}
