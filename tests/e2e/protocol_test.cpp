// The command loop and the xboard handshake, through the programs' standard input and output.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "e2e/engine_programs.h"

class ProtocolTest : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Programs, ProtocolTest, BothPrograms(), ProgramName);

TEST_P(ProtocolTest, BannerOpensTheOutput) {
    SessionResult r = runSession(GetParam(), "quit\n");
    ASSERT_TRUE(r.exited);
    std::vector<std::string> lines = splitLines(r.output);
    ASSERT_GE(lines.size(), 5u) << r.output;
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1].rfind("Vornix Tolm 0204 KW", 0), 0u) << lines[1];
    EXPECT_GT(lines[1].size(), std::string("Vornix Tolm 0204 KW").size());
    EXPECT_FALSE(lines[2].empty());
    EXPECT_EQ(lines[3], "");
    // One prompt before the only read; quit itself prints nothing.
    EXPECT_EQ(afterBanner(r.output), "> ");
    EXPECT_EQ(r.exitStatus, 0);
}

TEST_P(ProtocolTest, HandshakePrintsTheFeatureBlockAndNoPromptAfterXboard) {
    SessionResult r = runSession(GetParam(), "xboard\nprotover 2\nquit\n");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitStatus, 0);
    // The prompt before `xboard` is read is the last one.
    EXPECT_EQ(afterBanner(r.output), std::string("> feature done=0\n") + FEATURE_BLOCK);
}

TEST_P(ProtocolTest, ConsolePromptPrecedesEveryRead) {
    // Empty lines show the prompt again; the silent commands print nothing else.
    SessionResult r = runSession(GetParam(), "\n\nrandom\n\nwhite\nquit\n");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(afterBanner(r.output), "> > > > > > ");
}

TEST_P(ProtocolTest, UnknownAndSilentLinesPrintNothing) {
    const std::vector<std::string> lines = {
        "random", "white", "black", "cores 4", "cores", "cores x", "force",
        "e2e4e", "z2z4",  // not moves
        "post", "hard", "easy", "computer", "accepted setboard", "name Somebody",
        "XBOARD", "Quit", "quitter", "prot over",  // wrong case or not the word itself
        "   ", "\t \t", "\r",
    };
    std::string input = "xboard\n";
    for (const std::string& l : lines) input += l + "\n";
    input += "quit\n";
    SessionResult r = runSession(GetParam(), input);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(afterBanner(r.output), "> feature done=0\n");
}

TEST_P(ProtocolTest, WordContainingProtoverIsProtover) {
    SessionResult r = runSession(GetParam(), "xboard\nxprotover 2\nprotoverish\nquit\n");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(afterBanner(r.output),
              std::string("> feature done=0\n") + FEATURE_BLOCK + FEATURE_BLOCK);
}

TEST_P(ProtocolTest, OverlongLineIsTakenInPieces) {
    // 600 characters: three pieces of at most 255, none of them a command.
    std::string input = "xboard\n" + std::string(600, 'z') + "\n";
    // A piece that begins at the 256th character is read as a line of its own.
    input += std::string(255, 'y') + "protover 2\n";
    input += "quit\n";
    SessionResult r = runSession(GetParam(), input);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(afterBanner(r.output), std::string("> feature done=0\n") + FEATURE_BLOCK);
}

TEST_P(ProtocolTest, EndOfInputIsQuit) {
    SessionResult r = runSession(GetParam(), "xboard\nrandom");
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(afterBanner(r.output), "> feature done=0\n");
}

TEST_P(ProtocolTest, InterruptSignalIsIgnored) {
    TempDir dir;
    EngineProcess engine(GetParam(), dir.path());
    ASSERT_TRUE(engine.started());
    bool found = false;
    engine.readUntil("> ", 10000, &found);
    ASSERT_TRUE(found);
    ASSERT_TRUE(engine.interrupt());
    engine.send("protover 2\n");
    std::string out = engine.readUntil("feature done=1\n", 10000, &found);
    EXPECT_TRUE(found) << out;
    engine.send("quit\n");
    int status = -1;
    EXPECT_TRUE(engine.waitExit(10000, &status));
    EXPECT_EQ(status, 0);
}

