/*
 * Proves that boardIsConsistent accepts a sound position and rejects it after a single kind of
 * damage. The test sets up one good board, then applies a table of small functions to copies of
 * it, disturbing the piece map, the bit sets or the castling rights.
 */
#include <gtest/gtest.h>

#include "board/validate.h"
#include "board_helpers.h"

namespace {

TEST(Validate, CatchesEachKindOfCorruption) {
    TestBoard good;
    ASSERT_TRUE(setUpFen(good, "r3k2r/pp3ppp/8/3pP3/8/8/PP3PPP/R3K2R w KQkq - 0 1"));
    // Without this check the rejections below would prove nothing, since a board refused from the
    // start would pass them all.
    ASSERT_TRUE(boardIsConsistent(good.pos, good.map));

    struct Corruption {
        const char* what;
        void (*apply)(TestBoard&);
    };
    const Corruption corruptions[] = {
        {"a man in the map on an empty square", [](TestBoard& b) { b.map[sq("e4")] = KNIGHT; }},
        {"the map shows the wrong type", [](TestBoard& b) { b.map[sq("a1")] = QUEEN; }},
        {"the map shows an empty square", [](TestBoard& b) { b.map[sq("e1")] = EMPTY; }},
        {"the map holds no type at all", [](TestBoard& b) { b.map[sq("a2")] = 1; }},
        {"a square in both colours", [](TestBoard& b) { b.pos.sets[BLACK] |= SingleBit[sq("a2")]; }},
        {"a square in two types", [](TestBoard& b) { b.pos.sets[BISHOP] |= SingleBit[sq("a2")]; }},
        {"a man without a type", [](TestBoard& b) { b.pos.sets[PAWN] &= ClearBit[sq("a2")]; }},
        {"a type without a colour", [](TestBoard& b) { b.pos.sets[WHITE] &= ClearBit[sq("a2")]; }},
        {"rights beyond the four", [](TestBoard& b) { b.pos.castleRights = 16; }},
        {"a right whose rook has gone",
         [](TestBoard& b) {
             // The rook leaves both sets and the map together, so the only thing left wrong is the
             // right that depends on it.
             b.pos.sets[WHITE] &= ClearBit[sq("h1")];
             b.pos.sets[ROOK] &= ClearBit[sq("h1")];
             b.map[sq("h1")] = EMPTY;
         }},
        {"a right whose king has gone",
         [](TestBoard& b) {
             // The XOR clears e8 and sets d8 in one step, because the king stands on e8 and d8 is
             // empty. Sets and map still agree afterwards.
             b.pos.sets[BLACK] ^= SingleBit[sq("e8")] | SingleBit[sq("d8")];
             b.pos.sets[KING] ^= SingleBit[sq("e8")] | SingleBit[sq("d8")];
             b.map[sq("e8")] = EMPTY;
             b.map[sq("d8")] = KING;
         }},
        {"a right with the other side's rook in its corner",
         [](TestBoard& b) {
             // Only the colour changes; the rook set and the map, which holds no colour, stay
             // valid.
             b.pos.sets[BLACK] ^= SingleBit[sq("a8")];
             b.pos.sets[WHITE] ^= SingleBit[sq("a8")];
         }},
    };
    for (const Corruption& c : corruptions) {
        // A new copy keeps one corruption from hiding behind the last.
        TestBoard b = good;
        c.apply(b);
        EXPECT_FALSE(boardIsConsistent(b.pos, b.map)) << c.what;
    }
}

}  // namespace
