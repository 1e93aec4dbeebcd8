#include "shell/modal_turn.h"

#include "shell/app.h"
#include "shell/pending_open.h"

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
    if (hasPendingOpen())
        PostMessageA(gApp.mainWindow, UM_OPENPENDING, 0, 0);
}
