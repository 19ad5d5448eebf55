// EPD lines read into their position and operations, and written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/epd.h"

namespace {

TEST(Epd, LinesReadAndWrittenBack) {
    EpdRecord r;
    std::string why;
    ASSERT_TRUE(readEpd("2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6 Rf7; id \"WAC 001; a\";"
                        " c0 \"x y\"; noop",
                        r, why));
    EXPECT_EQ(r.fen, "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -");
    ASSERT_EQ(r.operations.size(), 4u);
    EXPECT_EQ(r.operations[0].operands, (std::vector<std::string>{"Qg6", "Rf7"}));
    EXPECT_EQ(r.operations[1].operands, (std::vector<std::string>{"WAC 001; a"}));
    EXPECT_TRUE(r.operations[3].operands.empty());
    // A new operation goes at the end, a known one is replaced where it stands.
    setOperation(r, {"acd", {"12"}, {false}});
    setOperation(r, {"bm", {"Qg6"}, {false}});
    EXPECT_EQ(writeEpd(r), "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC 001; a\";"
                           " c0 \"x y\"; noop; acd 12;");
}

TEST(Epd, BadLinesSayWhy) {
    struct Bad {
        const char* line;
        const char* why;
    };
    const Bad bad[] = {
        {"8/8/8 w", "a position needs four fields (board, side, castling, en passant)"},
        {"8/8/8/8/8/8/8/8 w - - 12 bm e4;", "not an operation: 12"},
        {"8/8/8/8/8/8/8/8 w - - id \"open;", "a quote left open in id"},
    };
    for (const Bad& b : bad) {
        EpdRecord r;
        std::string why;
        EXPECT_FALSE(readEpd(b.line, r, why)) << b.line;
        EXPECT_EQ(why, b.why);
    }
}

}  // namespace
