// Storage that every search thread keeps for itself: the key history above the root, the
// ordering tables, the line table and the counts. The engine is always linked into a program,
// never into a shared library, so each thread's copy is one segment-relative load away, as cheap
// to reach as a global.
#pragma once

#define PER_THREAD __thread __attribute__((tls_model("local-exec")))
