#include "analysis/epd.h"

#include <cctype>

bool readEpd(const std::string& line, EpdRecord& record, std::string& why) {
    EpdRecord r;
    size_t i = 0;
    const size_t n = line.size();
    auto skipSpace = [&]() {
        while (i < n && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    };
    for (int field = 0; field < 4; ++field) {
        skipSpace();
        const size_t start = i;
        while (i < n && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ';') ++i;
        if (i == start) {
            why = "a position needs four fields (board, side, castling, en passant)";
            return false;
        }
        if (!r.fen.empty()) r.fen += ' ';
        r.fen += line.substr(start, i - start);
    }
    for (;;) {
        skipSpace();
        if (i >= n) break;
        EpdOperation op;
        const size_t start = i;
        while (i < n && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ';') ++i;
        op.opcode = line.substr(start, i - start);
        if (op.opcode.empty() || !std::isalpha(static_cast<unsigned char>(op.opcode[0]))) {
            why = "not an operation: " + (op.opcode.empty() ? std::string(";") : op.opcode);
            return false;
        }
        for (;;) {
            skipSpace();
            if (i >= n || line[i] == ';') break;
            if (line[i] == '"') {
                const size_t close = line.find('"', i + 1);
                if (close == std::string::npos) {
                    why = "a quote left open in " + op.opcode;
                    return false;
                }
                op.operands.push_back(line.substr(i + 1, close - i - 1));
                op.quoted.push_back(true);
                i = close + 1;
            } else {
                const size_t s = i;
                while (i < n && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ';') ++i;
                op.operands.push_back(line.substr(s, i - s));
                op.quoted.push_back(false);
            }
        }
        if (i < n) ++i;  // the ';'
        r.operations.push_back(op);
    }
    record = r;
    return true;
}

const EpdOperation* findOperation(const EpdRecord& record, const std::string& opcode) {
    for (const EpdOperation& op : record.operations)
        if (op.opcode == opcode) return &op;
    return nullptr;
}

void setOperation(EpdRecord& record, const EpdOperation& op) {
    for (EpdOperation& old : record.operations)
        if (old.opcode == op.opcode) {
            old = op;
            return;
        }
    record.operations.push_back(op);
}

std::string writeEpd(const EpdRecord& record) {
    std::string out = record.fen;
    for (const EpdOperation& op : record.operations) {
        out += ' ';
        out += op.opcode;
        for (size_t k = 0; k < op.operands.size(); ++k) {
            out += ' ';
            const bool q = k < op.quoted.size() && op.quoted[k];
            if (q) out += '"';
            out += op.operands[k];
            if (q) out += '"';
        }
        out += ';';
    }
    return out;
}
