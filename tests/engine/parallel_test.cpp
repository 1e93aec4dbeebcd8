#include <gtest/gtest.h>

#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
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

// Waits until `done` holds, 20 s at most, so that a fault fails the test
// instead of hanging it.
template <typename Done>
bool waitUntil(Done done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Piece 0 runs on the caller and waits for piece 1: only another thread
// can start it, so this is true only when the pool runs the job.
bool piecesRanSideBySide()
{
    std::atomic<bool> secondStarted{false};
    bool sawSecond = false;
    auto work = [&](unsigned piece) {
        if (piece == 0)
            sawSecond = waitUntil([&] { return secondStarted.load(); });
        else
            secondStarted = true;
    };
    forEachPiece(2, work);
    return sawSecond;
}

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
    EXPECT_TRUE(piecesRanSideBySide()) << "piece 1 never ran beside piece 0";
    std::atomic<unsigned> inner{0};
    auto work = [&](unsigned piece) {
        auto nested = [&](unsigned) { ++inner; };
        if (piece == 1)
            forEachPiece(3, nested);
    };
    forEachPiece(2, work);
    EXPECT_EQ(inner.load(), 3u);
}

TEST_F(Parallel, JobsInsidePiecesRunEveryPieceOnceOnTheCallerAndOnTheWorkers)
{
    // Piece 0 of each job runs on the thread that holds the job; the others
    // on workers. Two levels of jobs inside pieces, each piece counted.
    for (unsigned outer : {2u, 4u, 16u}) {
        std::atomic<unsigned> runs[16][3][2] = {};
        auto work = [&](unsigned a) {
            auto middle = [&](unsigned b) {
                auto inner = [&](unsigned c) { ++runs[a][b][c]; };
                forEachPiece(2, inner);
            };
            forEachPiece(3, middle);
        };
        forEachPiece(outer, work);
        for (unsigned a = 0; a < 16; ++a)
            for (unsigned b = 0; b < 3; ++b)
                for (unsigned c = 0; c < 2; ++c)
                    ASSERT_EQ(runs[a][b][c].load(), a < outer ? 1u : 0u)
                        << outer << " pieces, piece " << a << "." << b << "." << c;
        // The caller is not left taken for a thread inside a job.
        EXPECT_TRUE(piecesRanSideBySide()) << "after jobs inside " << outer << " pieces";
    }
}

TEST_F(Parallel, AJobFromAnotherThreadWhileOneRunsIsDoneOnThatThread)
{
    std::atomic<unsigned> runs[4] = {};
    auto work = [&](unsigned piece) {
        if (piece != 0)
            return;
        // Waiting for the pool here would never end: this job holds it.
        std::thread other([&] {
            auto count = [&](unsigned p) { ++runs[p]; };
            forEachPiece(4, count);
        });
        other.join();
    };
    forEachPiece(2, work);
    for (unsigned piece = 0; piece < 4; ++piece)
        EXPECT_EQ(runs[piece].load(), 1u) << "piece " << piece;
}

TEST_F(Parallel, AThrowingPieceIsRethrownOnlyOnceEveryPieceFinished)
{
    // Which pieces throw, as bits: on the caller (piece 0), on workers, all.
    const struct {
        unsigned pieces;
        unsigned throwers;
    } rows[] = {{2, 0x1}, {4, 0x1}, {2, 0x2}, {4, 0x8}, {4, 0xF}, {16, 0x8001}};
    for (const auto& row : rows) {
        const unsigned quiet = row.pieces - unsigned(std::bitset<16>(row.throwers).count());
        std::atomic<unsigned> started{0};
        std::atomic<unsigned> finished{0};
        std::atomic<bool> thrown{false};
        bool caught = false;
        try {
            // The work lives in this block only: a piece still running once
            // the exception left it reads a dead object, which ASan reports.
            auto work = [&](unsigned piece) {
                ++started;
                if (row.throwers >> piece & 1) {
                    waitUntil([&] { return started.load() == row.pieces; });
                    thrown = true;
                    throw std::runtime_error("piece " + std::to_string(piece));
                }
                // Still busy after the throw, as a long piece would be.
                waitUntil([&] { return thrown.load(); });
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                ++finished;
            };
            forEachPiece(row.pieces, work);
        } catch (const std::runtime_error& error) {
            caught = true;
            ASSERT_EQ(finished.load(), quiet) << row.pieces << " pieces, throwers " << row.throwers;
            const unsigned piece = unsigned(std::stoul(std::string(error.what()).substr(6)));
            EXPECT_TRUE(row.throwers >> piece & 1) << error.what();
        }
        EXPECT_TRUE(caught) << row.pieces << " pieces, throwers " << row.throwers;
    }

    // A piece of a job inside a piece throws: it reaches the outer caller.
    auto nested = [](unsigned piece) {
        auto inner = [](unsigned p) {
            if (p == 2)
                throw std::runtime_error("inner");
        };
        if (piece == 1)
            forEachPiece(3, inner);
    };
    EXPECT_THROW(forEachPiece(2, nested), std::runtime_error);

    // The pool takes the next job as before.
    EXPECT_TRUE(piecesRanSideBySide());
}

} // namespace
