// Engine tests that run once per thread count, every text cut into pieces
// however short, with gParallel put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/parallel.h"

class EachThreadCount : public testing::TestWithParam<unsigned> {
protected:
    void SetUp() override { gParallel = {GetParam(), 0}; }
    void TearDown() override { gParallel = saved_; }

private:
    ParallelSettings saved_ = gParallel;
};

inline std::string threadsName(const testing::TestParamInfo<unsigned>& info)
{
    return std::to_string(info.param) + "Threads";
}

// One thread, and counts that leave pieces of unequal sizes.
inline auto eachThreadCount() { return testing::Values(1u, 2u, 3u, 7u); }
