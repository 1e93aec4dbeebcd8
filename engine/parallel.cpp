#include "engine/parallel.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Workers started once and kept: a thread costs about a millisecond to
// start under Wine, as much as a small piece of work.
class WorkerPool {
public:
    ~WorkerPool()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }

    void run(unsigned pieces, void (*work)(void*, unsigned), void* context)
    {
        // One job at a time; a job asked for from inside a piece, or while
        // another runs, is done on its caller's thread. The flag tells the
        // nested case: try_lock on a mutex the thread holds is undefined.
        if (inJob_) {
            runHere(pieces, work, context);
            return;
        }
        std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
        if (!busy.owns_lock()) {
            runHere(pieces, work, context);
            return;
        }
        struct InJob {
            InJob() { inJob_ = true; }
            ~InJob() { inJob_ = false; }
        } inJob;
        startWorkers(pieces - 1);
        {
            // No worker is still looking at the last job's counter.
            std::unique_lock<std::mutex> lock(mutex_);
            idle_.wait(lock, [this] { return active_ == 0; });
            work_ = work;
            context_ = context;
            pieces_ = pieces;
            next_.store(1);
            done_ = 0;
            failure_ = nullptr;
            ++generation_;
        }
        wake_.notify_all();
        runPiece(0);
        const unsigned ran = 1 + takePieces();
        std::exception_ptr failure;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            done_ += ran;
            // The pieces work on the caller's frame: none may outlive it.
            idle_.wait(lock, [this] { return done_ == pieces_ && active_ == 0; });
            pieces_ = 0;
            failure.swap(failure_);
        }
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    void startWorkers(unsigned wanted)
    {
        try {
            while (workers_.size() < wanted)
                workers_.emplace_back([this] { serve(); });
        } catch (const std::exception&) {
            // Fewer workers: the caller takes the pieces left over.
        }
    }

    static void runHere(unsigned pieces, void (*work)(void*, unsigned), void* context)
    {
        for (unsigned piece = 0; piece < pieces; ++piece)
            work(context, piece);
    }

    // A piece that throws leaves the others running; the caller rethrows
    // the first exception once all are done.
    void runPiece(unsigned piece)
    {
        try {
            work_(context_, piece);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
        }
    }

    // Runs pieces of the current job until none is left; how many it ran.
    unsigned takePieces()
    {
        unsigned ran = 0;
        for (unsigned piece = next_++; piece < pieces_; piece = next_++) {
            runPiece(piece);
            ++ran;
        }
        return ran;
    }

    void serve()
    {
        inJob_ = true;
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this, seen] { return stopping_ || generation_ != seen; });
                if (stopping_)
                    return;
                seen = generation_;
                ++active_;
            }
            const unsigned ran = takePieces();
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                done_ += ran;
                --active_;
            }
            idle_.notify_all();
        }
    }

    std::mutex busy_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    unsigned active_ = 0; // workers inside takePieces
    std::vector<std::thread> workers_;
    void (*work_)(void*, unsigned) = nullptr;
    void* context_ = nullptr;
    unsigned pieces_ = 0;
    std::atomic<unsigned> next_{0};
    unsigned done_ = 0;
    std::exception_ptr failure_; // the first a piece of the current job threw
    uint64_t generation_ = 0;
    bool stopping_ = false;
    // Set on a worker, and on a caller while its job runs.
    static thread_local bool inJob_;
};

thread_local bool WorkerPool::inJob_ = false;

WorkerPool& pool()
{
    static WorkerPool workers;
    return workers;
}

} // namespace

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
    if (pieces == 0)
        return;
    if (pieces == 1) {
        work(context, 0);
        return;
    }
    pool().run(pieces, work, context);
}
