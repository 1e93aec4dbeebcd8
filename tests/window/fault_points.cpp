#include "tests/window/fault_points.h"

namespace {

// Both points are on the main thread, as are the tests that arm them.
constexpr size_t kPoints = size_t(FaultPoint::Count);
std::function<bool()>* gDecides[kPoints] = {};
uint32_t gPasses[kPoints] = {};

} // namespace

bool faultAt(FaultPoint point)
{
    const size_t k = size_t(point);
    ++gPasses[k];
    return gDecides[k] && (*gDecides[k])();
}

namespace zr {

FaultAt::FaultAt(FaultPoint point, std::function<bool()> decide) : point_(point), decide_(std::move(decide))
{
    gDecides[size_t(point)] = &decide_;
}

FaultAt::~FaultAt()
{
    gDecides[size_t(point_)] = nullptr;
}

uint32_t passes(FaultPoint point)
{
    return gPasses[size_t(point)];
}

} // namespace zr
