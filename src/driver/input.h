// The line reader that every front end reads its commands through, between searches and during
// them. Lines come from one stream, or are queued by a test; a line is at most 255 characters (a
// longer one arrives in pieces, each taken as a line of its own) and keeps its line feed.
//
// Lines read but not yet taken wait in a queue, oldest first. During a search a front end calls
// pollInput() (from its SearchHooks.pollInput) to move what has arrived into the queue without
// blocking, looks at the waiting lines, takes out the ones it answers at once, and leaves the rest
// for its command loop, which gets them in order from readLine().
//
// The reader cleans what arrives: NUL bytes are dropped (they neither end a line nor join it to
// the next), and the blanks and tabs before a line's first word are skipped, so that a command
// is found however it is indented. The pieces of a long line after its first keep their text.
#pragma once

#include <cstdio>

constexpr int LINE_BUFFER_SIZE = 256;  // at most 255 characters and the terminator
// Room for far more lines than an interface sends during one search (a pipe holds about 64 KB).
// When the queue is full, what comes after waits in the stream, unread, until lines are taken:
// nothing is lost, and a search is never stopped for it.
constexpr int MAX_WAITING_LINES = 8192;

// Reads from in from now on; nullptr for none (then only queued lines are read). The queue and
// anything half-read are dropped. A pipe, terminal or socket is read through its descriptor, with
// poll: give it unbuffered (main does), or untouched. A descriptor opened non-blocking is waited
// on as a blocking one would be; only its true end (or an error) ends the input. Any other stream
// (a file, a memory stream) is read a character at a time, which never waits on it.
void setInputStream(FILE* in);

// Appends a line to the waiting lines, as if it had arrived (a test's or fuzzer's input). It is
// cut to 255 characters and its leading blanks are skipped. False, and nothing queued, when the
// queue is full.
bool queueInputLine(const char* line);

// The next line: the oldest waiting one, else one read from the stream, waiting for it. False when
// the queue is empty and the stream has ended (or there is none).
bool readLine(char line[LINE_BUFFER_SIZE]);

// Moves every whole line that has arrived into the queue, without waiting, as far as the queue has
// room. Returns the number of waiting lines.
int pollInput();

// Waits, without using the processor, until more input has arrived on the stream (a line, part of
// one, or its end) or milliseconds have passed, whichever comes first; a signal may end it sooner.
// Call pollInput after it to take what came. False at once, with no wait, when nothing can arrive
// to end a wait: no stream, one not read through its descriptor, or one that has ended.
bool waitForInput(int milliseconds);

int waitingLineCount();

// Waiting line i, 0 the oldest; i must be below waitingLineCount().
const char* waitingLine(int i);

// Takes waiting line i out of the queue; the lines after it move up one place.
void removeWaitingLine(int i);

// True once the stream has ended (its last lines may still be waiting). With no stream, once no
// queued line waits any more.
bool inputEnded();
