/*
 * Formats text in a stack buffer, then hands it to the hook or stdout.
 */
#include "board/comment.h"

#include <cstdarg>
#include <cstdio>

CommentPrinter CommentHook = nullptr;

void printComment(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The buffer dies on return, so a hook must copy text it keeps.
    if (CommentHook)
        CommentHook(text);
    else
        std::printf("# %s\n", text);
    std::fflush(stdout);
}
