#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "engine/parallel.h"

namespace {

// Puts gParallel back as it was whatever a test does to it.
class Parallel : public testing::Test {
protected:
    void TearDown() override { gParallel = saved_; }
    ParallelSettings saved_ = gParallel;
};

TEST_F(Parallel, PiecesFollowTheThreadsAndTheThreshold)
{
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
    for (unsigned pieces : {1u, 2u, 3u, 7u, 16u}) {
        std::atomic<unsigned> runs[16] = {};
        std::mutex guard;
        std::set<std::thread::id> threads;
        auto work = [&](unsigned piece) {
            ++runs[piece];
            const std::lock_guard<std::mutex> lock(guard);
            threads.insert(std::this_thread::get_id());
        };
        forEachPiece(pieces, work);
        for (unsigned piece = 0; piece < 16; ++piece)
            EXPECT_EQ(runs[piece].load(), piece < pieces ? 1u : 0u) << pieces << " pieces, piece " << piece;
        EXPECT_EQ(threads.size(), pieces) << "each piece on a thread of its own";
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 1u) << "piece 0 on the caller";
    }
}

} // namespace
