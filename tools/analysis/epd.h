// EPD, the notation of test suites: the four fields of a position and its operations, read from
// a line and written back.
#pragma once

#include <string>
#include <vector>

struct EpdOperation {
    std::string opcode;
    std::vector<std::string> operands;  // as written, a quoted string without its quotes
    std::vector<bool> quoted;           // which operands were quoted
};

struct EpdRecord {
    std::string fen;  // the four fields
    std::vector<EpdOperation> operations;
};

// Reads one line: four fields, then operations "opcode operand ...;" (the last ";" may be left
// out). False with a reason when the line is not EPD (fewer than four fields, an opcode that does
// not start with a letter, a quote left open).
bool readEpd(const std::string& line, EpdRecord& record, std::string& why);

// The operation with that opcode, or nullptr.
const EpdOperation* findOperation(const EpdRecord& record, const std::string& opcode);

// Sets an operation, replacing one of the same opcode in its place or adding it at the end.
void setOperation(EpdRecord& record, const EpdOperation& op);

// The record as one EPD line.
std::string writeEpd(const EpdRecord& record);
