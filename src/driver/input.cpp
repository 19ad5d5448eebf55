#include "driver/input.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

static FILE* InputStream = nullptr;
static int inputFd = -1;  // >= 0 when the stream is read through its descriptor
static bool streamEnded = true;
// Whether the next byte from the stream begins a line (and not the next piece of a long one):
// blanks are skipped there.
static bool atLineStart = true;

// Bytes read from the descriptor that do not yet make a line.
static char RawBytes[4 * LINE_BUFFER_SIZE];
static int rawLength = 0;

static char WaitingLines[MAX_WAITING_LINES][LINE_BUFFER_SIZE];
static int waitingFirst = 0, waitingCount = 0;

static char* waitingSlot(int i) { return WaitingLines[(waitingFirst + i) % MAX_WAITING_LINES]; }

static bool isLeadingBlank(char c) { return c == ' ' || c == '\t'; }

void setInputStream(FILE* in) {
    InputStream = in;
    inputFd = -1;
    streamEnded = in == nullptr;
    atLineStart = true;
    rawLength = 0;
    waitingFirst = waitingCount = 0;
    if (!in) return;
    const int fd = fileno(in);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 &&
        (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode)))
        inputFd = fd;
}

bool queueInputLine(const char* line) {
    if (waitingCount == MAX_WAITING_LINES) return false;
    while (isLeadingBlank(*line)) line++;
    char* slot = waitingSlot(waitingCount);
    std::strncpy(slot, line, LINE_BUFFER_SIZE - 1);
    slot[LINE_BUFFER_SIZE - 1] = '\0';
    waitingCount++;
    return true;
}

// The next piece of the raw bytes that makes a line: up to and including a line feed within 255
// characters, else 255 characters, else (once the stream has ended) what is left. False when the
// bytes do not make one yet.
static bool takeRawLine(char line[LINE_BUFFER_SIZE]) {
    if (atLineStart) {
        int blanks = 0;
        while (blanks < rawLength && isLeadingBlank(RawBytes[blanks])) blanks++;
        rawLength -= blanks;
        std::memmove(RawBytes, RawBytes + blanks, size_t(rawLength));
    }
    if (rawLength == 0) return false;
    const int window = rawLength < LINE_BUFFER_SIZE - 1 ? rawLength : LINE_BUFFER_SIZE - 1;
    const char* feed = static_cast<const char*>(std::memchr(RawBytes, '\n', size_t(window)));
    int length;
    if (feed)
        length = int(feed - RawBytes) + 1;
    else if (rawLength >= LINE_BUFFER_SIZE - 1 || streamEnded)
        length = window;
    else
        return false;
    std::memcpy(line, RawBytes, size_t(length));
    line[length] = '\0';
    rawLength -= length;
    std::memmove(RawBytes, RawBytes + length, size_t(rawLength));
    atLineStart = line[length - 1] == '\n';
    return true;
}

// Drops the NUL bytes among the n bytes from p on; returns how many are left.
static int dropNulBytes(char* p, int n) {
    int kept = 0;
    for (int i = 0; i < n; i++)
        if (p[i] != '\0') p[kept++] = p[i];
    return kept;
}

// Waits until the descriptor has input, its end or an error to report.
static void waitForDescriptor() {
    pollfd p = {inputFd, POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// One read from the descriptor into the raw bytes. With wait it waits until bytes or the end
// arrive, also on a descriptor opened non-blocking; without, it takes only what is there.
static void readRawBytes(bool wait) {
    for (;;) {
        const ssize_t n = read(inputFd, RawBytes + rawLength, sizeof RawBytes - size_t(rawLength));
        if (n > 0) {
            rawLength += dropNulBytes(RawBytes + rawLength, int(n));
            return;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Not ready is not the end.
            if (!wait) return;
            waitForDescriptor();
            continue;
        }
        streamEnded = true;
        return;
    }
}

// Whether the descriptor has input (or its end) to read now.
static bool descriptorReady() {
    pollfd p = {inputFd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    return r == 1 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

// The next line of a stream that is not read through its descriptor, a character at a time:
// NUL bytes dropped, leading blanks skipped, at most 255 characters. False at its end.
static bool readStreamCharacters(char line[LINE_BUFFER_SIZE]) {
    int length = 0;
    for (;;) {
        const int c = std::getc(InputStream);
        if (c == EOF) {
            streamEnded = true;
            break;
        }
        if (c == '\0' || (atLineStart && length == 0 && isLeadingBlank(char(c)))) continue;
        line[length++] = char(c);
        if (c == '\n' || length == LINE_BUFFER_SIZE - 1) break;
    }
    line[length] = '\0';
    if (length == 0) return false;
    atLineStart = line[length - 1] == '\n';
    return true;
}

// The next line from the stream itself, waiting for it when wait is set.
static bool readStreamLine(char line[LINE_BUFFER_SIZE], bool wait) {
    if (!InputStream) return false;
    if (inputFd < 0) {
        if (streamEnded) return false;
        return readStreamCharacters(line);
    }
    for (;;) {
        if (takeRawLine(line)) return true;
        if (streamEnded) return false;
        if (!wait && !descriptorReady()) return false;
        readRawBytes(wait);
    }
}
bool readLine(char line[LINE_BUFFER_SIZE]) {
    if (waitingCount > 0) {
        std::memcpy(line, waitingSlot(0), LINE_BUFFER_SIZE);
        waitingFirst = (waitingFirst + 1) % MAX_WAITING_LINES;
        waitingCount--;
        return true;
    }
    return readStreamLine(line, true);
}

int pollInput() {
    while (waitingCount < MAX_WAITING_LINES) {
        if (!readStreamLine(waitingSlot(waitingCount), false)) break;
        waitingCount++;
    }
    return waitingCount;
}

bool waitForInput(int milliseconds) {
    if (inputFd < 0 || streamEnded) return false;
    if (milliseconds <= 0) return true;
    // A full queue leaves what has arrived unread: the descriptor would be ready at once, so the
    // time is slept instead.
    pollfd p = {inputFd, POLLIN, 0};
    poll(&p, waitingCount < MAX_WAITING_LINES ? 1 : 0, milliseconds);
    return true;
}

int waitingLineCount() { return waitingCount; }

const char* waitingLine(int i) { return waitingSlot(i); }

void removeWaitingLine(int i) {
    if (i < 0 || i >= waitingCount) return;
    if (i == 0) {
        waitingFirst = (waitingFirst + 1) % MAX_WAITING_LINES;
        waitingCount--;
        return;
    }
    for (int k = i; k + 1 < waitingCount; k++) std::memcpy(waitingSlot(k), waitingSlot(k + 1), LINE_BUFFER_SIZE);
    waitingCount--;
}

// With no stream the waiting lines stand for the rest of the input (a test's or the fuzzer's):
// it ends once they have all been taken.
bool inputEnded() { return streamEnded && (InputStream != nullptr || waitingCount == 0); }
