/*
 * Feeds the line reader from a pipe, a temporary file or its own queue, and checks which lines
 * come out and in what order. The reader's stream and waiting lines are shared by all the tests,
 * so a test sets its stream first and reads until "<end>", leaving nothing for the next. The
 * stream is set back to null before its FILE is closed, so that the reader never holds a closed
 * one.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "driver/input.h"

namespace {

// A pipe whose read end the reader reads, as it reads the interface's standard input.
struct PipeInput {
    int fds[2] = {-1, -1};
    FILE* readEnd = nullptr;
    PipeInput() {
        if (pipe(fds) == 0) readEnd = fdopen(fds[0], "r");
        // Without a stdio buffer, bytes not yet asked for stay in the pipe, where the descriptor
        // still shows them.
        if (readEnd) setvbuf(readEnd, nullptr, _IONBF, 0);
        setInputStream(readEnd);
    }
    ~PipeInput() {
        setInputStream(nullptr);
        if (fds[1] >= 0) close(fds[1]);
        if (readEnd) fclose(readEnd);
    }
    // The same thread writes and reads, so a text larger than the pipe holds would block here.
    void write(const std::string& text) { ASSERT_EQ(ssize_t(text.size()), ::write(fds[1], text.data(), text.size())); }
    void closeWriteEnd() {
        close(fds[1]);
        // Keeps the destructor from closing the descriptor twice.
        fds[1] = -1;
    }
};

std::string next() {
    char line[LINE_BUFFER_SIZE];
    return readLine(line) ? std::string(line) : std::string("<end>");
}

TEST(LineReader, PollTakesWholeLinesOnlyAndKeepsTheirOrder) {
    PipeInput in;
    ASSERT_NE(nullptr, in.readEnd);
    EXPECT_EQ(0, pollInput());  // nothing has arrived: no wait
    in.write("new\nusermove e2e4\nresu");
    EXPECT_EQ(2, pollInput());
    EXPECT_EQ("usermove e2e4\n", std::string(waitingLine(1)));
    in.write("lt 1-0\n");
    // "resu" was held back until its line feed came; now it counts as the third line.
    EXPECT_EQ(3, pollInput());
    removeWaitingLine(1);
    EXPECT_EQ(2, waitingLineCount());
    EXPECT_EQ("new\n", next());
    EXPECT_EQ("result 1-0\n", next());
    in.write("quit");
    in.closeWriteEnd();
    EXPECT_EQ("quit", next());  // the last piece without a line feed is a line
    EXPECT_EQ("<end>", next());
    EXPECT_TRUE(inputEnded());
}

TEST(LineReader, LongLinesArriveInPiecesOf255) {
    PipeInput in;
    // 600 is 255 + 255 + 90; the 255 y fill a piece exactly, so their line feed comes alone.
    in.write(std::string(600, 'z') + "\n" + std::string(255, 'y') + "\nok\n");
    in.closeWriteEnd();
    EXPECT_EQ(std::string(255, 'z'), next());
    EXPECT_EQ(std::string(255, 'z'), next());
    EXPECT_EQ(std::string(90, 'z') + "\n", next());
    EXPECT_EQ(std::string(255, 'y'), next());
    EXPECT_EQ("\n", next());
    EXPECT_EQ("ok\n", next());
    EXPECT_EQ("<end>", next());
}

// NUL bytes neither end a line nor join it to the next; blanks before the first word go, those
// at the start of a long line's later piece stay.
TEST(LineReader, NulBytesAreDroppedAndLeadingBlanksSkipped) {
    PipeInput in;
    // The length is given because a plain C string would end at the first NUL, after "isready".
    in.write(std::string("isready\0\ngo de\0pth 1\n  \t ping 9\n", 32));
    // The three skipped blanks take no room in the first piece: it holds all 255 x.
    in.write("   " + std::string(255, 'x') + "   y\n");
    in.closeWriteEnd();
    EXPECT_EQ("isready\n", next());
    EXPECT_EQ("go depth 1\n", next());
    EXPECT_EQ("ping 9\n", next());
    EXPECT_EQ(std::string(255, 'x'), next());
    EXPECT_EQ("   y\n", next());
    EXPECT_EQ("<end>", next());
}

TEST(LineReader, FileStreamDropsNulBytesToo) {
    FILE* f = tmpfile();
    ASSERT_NE(nullptr, f);
    fwrite("\tping\0 1\n", 1, 9, f);
    rewind(f);
    setInputStream(f);
    EXPECT_EQ("ping 1\n", next());
    EXPECT_EQ("<end>", next());
    setInputStream(nullptr);
    fclose(f);
}

TEST(LineReader, QueuedLinesComeBeforeTheStreamAndTheQueueHasABound) {
    setInputStream(nullptr);
    for (int i = 0; i < MAX_WAITING_LINES; i++) ASSERT_TRUE(queueInputLine(("ping " + std::to_string(i) + "\n").c_str()));
    // A full queue refuses the new line and keeps the old ones, as the loop below confirms.
    EXPECT_FALSE(queueInputLine("one too many\n"));
    EXPECT_EQ(MAX_WAITING_LINES, pollInput());
    for (int i = 0; i < MAX_WAITING_LINES; i++) ASSERT_EQ("ping " + std::to_string(i) + "\n", next());
    EXPECT_EQ("<end>", next());
}

TEST(LineReader, FileStreamIsReadWithoutWaiting) {
    FILE* f = tmpfile();
    ASSERT_NE(nullptr, f);
    fputs("xboard\nprotover 2\n", f);
    rewind(f);
    setInputStream(f);
    EXPECT_EQ(2, pollInput());
    EXPECT_EQ("xboard\n", next());
    EXPECT_EQ("protover 2\n", next());
    EXPECT_EQ("<end>", next());
    setInputStream(nullptr);
    fclose(f);
}

}  // namespace
