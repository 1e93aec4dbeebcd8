#include "base/command.h"

namespace {

// Main thread only, set once at start.
CommandRouter gRouter = nullptr;

} // namespace

void installCommandRouter(CommandRouter router)
{
    gRouter = router;
}

bool runCommand(WORD command)
{
    return gRouter && gRouter(command);
}
