#include "engine/parallel.h"

#include <exception>
#include <thread>
#include <vector>

unsigned coresForWork()
{
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores == 0)
        return 1;
    return cores < kMaxWorkThreads ? cores : kMaxWorkThreads;
}

ParallelSettings gParallel = {coresForWork(), 4u * 1024 * 1024};

unsigned piecesFor(uint64_t bytes)
{
    if (gParallel.threads <= 1 || bytes < gParallel.minBytes || bytes == 0)
        return 1;
    const unsigned threads = gParallel.threads < kMaxWorkThreads ? gParallel.threads : kMaxWorkThreads;
    return bytes < threads ? unsigned(bytes) : threads;
}

void runPieces(unsigned pieces, void (*work)(void* context, unsigned piece), void* context)
{
    std::vector<std::thread> workers;
    unsigned started = 1;
    try {
        workers.reserve(pieces);
        for (; started < pieces; ++started)
            workers.emplace_back(work, context, started);
    } catch (const std::exception&) {
        // No more threads to be had: the remaining pieces run here.
    }
    for (unsigned piece = started; piece < pieces; ++piece)
        work(context, piece);
    if (pieces > 0)
        work(context, 0);
    for (std::thread& worker : workers)
        worker.join();
}
