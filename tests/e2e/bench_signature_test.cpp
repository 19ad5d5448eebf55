// The search's signature: the total node count of vornix-bench at its default depth. A change
// that alters what the search does changes this number; such a change records the new number
// here and says why in its commit. Both cores must count the same nodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* BENCH_SIGNATURE = "20580431";

std::string benchTotal(const std::string& program) {
    FILE* p = popen((program + " 2>/dev/null").c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    const size_t at = out.rfind("Bench: ");
    if (at == std::string::npos) return "no Bench line in: " + out;
    const size_t end = out.find(" nodes", at);
    return out.substr(at + 7, end - at - 7);
}

TEST(BenchSignature, SixtyFourBitCoreMatchesTheRecordedCount) {
    EXPECT_EQ(BENCH_SIGNATURE, benchTotal(std::string(VORNIX_TOOLS_DIR) + "/vornix-bench"));
}

TEST(BenchSignature, ThirtyTwoBitCoreCountsTheSameNodes) {
    EXPECT_EQ(BENCH_SIGNATURE, benchTotal(std::string(VORNIX_TOOLS_DIR) + "/vornix-bench32"));
}

}  // namespace