// The threads of a running process, as /proc lists them.
static int threadCount(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(path.c_str());
    if (!dir) return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') count++;
    closedir(dir);
    return count;
}

// `cores N` sets the threads that search, as UCI's Threads does: a number out of 1 to 128 is
// taken as the nearer end, one that cannot be read changes nothing. The program starts on one.
TEST_P(ProtocolTest, CoresSetsTheThreadsThatSearch) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer starts a thread of its own beside the engine's";
#endif
    TempDir dir;
    EngineProcess engine(GetParam(), dir.path());
    ASSERT_TRUE(engine.started());
    bool found = false;
    engine.send("xboard\nprotover 2\n");
    engine.readUntil("feature done=1\n", 10000, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(1, threadCount(engine.pid()));
    const struct {
        const char* line;
        int threads;
    } cases[] = {
        {"cores 4", 4}, {"cores x", 4}, {"cores", 4},     {"cores 0", 1},   {"cores 3", 3},
        {"cores -5", 1}, {"cores 2", 2}, {"cores 999", 128}, {"cores 99999999999", 128}, {"cores 1", 1},
        {"cores 4", 4},
    };
    int ping = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string pong = "pong " + std::to_string(++ping) + "\n";
        engine.send(std::string(c.line) + "\nping " + std::to_string(ping) + "\n");
        const std::string out = engine.readUntil(pong, 10000, &found);
        ASSERT_TRUE(found) << out;
        EXPECT_EQ(out, pong);
        EXPECT_EQ(c.threads, threadCount(engine.pid()));
    }
    // They search: the game goes on with a legal reply on four threads, then on one.
    engine.send("new\nsd 6\nusermove e2e4\n");
    std::string out = engine.readUntil("move ", 30000, &found);
    ASSERT_TRUE(found) << out;
    EXPECT_EQ(4, threadCount(engine.pid()));
    engine.send("cores 1\nusermove d2d4\nping 99\n");
    out = engine.readUntil("pong 99\n", 30000, &found);
    ASSERT_TRUE(found) << out;
    EXPECT_NE(std::string::npos, out.find("move ")) << out;
    EXPECT_EQ(1, threadCount(engine.pid()));
    engine.send("quit\n");
    int status = -1;
    EXPECT_TRUE(engine.waitExit(10000, &status));
    EXPECT_EQ(status, 0);
}

// The Polyglot format's reference keys for e2e4 d7d5 e4e5 f7f5 e1e2 e8f7.
static const char* const ReferenceKeys[] = {
    "463b96181691fc9c", "823c9b50fd114196", "756b94461c50fb0", "662fafb965db29d4",
    "22a48b5a8e47ff78", "652a607ca3f242c1", "fdd303c946bdd9",
};

TEST_P(ProtocolTest, HashTestPrintsTheReferenceKeysAndGoesOn) {
    SessionResult r = runSession(GetParam(), "xboard\nhash\nprotover 2\nquit\n");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitStatus, 0);
    const std::string& out = r.output;
    EXPECT_EQ(countOccurrences(out, "###ABCDEFGH###\n"), 7);
    std::string keyLines;
    for (const char* key : ReferenceKeys) keyLines += std::string("# hash ") + key + " \n";
    const size_t keysAt = out.find(keyLines);
    ASSERT_NE(keysAt, std::string::npos) << out;
    // The last diagram, after e8f7, comes before the keys; the engine answers after them.
    const std::string lastDiagram =
        "###ABCDEFGH###\n#8 rnbq-bnr\n#7 ppp-pkpp\n#6 --------\n#5 ---pPp--\n"
        "#4 --------\n#3 --------\n#2 PPPPKPPP\n#1 RNBQ-BNR\n";
    EXPECT_EQ(out.rfind(lastDiagram), keysAt - lastDiagram.size()) << out;
    EXPECT_EQ(out.substr(keysAt + keyLines.size()), FEATURE_BLOCK);
}
