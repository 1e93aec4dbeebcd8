// How much of the engine's work runs on threads of its own: a big book is
// cut into pieces worked on side by side; a small one stays on the calling
// thread, where threads would cost more than they save.
#pragma once

#include <cstdint>

constexpr unsigned kMaxWorkThreads = 16;

struct ParallelSettings {
    unsigned threads;  // pieces at most; 1 works on the calling thread only
    uint64_t minBytes; // a text shorter than this is one piece
};

// Program-wide, set once at start (and by the tests and the driver): all
// the machine's cores up to kMaxWorkThreads, and 4 MB.
extern ParallelSettings gParallel;

// The machine's cores, at least 1 and at most kMaxWorkThreads.
unsigned coresForWork();

// How many pieces a text of `bytes` is worked in under gParallel.
unsigned piecesFor(uint64_t bytes);

// Calls work(piece) for each piece in [0, pieces), piece 0 on the calling
// thread and each other one on a thread of its own, and returns when all
// are done. A thread that cannot be had runs its piece on the caller. When
// pieces throw, the first exception is rethrown once every piece is done.
void runPieces(unsigned pieces, void (*work)(void* context, unsigned piece), void* context);

// The same for any callable.
template <typename Work>
void forEachPiece(unsigned pieces, Work& work)
{
    runPieces(
        pieces, [](void* context, unsigned piece) { (*static_cast<Work*>(context))(piece); }, &work);
}
