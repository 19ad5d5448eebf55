// Comment lines: what the engine's core reports beside a protocol's own output (the book's
// messages, a smaller hash table than asked for). By default each is printed as an xboard comment,
// "# TEXT"; a front end that speaks another protocol installs its own printer.
#pragma once

// Receives the text of one comment, without the "# " and without a line feed.
using CommentPrinter = void (*)(const char* text);

// nullptr: the xboard form "# TEXT\n".
extern CommentPrinter CommentHook;

// Formats one comment line (printf style, no line feed) and prints it through CommentHook;
// flushes standard output. Text beyond 255 characters is cut.
void printComment(const char* format, ...) __attribute__((format(printf, 1, 2)));
