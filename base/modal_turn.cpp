#include "base/modal_turn.h"

#include "base/app.h"
#include "base/messages.h"

namespace {

// Main thread only: every dialog and its modal loop run there.
bool gTurnTaken = false;

} // namespace

ModalTurn::ModalTurn() : granted_(!gTurnTaken)
{
    gTurnTaken = true;
}

ModalTurn::~ModalTurn()
{
    if (!granted_)
        return;
    gTurnTaken = false;
    // A book handed over from outside meanwhile opens now; without one the
    // message finds nothing to do.
    PostMessageW(gApp.mainWindow, UM_OPENPENDING, 0, 0);
}
