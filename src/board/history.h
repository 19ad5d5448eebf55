// The game's ply and key history, which the searches extend with their own plies and read for
// repetitions, and from which the evaluation scores a mate. The driver owns and defines these (it
// writes the game's part); the searches and the evaluation only borrow them.
#pragma once

#include "board/perthread.h"
#include "board/types.h"

constexpr int HISTORY_SIZE = 1088;

// Moves played in the game since `new` or `setboard`: the ply of the root of every search. Each
// thread has its own, as of the key history: a helper search keeps the ply of its root while the
// driver sets up the next position.
extern PER_THREAD int GamePly;

// HashHistory[0..GamePly] hold the keys of the game's positions in order when a search starts;
// the searches write the entries above GamePly for their own plies. Each thread has its own: the
// driver's is the command loop's, and a helper search starts from a copy of the game's part.
extern PER_THREAD Key HashHistory[HISTORY_SIZE];
