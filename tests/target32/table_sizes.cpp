// The transposition table sizes of the 32-bit program, checked on its own core: the log of the
// entry count is taken in double precision and truncated there, so a `memory` value that is not a
// power of two gets the next smaller table. (The unit tests run on the 64-bit core.)
#include <cstdio>

#include "search/tt.h"

int main() {
    struct Case {
        int megabytes;
        int entries;
    };
    const Case cases[] = {{1, 32768}, {3, 65536}, {16, 524288}, {48, 1048576}, {64, 2097152},
                          {1024, 33554432}, {2047, 33554432}};
    int failures = 0;
    for (const Case& c : cases) {
        const int entries = 1 << hashBitsForMegabytes(c.megabytes);
        const bool ok = entries == c.entries;
        std::printf("%s memory %d: %d entries (expected %d)\n", ok ? "ok  " : "FAIL", c.megabytes, entries,
                    c.entries);
        failures += !ok;
    }
    std::printf("%d passed, %d failed\n", int(sizeof cases / sizeof cases[0]) - failures, failures);
    return failures ? 1 : 0;
}
