/*
 * Checks how work is cut into pieces and run on threads. The first test drives piecesFor through
 * the global gParallel, which the fixture restores. The other two pass a piece count straight to
 * forEachPiece and read their results once it returns, so they depend on it waiting for every
 * piece.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "engine/parallel.h"

namespace {

// Puts gParallel back as it was whatever a test does to it.
class Parallel : public testing::Test {
protected:
    void TearDown() override { gParallel = saved_; }
    // Copied while the fixture is constructed, so before a test body can change the global.
    ParallelSettings saved_ = gParallel;
};

TEST_F(Parallel, PiecesFollowTheThreadsAndTheThreshold)
{
    // The threshold is inclusive: with minBytes 1000, 999 bytes stay in one piece and 1000 are cut
    // into four. Three bytes on seven threads give three pieces, and zero bytes or zero threads
    // still give one.
    const struct {
        unsigned threads;
        uint64_t minBytes;
        uint64_t bytes;
        unsigned pieces;
    } rows[] = {
        {1, 0, 1u << 30, 1},  {4, 0, 1u << 30, 4},   {4, 1000, 999, 1}, {4, 1000, 1000, 4},
        {7, 0, 3, 3},         {7, 0, 0, 1},          {0, 0, 1000, 1},   {99, 0, 1u << 30, kMaxWorkThreads},
    };
    for (const auto& row : rows) {
        gParallel = {row.threads, row.minBytes};
        EXPECT_EQ(piecesFor(row.bytes), row.pieces) << row.threads << " threads, " << row.bytes << " bytes";
    }
    EXPECT_GE(coresForWork(), 1u);
    EXPECT_LE(coresForWork(), kMaxWorkThreads);
}

TEST_F(Parallel, EveryPieceRunsOnceAndAllAreDoneOnReturn)
{
    for (int round = 0; round < 50; ++round) {
        for (unsigned pieces : {1u, 2u, 3u, 7u, 16u}) {
            std::atomic<unsigned> runs[16] = {};
            auto work = [&](unsigned piece) { ++runs[piece]; };
            forEachPiece(pieces, work);
            // Goes through all 16 slots, so a piece number past the requested count is caught too.
            for (unsigned piece = 0; piece < 16; ++piece)
                ASSERT_EQ(runs[piece].load(), piece < pieces ? 1u : 0u) << pieces << " pieces, piece " << piece;
        }
    }
}

TEST_F(Parallel, PiecesRunSideBySideAndAJobInsideAPieceRunsToo)
{
    // Piece 0 runs on the caller and waits for piece 1: only another
    // thread can start it.
    std::mutex guard;
    std::condition_variable started;
    bool secondStarted = false;
    bool sawSecond = false;
    std::atomic<unsigned> inner{0};
    auto work = [&](unsigned piece) {
        if (piece == 0) {
            std::unique_lock<std::mutex> lock(guard);
            // Waiting releases guard, which lets piece 1 set the flag. The predicate covers a
            // notify that came before the wait, and the timeout turns a missing second thread into
            // a failure instead of a hang.
            sawSecond = started.wait_for(lock, std::chrono::seconds(20), [&] { return secondStarted; });
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(guard);
            secondStarted = true;
        }
        started.notify_all();
        auto nested = [&](unsigned) { ++inner; };
        // Starts while the outer job is still unfinished. Only piece 1 gets here, so inner ends at
        // 3.
        forEachPiece(3, nested);
    };
    forEachPiece(2, work);
    EXPECT_TRUE(sawSecond) << "piece 1 never ran beside piece 0";
    EXPECT_EQ(inner.load(), 3u);
}

} // namespace
