// The window tests' side of the program's fault points: a step made to fail
// as it fails without memory, or a look at the state while it runs, and a
// count of the passes.
#pragma once

#include <cstdint>
#include <functional>

#include "view/fault_points.h"

namespace zr {

// For its life, every pass of `point` runs `decide`; the step fails when it
// returns true.
class FaultAt {
public:
    FaultAt(FaultPoint point, std::function<bool()> decide);
    ~FaultAt();
    FaultAt(const FaultAt&) = delete;
    FaultAt& operator=(const FaultAt&) = delete;

private:
    FaultPoint point_;
    std::function<bool()> decide_;
};

uint32_t passes(FaultPoint point);

} // namespace zr
